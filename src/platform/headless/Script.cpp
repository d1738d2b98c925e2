// The headless runner's script: reading its lines into settings, dialog answers and per-frame
// events, and the key names it knows.
#include "platform/headless/Script.h"

#include "platform/VirtualKeys.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace {

// ---- Words and numbers ----

std::string upper(std::string text) {
    // The lambda takes an unsigned char because toupper is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Reads the whole word as an integer and leaves value alone on failure. Base 0 lets the prefix
// pick the notation: "38" and "0x26" both give 38, while a leading zero means octal, so "010"
// gives 8.
bool parseInt(const std::string& text, int& value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 0);
    // The limits fit in an int, so the cast below loses nothing. A number too large for long comes
    // back from strtol as its largest or smallest value and is refused here as well.
    if (*end != '\0' || parsed < -1000000000L || parsed > 1000000000L) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

// A finite decimal number, the whole word.
bool parseNumber(const std::string& text, double& value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // strtod accepts "inf" and "nan" and returns infinity on overflow; isfinite keeps them all out
    // of poses and waiting times.
    if (*end != '\0' || !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

// The rest of the line after the words already read, without the blanks around it (those
// before a comment included).
std::string rest(std::istringstream& words) {
    std::string text;
    std::getline(words, text);
    // The carriage return counts as a blank, so a script with Windows line ends does not get it
    // into a file name. Blanks inside the text stay, which allows paths with spaces.
    const auto start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos) {
        return {};
    }
    return text.substr(start, text.find_last_not_of(" \t\r") + 1 - start);
}

// Names are in upper case and without the VK_ prefix, since parseKey brings its input into that
// form before comparing.
struct NamedKey {
    const char* name;
    int code;
};

constexpr NamedKey KEY_NAMES[] = {
    {"BACK", VK_BACK},     {"TAB", VK_TAB},         {"RETURN", VK_RETURN}, {"ENTER", VK_RETURN},
    {"SHIFT", VK_SHIFT},   {"CONTROL", VK_CONTROL}, {"ESCAPE", VK_ESCAPE}, {"ESC", VK_ESCAPE},
    {"SPACE", VK_SPACE},   {"PRIOR", VK_PRIOR},     {"PAGEUP", VK_PRIOR},  {"NEXT", VK_NEXT},
    {"PAGEDOWN", VK_NEXT}, {"END", VK_END},         {"HOME", VK_HOME},     {"LEFT", VK_LEFT},
    {"UP", VK_UP},         {"RIGHT", VK_RIGHT},     {"DOWN", VK_DOWN},     {"INSERT", VK_INSERT},
    {"DELETE", VK_DELETE}, {"F1", VK_F1},           {"F2", VK_F2},         {"F3", VK_F3},
    {"F4", VK_F4},         {"F5", VK_F5},           {"F6", VK_F6},         {"F7", VK_F7},
    {"F8", VK_F8},         {"F9", VK_F9},           {"F10", VK_F10},       {"F11", VK_F11},
    {"F12", VK_F12},
};

// ---- The parser ----

class Parser {
public:
    explicit Parser(HeadlessScript& script) : script(script) {}

    // Handles one line and returns false with the reason in problem. The line number is added by
    // parseScript.
    bool line(const std::string& text, std::string& problem);

private:
    bool setting(const std::string& command, std::istringstream& words, std::string& problem);
    bool frameCommand(const std::string& command, std::istringstream& words, std::string& problem);
    bool dialogAction(const std::string& name, std::istringstream& words, std::string& problem);

    HeadlessScript& script;
    // The pass that frame commands fill, null until the first "frame" line. It points into
    // script.frameScripts, whose elements stay where they are when others are inserted, as
    // std::map guarantees.
    FrameScript* frame = nullptr;
};

bool Parser::line(const std::string& text, std::string& problem) {
    // Without a '#', find gives npos and substr keeps the whole line. The cut comes before any
    // word is read, so no argument, paths included, can contain a '#'.
    std::istringstream words(text.substr(0, text.find('#')));
    std::string command;
    // Blank lines and lines holding only a comment are accepted and do nothing.
    if (!(words >> command)) {
        return true;
    }
    if (command == "frame") {
        std::string number;
        int n = 0;
        if (!(words >> number) || !parseInt(number, n) || n < 1) {
            problem = "frame needs a number from 1";
            return false;
        }
        // Creates the pass or reopens one named earlier, so a second "frame 5" adds to the first.
        // Even a pass with no commands counts towards lastFrame().
        frame = &script.frameScripts[n];
        return true;
    }
    // Once a pass is open there is no way back to the settings: "window" after "frame 1" is
    // reported as an unknown frame command.
    if (frame != nullptr) {
        return frameCommand(command, words, problem);
    }
    return setting(command, words, problem);
}

// Writes straight into the script, in some cases before the value has been checked. A failed line
// can therefore leave a refused value behind, and the script must not be used after a false
// return.
bool Parser::setting(const std::string& command, std::istringstream& words, std::string& problem) {
    std::string a, b;
    if (command == "window") {
        if (!(words >> a >> b) || !parseInt(a, script.width) || !parseInt(b, script.height) ||
            script.width < 1 || script.height < 1 || script.width > 8192 || script.height > 8192) {
            problem = "window needs a width and a height from 1 to 8192";
            return false;
        }
        return true;
    }
    if (command == "clock") {
        if (!(words >> a)) {
            problem = "clock needs milliseconds per frame or 'real'";
            return false;
        }
        // Each clock line sets both fields, so the last one wins: "clock real" followed by "clock
        // 20" ends up on the virtual clock at 20 ms.
        if (a == "real") {
            script.realClock = true;
            script.frameMilliseconds = 0;
            return true;
        }
        if (!parseInt(a, script.frameMilliseconds) || script.frameMilliseconds < 0) {
            problem = "clock needs milliseconds per frame or 'real'";
            return false;
        }
        script.realClock = false;
        return true;
    }
    if (command == "frames") {
        // A minimum, not a limit: lastFrame() takes the larger of this and the highest pass named.
        if (!(words >> a) || !parseInt(a, script.frames) || script.frames < 0) {
            problem = "frames needs a number";
            return false;
        }
        return true;
    }
    if (command == "fail") {
        // With no word after "fail", a stays empty, matches no step and ends in the message below.
        words >> a;
        if (a == "output-device") {
            script.outputDeviceFails = true;
            return true;
        }
        HeadlessFailures& f = script.failures;
        // Maps the step's name to the flag it sets, or null for an unknown name. Flags are only
        // switched on, so several fail lines add up.
        bool* step = a == "display"            ? &f.display
                     : a == "window-class"     ? &f.windowClass
                     : a == "window"           ? &f.window
                     : a == "pixel-format"     ? &f.pixelFormat
                     : a == "set-pixel-format" ? &f.setPixelFormat
                     : a == "context"          ? &f.context
                     : a == "make-current"     ? &f.makeCurrent
                                               : nullptr;
        if (step == nullptr) {
            problem = "fail needs display, window-class, window, pixel-format, set-pixel-format, "
                      "context, make-current or output-device";
            return false;
        }
        *step = true;
        return true;
    }
    if (command == "map") {
        std::string path = rest(words);
        if (path.empty()) {
            problem = "map needs a level file";
            return false;
        }
        // A second map line replaces the first, whereas textures lines below accumulate in order.
        script.mapPath = std::move(path);
        return true;
    }
    if (command == "textures") {
        std::string path = rest(words);
        if (path.empty()) {
            problem = "textures needs a folder";
            return false;
        }
        script.textureFolders.push_back(std::move(path));
        return true;
    }
    if (command == "startdlg") {
        words >> a;
        // Actions are appended to the same list that "dialog STARTDLG ..." lines fill, so the two
        // forms mix in the order of the script.
        std::vector<DialogAction>& actions = script.dialogs["STARTDLG"];
        if (a == "ok") {
            const std::string path = rest(words);
            // The text has to be entered before the confirming click. "startdlg ok a.map" yields
            // Type on control 102 and then Click on control 1; "startdlg ok" yields the click
            // alone.
            if (!path.empty()) {
                actions.push_back({DialogActionKind::Type, 102, 0, path});
            }
            actions.push_back({DialogActionKind::Click, 1, 0, {}});
            return true;
        }
        if (a == "cancel") {
            actions.push_back({DialogActionKind::Click, 2, 0, {}});
            return true;
        }
        problem = "startdlg needs ok [path] or cancel";
        return false;
    }
    if (command == "device") {
        int entry = 0;
        if (!(words >> a) || !parseInt(a, entry)) {
            problem = "device needs an entry number";
            return false;
        }
        std::vector<DialogAction>& actions = script.dialogs["DEVICE"];
        // The order matters, as the confirming click comes last. "device 3 low" becomes Select on
        // control 2001 with index 3, Click on 2002, Click on 1; without "low" the middle action is
        // left out.
        actions.push_back({DialogActionKind::Select, 2001, entry, {}});
        if (words >> b) {
            if (b != "low") {
                problem = "device takes only 'low' after the entry";
                return false;
            }
            actions.push_back({DialogActionKind::Click, 2002, 0, {}});
        }
        actions.push_back({DialogActionKind::Click, 1, 0, {}});
        return true;
    }
    if (command == "dialog") {
        if (!(words >> a)) {
            problem = "dialog needs a name and an action";
            return false;
        }
        return dialogAction(a, words, problem);
    }
    if (command == "openfile") {
        const std::string path = rest(words);
        if (path.empty()) {
            problem = "openfile needs a path or 'cancel'";
            return false;
        }
        // An empty optional stands for a cancelled dialog. The word is compared with the whole
        // rest of the line, so "cancel.map" is still a path.
        if (path == "cancel") {
            script.openFileAnswers.push_back(std::nullopt);
        } else {
            script.openFileAnswers.push_back(path);
        }
        return true;
    }
    // Frame commands placed before the first "frame" line also end up here, hence the hint in the
    // message.
    problem = "unknown command '" + command + "' (or a frame command before the first frame)";
    return false;
}

// Reads one action for the named dialog and appends it only when it is complete. The name is not
// checked, so a misspelt one simply gets a list of its own.
bool Parser::dialogAction(const std::string& name, std::istringstream& words,
                          std::string& problem) {
    std::string action, a, b;
    words >> action;
    DialogAction parsed;
    // Each branch tests the action word before reading further, so only the matching one consumes
    // words from the stream. When its numbers do not parse, no later branch matches and the usage
    // message results.
    if (action == "cancel") {
        parsed.kind = DialogActionKind::Cancel;
    } else if (action == "type" && (words >> a) && parseInt(a, parsed.control)) {
        parsed.kind = DialogActionKind::Type;
        // May be empty: "type 102" is valid and gives an empty text.
        parsed.text = rest(words);
    } else if (action == "click" && (words >> a) && parseInt(a, parsed.control)) {
        parsed.kind = DialogActionKind::Click;
    } else if ((action == "select" || action == "doubleclick") && (words >> a >> b) &&
               parseInt(a, parsed.control) && parseInt(b, parsed.index)) {
        parsed.kind = action == "select" ? DialogActionKind::Select : DialogActionKind::DoubleClick;
    } else {
        problem = "dialog actions are type <id> <text>, click <id>, select <id> <index>, "
                  "doubleclick <id> <index> and cancel";
        return false;
    }
    // Appending keeps the actions in script order, also across several lines for the same dialog.
    script.dialogs[name].push_back(parsed);
    return true;
}

// Needs an open pass: it uses frame without a test, and line() calls it only when frame is set.
// Input events share one list, so keys, mouse moves and buttons keep their order relative to each
// other.
bool Parser::frameCommand(const std::string& command, std::istringstream& words,
                          std::string& problem) {
    std::string a, b;
    if (command == "key") {
        words >> a >> b;
        const int key = parseKey(b);
        // A missing key leaves b empty, for which parseKey returns -1, so that case needs no test
        // of its own.
        if ((a != "down" && a != "up") || key < 0) {
            problem = "key needs down or up and a key";
            return false;
        }
        frame->input.push_back({a == "down" ? InputKind::KeyDown : InputKind::KeyUp, key, 0});
        return true;
    }
    if (command == "mouse") {
        int x = 0, y = 0;
        // Mouse messages carry each coordinate in 16 bits of their lParam, hence the upper limit
        // of 0xFFFF.
        if (!(words >> a >> b) || !parseInt(a, x) || !parseInt(b, y) || x < 0 || y < 0 ||
            x > 0xFFFF || y > 0xFFFF) {
            problem = "mouse needs x and y";
            return false;
        }
        frame->input.push_back({InputKind::MouseMove, x, y});
        return true;
    }
    if (command == "button") {
        words >> a >> b;
        if ((a != "left" && a != "right") || (b != "down" && b != "up")) {
            problem = "button needs left or right and down or up";
            return false;
        }
        // Only the first number is used for a button; the second stays 0.
        frame->input.push_back(
            {b == "down" ? InputKind::ButtonDown : InputKind::ButtonUp, a == "left" ? 0 : 1, 0});
        return true;
    }
    if (command == "close") {
        frame->input.push_back({InputKind::Close, 0, 0});
        return true;
    }
    if (command == "paint") {
        frame->input.push_back({InputKind::Paint, 0, 0});
        return true;
    }
    if (command == "dump") {
        frame->dump = true;
        return true;
    }
    if (command == "pose") {
        double numbers[5] = {};
        // Stops at the first word that is missing or not a number, before the pose is stored, so a
        // pass never gets half a pose.
        for (double& number : numbers) {
            if (!(words >> a) || !parseNumber(a, number)) {
                problem = "pose needs X Y Z YAW PITCH: five numbers";
                return false;
            }
        }
        // A sixth word is an error instead of being ignored, which catches a misplaced blank such
        // as "- 5".
        if (words >> a) {
            problem = "pose takes only X Y Z YAW PITCH";
            return false;
        }
        frame->pose = ScriptPose{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]};
        return true;
    }
    if (command == "view") {
        // The last test succeeds only if another word follows, so "view normal x" is refused.
        if (!(words >> a) ||
            (a != "normal" && a != "textures" && a != "lighting" && a != "wireframe") ||
            (words >> b)) {
            problem = "view needs normal, textures, lighting or wireframe";
            return false;
        }
        frame->view = a;
        return true;
    }
    if (command == "styles") {
        if (!(words >> a) || (a != "steady" && a != "animated") || (words >> b)) {
            problem = "styles needs steady or animated";
            return false;
        }
        // The optional has three states: true holds the styles, false animates them, and an unset
        // one leaves the current choice as it was.
        frame->stylesSteady = a == "steady";
        return true;
    }
    if (command == "timerefresh") {
        if (words >> a) {
            problem = "timerefresh takes nothing after it";
            return false;
        }
        frame->timeRefresh = true;
        return true;
    }
    if (command == "wait-reload") {
        double seconds = 0.0;
        // Zero is allowed. parseNumber has already refused NaN, which would otherwise pass both
        // range comparisons.
        if (!(words >> a) || !parseNumber(a, seconds) || seconds < 0.0 || seconds > 3600.0 ||
            (words >> b)) {
            problem = "wait-reload needs the seconds to wait, from 0 to 3600";
            return false;
        }
        frame->waitReload = seconds;
        return true;
    }
    if (command == "screenshot") {
        const std::string path = rest(words);
        if (path.empty()) {
            problem = "screenshot needs a file name";
            return false;
        }
        // One pass may take several pictures; pose, view, styles and wait-reload instead keep only
        // the last line given.
        frame->screenshots.push_back(path);
        return true;
    }
    problem = "unknown frame command '" + command + "'";
    return false;
}

} // namespace

// ---- The script ----

int HeadlessScript::lastFrame() const {
    // The map is sorted by pass number, so its last key is the highest whatever the order in the
    // script. With "frame 40" and "frames 300" the result is 300; with "frames 10" it is 40.
    const int named = frameScripts.empty() ? 0 : frameScripts.rbegin()->first;
    return std::max(named, frames);
}

// Tries the readings in a fixed order: numeric code, single letter or digit, number pad key, then
// the name table. Upper and lower case are treated alike.
int parseKey(const std::string& name) {
    if (name.empty()) {
        return -1;
    }
    // A lone digit is the key itself and not a code: "5" gives 53, the code of that key, while
    // "05" gives code 5. A longer word starting with a digit must be a valid code, as no name is
    // tried for it.
    if (std::isdigit(static_cast<unsigned char>(name[0])) && name.size() > 1) {
        int code = 0;
        return parseInt(name, code) && code >= 0 && code < VIRTUAL_KEY_COUNT ? code : -1;
    }
    std::string key = upper(name);
    if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0]))) {
        // The virtual-key codes of letters and digits equal their upper-case ASCII values, so "a"
        // gives 65.
        return key[0];
    }
    // Removed after the single-character test, so "VK_UP" is found below but "VK_A" is not; Win32
    // defines no such names for letters.
    if (key.rfind("VK_", 0) == 0) {
        key = key.substr(3);
    }
    // Exactly six letters and one digit. The ten codes are consecutive, so "NUMPAD7" is VK_NUMPAD0
    // + 7.
    if (key.size() == 7 && key.rfind("NUMPAD", 0) == 0 &&
        std::isdigit(static_cast<unsigned char>(key[6]))) {
        return VK_NUMPAD0 + (key[6] - '0');
    }
    for (const NamedKey& named : KEY_NAMES) {
        if (key == named.name) {
            return named.code;
        }
    }
    return -1;
}

// Feeds the lines to one Parser, which remembers the open pass between them, and stops at the
// first problem. On false the script holds whatever was read up to then.
bool parseScript(std::istream& input, HeadlessScript& script, std::string& error) {
    Parser parser(script);
    std::string text;
    // The first line of a command that only a level file gives a meaning to: the folders hold
    // its images, a pose is in its map coordinates, the view is of its surfaces, the styles are of
    // its lights and only a level file is reloaded. Without a
    // level file they would be ignored unnoticed.
    int mapOnlyLine = 0;
    std::string mapOnlyCommand;
    // Blank and comment lines are counted too, so the number in a message matches what a text
    // editor shows.
    for (int number = 1; std::getline(input, text); ++number) {
        std::string problem;
        if (!parser.line(text, problem)) {
            error = "line " + std::to_string(number) + ": " + problem;
            return false;
        }
        // The command word is read a second time here because Parser::line reports only success or
        // failure.
        std::istringstream words(text.substr(0, text.find('#')));
        std::string command;
        words >> command;
        // Only the first such line is remembered, and that is the one the message names.
        if (mapOnlyLine == 0 && (command == "textures" || command == "pose" || command == "view" ||
                                 command == "wait-reload" || command == "styles")) {
            mapOnlyLine = number;
            mapOnlyCommand = command;
        }
    }
    if (mapOnlyLine != 0 && !script.mapPath) {
        error = "line " + std::to_string(mapOnlyLine) + ": " + mapOnlyCommand + " needs a map line";
        return false;
    }
    return true;
}
