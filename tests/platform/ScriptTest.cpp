/*
 * Checks the parser that turns the text of a headless script into a HeadlessScript, and the key
 * names it accepts. Text goes through one of two helpers: one expects success and returns the
 * script, the other expects failure and returns the message. The first tests look at what is kept:
 * settings for the whole run, answers for dialogs, and the input and requests filed under a frame
 * number. The later ones cover the last frame, the wording and line number of mistakes, and
 * parseKey on its own.
 */
#include "platform/headless/Script.h"
#include "platform/VirtualKeys.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Parses text that must be valid. An ASSERT macro can't be used in a function that returns a
// value, so after a failure the test goes on with whatever was filled in, and the parser's message
// is printed first.
HeadlessScript parsed(const std::string& text) {
    std::istringstream input(text);
    HeadlessScript script;
    std::string error;
    EXPECT_TRUE(parseScript(input, script, error)) << error;
    return script;
}

// The opposite of parsed(): the text must be refused, and the parser's message is returned for
// comparison. If the text is accepted by mistake, it is printed.
std::string problem(const std::string& text) {
    std::istringstream input(text);
    HeadlessScript script;
    std::string error;
    EXPECT_FALSE(parseScript(input, script, error)) << text;
    return error;
}

TEST(Script, SettingsDialogsAndFrames) {
    // Paths and names run to the end of their line, spaces included, while a # and what follows it
    // are dropped, as on the clock line. The indented lines belong to the frame line above them.
    const HeadlessScript script = parsed(R"(# a comment
window 800 600
clock 16          # per frame
frames 40
fail context
device 1 low
startdlg ok /tmp/path with spaces.spn
dialog OTHER doubleclick 7 2
openfile /data/a.spn
openfile cancel
frame 3
  key down 0x26
  key up f
  mouse 10 20
  button right down
  close
frame 5
  paint
  dump
  screenshot shot five.png
)");
    EXPECT_EQ(script.width, 800);
    EXPECT_EQ(script.height, 600);
    EXPECT_EQ(script.frameMilliseconds, 16);
    EXPECT_FALSE(script.realClock);
    EXPECT_TRUE(script.failures.context);
    EXPECT_FALSE(script.failures.window);
    // The frame count, 40, is higher than the last frame named, 5, so it wins.
    EXPECT_EQ(script.lastFrame(), 40);

    // The single line `device 1 low` expands into three actions, filed under the dialog's name and
    // run in this order: choose entry 1 in control 2001, click 2002, then use control 1. The size
    // is asserted first because the lines below index into the list.
    const auto& device = script.dialogs.at("DEVICE");
    ASSERT_EQ(device.size(), 3u);
    EXPECT_EQ(device[0].kind, DialogActionKind::Select);
    EXPECT_EQ(device[0].control, 2001);
    EXPECT_EQ(device[0].index, 1);
    EXPECT_EQ(device[1].kind, DialogActionKind::Click);
    EXPECT_EQ(device[1].control, 2002);
    EXPECT_EQ(device[2].control, 1);

    // `startdlg ok PATH` becomes two actions: the path is typed into control 102 before control 1
    // is used. With `cancel` the first action goes to control 2 instead.
    const auto& start = script.dialogs.at("STARTDLG");
    ASSERT_EQ(start.size(), 2u);
    EXPECT_EQ(start[0].kind, DialogActionKind::Type);
    EXPECT_EQ(start[0].control, 102);
    EXPECT_EQ(start[0].text, "/tmp/path with spaces.spn");
    EXPECT_EQ(start[1].control, 1);
    EXPECT_EQ(script.dialogs.at("OTHER")[0].kind, DialogActionKind::DoubleClick);

    ASSERT_EQ(script.openFileAnswers.size(), 2u);
    EXPECT_EQ(script.openFileAnswers[0], "/data/a.spn");
    // A cancelled answer keeps its place in the list as an empty optional, so the answers stay in
    // step with the order of the lines.
    EXPECT_FALSE(script.openFileAnswers[1].has_value());

    // Input keeps the order in which it was written, and close counts as input. Requests such as
    // dump are held apart from it, and the dump of frame 5 must not show up here.
    const FrameScript& three = script.frameScripts.at(3);
    ASSERT_EQ(three.input.size(), 5u);
    EXPECT_EQ(three.input[0].kind, InputKind::KeyDown);
    // Keys may be given by number: 0x26 is 38, the code of VK_UP. The lower-case f below becomes
    // 'F'.
    EXPECT_EQ(three.input[0].first, VK_UP);
    EXPECT_EQ(three.input[1].kind, InputKind::KeyUp);
    EXPECT_EQ(three.input[1].first, 'F');
    EXPECT_EQ(three.input[2].kind, InputKind::MouseMove);
    EXPECT_EQ(three.input[2].second, 20);
    EXPECT_EQ(three.input[3].kind, InputKind::ButtonDown);
    // The right button is stored as 1.
    EXPECT_EQ(three.input[3].first, 1);
    EXPECT_EQ(three.input[4].kind, InputKind::Close);
    EXPECT_FALSE(three.dump);
    const FrameScript& five = script.frameScripts.at(5);
    EXPECT_TRUE(five.dump);
    EXPECT_EQ(five.screenshots, std::vector<std::string>{"shot five.png"});
}

TEST(Script, ALevelFileAndTheFoldersOfItsImagesInTheirOrder) {
    // Both orders must give the same result. A textures line needs a map line somewhere in the
    // script, not above it, so the parser can't refuse it before it has read the rest.
    for (const char* text : {"map levels/a b.map\ntextures my images/\n",
                             "textures my images/\nmap levels/a b.map\n"}) {
        const HeadlessScript script = parsed(text);
        EXPECT_EQ(script.mapPath, "levels/a b.map");
        EXPECT_EQ(script.textureFolders, std::vector<std::string>{"my images/"});
    }
    EXPECT_TRUE(parsed("map a.map\n").textureFolders.empty());
    const HeadlessScript several =
        parsed("textures wads # the archives\nmap a.map\ntextures my images/\ntextures wads\n");
    // The folders keep the order of their lines, and one named twice stays twice. The comment
    // after the first `wads` is cut off together with the space before it.
    EXPECT_EQ(several.textureFolders, (std::vector<std::string>{"wads", "my images/", "wads"}));
}

TEST(Script, AViewAndATimedTurnAreKeptForTheirFrame) {
    const HeadlessScript script = parsed("map a.map\nframe 2\n  view textures\n  timerefresh\n"
                                         "frame 4\n  view normal # back\nframe 5\n  dump\n");
    EXPECT_EQ(script.frameScripts.at(2).view, "textures");
    EXPECT_TRUE(script.frameScripts.at(2).timeRefresh);
    EXPECT_EQ(script.frameScripts.at(4).view, "normal");
    EXPECT_FALSE(script.frameScripts.at(4).timeRefresh);
    // A frame without a view line holds no value, which differs from `view normal`, where the word
    // itself is kept.
    EXPECT_FALSE(script.frameScripts.at(5).view.has_value());
    // A timed turn is the same on the built-in level.
    EXPECT_TRUE(parsed("frame 1\n  timerefresh\n").frameScripts.at(1).timeRefresh);
}

TEST(Script, AWaitForTheReloadIsKeptForItsFrameInSeconds) {
    const HeadlessScript script =
        parsed("map a.map\nframe 2\n  dump\n  wait-reload 2.5 # the save\nframe 3\n  dump\n");
    EXPECT_EQ(script.frameScripts.at(2).waitReload, 2.5);
    EXPECT_FALSE(script.frameScripts.at(3).waitReload.has_value());
    // Zero seconds is a valid wait and must not be confused with having no wait-reload line, which
    // leaves the optional empty.
    EXPECT_EQ(parsed("map a.map\nframe 1\n  wait-reload 0\n").frameScripts.at(1).waitReload, 0.0);
}

TEST(Script, TheLightingViewAndTheStylesAreKeptForTheirFrame) {
    const HeadlessScript script = parsed("map a.map\nframe 1\n  view lighting\n  styles steady\n"
                                         "frame 3\n  styles animated\nframe 4\n  dump\n");
    EXPECT_EQ(script.frameScripts.at(1).view, "lighting");
    EXPECT_EQ(script.frameScripts.at(1).stylesSteady, true);
    // The optional has three states: steady, animated and not mentioned. An empty optional is not
    // equal to false, so this line also proves that `styles animated` was read.
    EXPECT_EQ(script.frameScripts.at(3).stylesSteady, false);
    EXPECT_FALSE(script.frameScripts.at(4).stylesSteady.has_value());
}

TEST(Script, APoseIsKeptForItsFrameInMapCoordinatesAndDegrees) {
    const HeadlessScript script =
        parsed("map a.map\nframe 3\n  pose -12.5 640 0.25 90 -30 # up the stairs\n  dump\n");
    ASSERT_TRUE(script.frameScripts.at(3).pose.has_value());
    const ScriptPose& pose = *script.frameScripts.at(3).pose;
    // These numbers have exact binary forms, so they can be compared without a tolerance.
    EXPECT_EQ(pose.x, -12.5);
    EXPECT_EQ(pose.y, 640.0);
    EXPECT_EQ(pose.z, 0.25);
    EXPECT_EQ(pose.yaw, 90.0);
    EXPECT_EQ(pose.pitch, -30.0);
    EXPECT_TRUE(script.frameScripts.at(3).dump);
    EXPECT_TRUE(parsed("fail display\n").failures.display);
}

TEST(Script, TheLastFrameIsTheLastNamedOrTheFrameCount) {
    EXPECT_EQ(parsed("").lastFrame(), 0);
    // Frame blocks may come in any order: the highest number counts, not the last one written. A
    // frame count of 3 likewise doesn't cut off a block for frame 9.
    EXPECT_EQ(parsed("frame 12\nframe 4\n").lastFrame(), 12);
    EXPECT_EQ(parsed("frames 3\nframe 9\n").lastFrame(), 9);
    EXPECT_TRUE(parsed("clock real\n").realClock);
    EXPECT_EQ(parsed("startdlg cancel\n").dialogs.at("STARTDLG")[0].control, 2);
}

TEST(Script, MistakesAreNamedWithTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"window 0 10\n", "line 1: window needs"},
        {"\n\nclock fast\n", "line 3: clock needs"},
        {"fail everything\n", "line 1: fail needs"},
        {"key down UP\n", "line 1: unknown command 'key'"},
        {"frame 0\n", "line 1: frame needs"},
        {"frame 2\n  key down NOSUCHKEY\n", "line 2: key needs"},
        {"frame 2\n  mouse 10\n", "line 2: mouse needs"},
        {"frame 2\n  button middle down\n", "line 2: button needs"},
        {"frame 2\n  screenshot\n", "line 2: screenshot needs"},
        {"device low\n", "line 1: device needs"},
        {"dialog DEVICE press 1\n", "line 1: dialog actions"},
        {"startdlg maybe\n", "line 1: startdlg needs"},
        {"map\n", "line 1: map needs a level file"},
        {"map a.map\ntextures\n", "line 2: textures needs a folder"},
        {"window 64 64\ntextures my images\nframe 1\n", "line 2: textures needs a map line"},
        {"map a.map\nframe 1\n  pose 1 2 3\n", "line 3: pose needs X Y Z YAW PITCH"},
        {"map a.map\nframe 1\n  pose 1 2 3 90 up\n", "line 3: pose needs X Y Z YAW PITCH"},
        {"map a.map\nframe 1\n  pose 1 2 3 90 nan\n", "line 3: pose needs X Y Z YAW PITCH"},
        {"map a.map\nframe 1\n  pose 1 2 3 90 1e999\n", "line 3: pose needs X Y Z YAW PITCH"},
        {"map a.map\nframe 1\n  pose 1 2 3 90 0 0\n", "line 3: pose takes only"},
        {"pose 1 2 3 90 0\n", "line 1: unknown command 'pose'"},
        {"frame 1\n  dump\nframe 2\n  pose 1 2 3 90 0\n", "line 4: pose needs a map line"},
        {"fail window\nfail nothing\n", "line 2: fail needs display, window-class"},
        {"map a.map\nframe 1\n  view\n",
         "line 3: view needs normal, textures, lighting or wireframe"},
        {"map a.map\nframe 1\n  view lightmaps\n",
         "line 3: view needs normal, textures, lighting or wireframe"},
        {"map a.map\nframe 1\n  view Textures\n",
         "line 3: view needs normal, textures, lighting or wireframe"},
        {"map a.map\nframe 1\n  view normal textures\n",
         "line 3: view needs normal, textures, lighting or wireframe"},
        {"view normal\n", "line 1: unknown command 'view'"},
        {"frame 1\n  dump\nframe 3\n  view textures\n", "line 4: view needs a map line"},
        {"map a.map\nframe 1\n  timerefresh 128\n", "line 3: timerefresh takes nothing"},
        {"timerefresh\n", "line 1: unknown command 'timerefresh'"},
        {"textures a\ntextures b\nframe 1\n", "line 1: textures needs a map line"},
        {"frame 1\n  view textures\n  pose 1 2 3 0 0\n", "line 2: view needs a map line"},
        {"map a.map\nframe 1\n  wait-reload\n", "line 3: wait-reload needs the seconds"},
        {"map a.map\nframe 1\n  wait-reload -1\n", "line 3: wait-reload needs the seconds"},
        {"map a.map\nframe 1\n  wait-reload soon\n", "line 3: wait-reload needs the seconds"},
        {"map a.map\nframe 1\n  wait-reload 1e9\n", "line 3: wait-reload needs the seconds"},
        {"map a.map\nframe 1\n  wait-reload 5 5\n", "line 3: wait-reload needs the seconds"},
        {"wait-reload 5\n", "line 1: unknown command 'wait-reload'"},
        {"frame 1\n  wait-reload 5\n", "line 2: wait-reload needs a map line"},
        {"map a.map\nframe 1\n  styles\n", "line 3: styles needs steady or animated"},
        {"map a.map\nframe 1\n  styles still\n", "line 3: styles needs steady or animated"},
        {"map a.map\nframe 1\n  styles steady now\n", "line 3: styles needs steady or animated"},
        {"frame 2\n  styles steady\n", "line 2: styles needs a map line"},
    };
    for (const Case& c : cases) {
        // Searching backwards from position 0 can match only at the start, so the table needs just
        // the beginning of each message.
        EXPECT_EQ(problem(c.text).rfind(c.error, 0), 0u) << problem(c.text);
    }
}

TEST(Script, KeysByNumberLetterOrName) {
    struct Case {
        const char* name;
        int code;
    };
    // A single character is the key itself, so "7" is '7' (55), while "27" is read as the number
    // 27, Escape. Names ignore case and may carry the VK_ prefix. "F" alone is the letter, F1 to
    // F12 are function keys, and F0 and F13 give -1, as do 300 and the empty name.
    const Case cases[] = {
        {"0x1B", VK_ESCAPE},
        {"27", VK_ESCAPE},
        {"ESCAPE", VK_ESCAPE},
        {"vk_escape", VK_ESCAPE},
        {"q", 'Q'},
        {"7", '7'},
        {"SPACE", VK_SPACE},
        {"PageUp", VK_PRIOR},
        {"NEXT", VK_NEXT},
        {"NUMPAD5", VK_NUMPAD5},
        {"VK_NUMPAD9", VK_NUMPAD9},
        {"LEFT", VK_LEFT},
        {"300", -1},
        {"", -1},
        {"NUMPADX", -1},
        {"F2", VK_F2},
        {"f1", VK_F1},
        {"F", 'F'},
        {"F3", VK_F3},
        {"F5", VK_F5},
        {"f12", VK_F12},
        {"F13", -1},
        {"F0", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseKey(c.name), c.code) << c.name;
    }
}

} // namespace
