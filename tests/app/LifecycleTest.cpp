/*
 * Drives the program from start-up to shutdown on a headless platform and checks what happens and
 * in which order. One fixture holds a Program with its window ready and compares the steps its
 * trace records. The other calls runProgram as a whole and acts through two hooks, one before a
 * pass and one after a presented frame: they press keys, and they copy values out while the
 * Program still exists. Files are part of the result as well, since the log line and the images
 * folder in the temporary directory tell which stages were reached.
 */
#include "ShellFixture.h"
#include "app/MainWindow.h"
#include "app/StateDump.h"
#include "frames/Json.h"
#include "platform/VirtualKeys.h"

#include <GL/gl.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;

// Checks that every recorded step names the expected call, in order.
void expectSteps(const std::vector<std::string>& recorded, const std::vector<std::string>& names) {
    // Must stop the helper when the lengths differ, since the loop indexes the recorded steps by
    // the positions of the expected ones.
    ASSERT_EQ(recorded.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(recorded[i], names[i]) << "step " << i + 1;
    }
}

// Leaves startUp to the tests, because some of them look at the window before anything is built.
class Order : public ShellTest {
protected:
    void SetUp() override {
        directory.copyAssets();
        createWindow();
        // Switched on after the window is made, so the trace holds only steps of the test's own
        // calls. Tests that look at one frame or at the shutdown also clear the steps of the
        // start-up.
        program->trace.enabled = true;
    }
};

TEST_F(Order, StartUpRunsItsStepsInOrder) {
    EXPECT_TRUE(startUp(*program));
    expectSteps(program->trace.steps,
                {"seedRandom",        "initSound",         "loadSounds",       "readStartTick",
                 "setCameraMode",     "setupGL",           "setupMaterial",    "initLights",
                 "resetCameras",      "loadSplines",       "loadTextureTable", "loadFont",
                 "buildLevel",        "computeSceneBox",   "copyLevelToBsp",   "prepareBspRoot",
                 "buildBsp",          "registerNodes",     "buildPortals",     "distributePortals",
                 "finishPortals",     "setupStaticLights", "buildLightmaps",   "loadLightmaps",
                 "buildBulletMeshes", "setFlashSizes",     "createFountain",   "createBouncer",
                 "createBouncer"});
    EXPECT_EQ(program->cameraMode, CameraMode::Free);
    EXPECT_EQ(program->world.built, 1);
    // Seven leaves fit six inner nodes: a binary tree whose inner nodes all have two children has
    // one leaf more than it has inner nodes.
    EXPECT_EQ(program->world.tree.leafCount, 7);
    EXPECT_EQ(program->world.tree.nodeCount, 6);
    EXPECT_TRUE(program->bspPolygons.empty()) << "the BSP builder owns the copy now";
    EXPECT_EQ(program->bullets->muzzleFlash.size, 3.0f);
    EXPECT_EQ(program->bullets->impactFlash.size, 3.0f);
    // The level's polygons carry the texture names the table load created.
    EXPECT_NE(program->levelPolygons[0].texture, 0u);
    EXPECT_TRUE(std::filesystem::exists(directory.path() / "images" / "lm0.tga"));
}

// The smallest and largest leaf id below the node, checked against the range the node notes
// for the drawer at every node on the way.
std::pair<int, int> expectLeafRanges(const BspNode& node, int& nodes) {
    ++nodes;
    // A leaf's range is just its own id, which ends the recursion.
    std::pair<int, int> range{node.id, node.id};
    if (!node.isLeaf) {
        // An empty range, so the first child replaces both ends; 0 works as the lower start
        // because leaf ids count from 1. Children with ranges 1 to 3 and 4 to 7, for example, give
        // 1 to 7.
        range = {std::numeric_limits<int>::max(), 0};
        for (const BspNode* child : {node.front.get(), node.back.get()}) {
            // An inner node may lack a child on one side; its range is then that of the other
            // child.
            if (child) {
                const auto [first, last] = expectLeafRanges(*child, nodes);
                range = {std::min(range.first, first), std::max(range.second, last)};
            }
        }
    }
    EXPECT_EQ(node.firstLeafId, range.first) << (node.isLeaf ? "leaf " : "node ") << node.id;
    EXPECT_EQ(node.lastLeafId, range.second) << (node.isLeaf ? "leaf " : "node ") << node.id;
    return range;
}

// Every node of the started world notes its range, and the root's spans all leaves.
void expectNotedLeafRanges(const Program& program) {
    // Counts inner nodes and leaves alike during the walk. Comparing it with the sum of the tree's
    // two counts shows that the walk from the root reached everything the tree has registered, 6 +
    // 7 = 13 on the built-in level.
    int nodes = 0;
    const auto [first, last] = expectLeafRanges(*program.world.root, nodes);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, program.world.tree.leafCount);
    EXPECT_EQ(nodes, program.world.tree.nodeCount + program.world.tree.leafCount);
}

// The drawer visits the frame's leaves by these ranges from its first frame on.
TEST_F(Order, StartUpNotesEveryNodesLeafRangeOnTheBuiltInLevel) {
    ASSERT_TRUE(startUp(*program));
    expectNotedLeafRanges(*program);
}

TEST_F(Order, StartUpNotesEveryNodesLeafRangeOnALevelFile) {
    // Has to be set before startUp, which chooses between the built-in level and a level file by
    // it.
    program->mapPath = std::string(SANDREL_TEST_MAPS) + "/two_rooms.map";
    ASSERT_TRUE(startUp(*program));
    // With a single leaf the ranges would be trivially right and the check below would prove
    // little.
    EXPECT_GT(program->world.tree.leafCount, 1);
    expectNotedLeafRanges(*program);
}

TEST_F(Order, TheSceneBoxSpansEveryLevelVertex) {
    startUp(*program);
    EXPECT_EQ(program->world.sceneMin.x, -80.0f);
    EXPECT_EQ(program->world.sceneMin.y, -10.0f);
    EXPECT_EQ(program->world.sceneMin.z, -60.0f);
    EXPECT_EQ(program->world.sceneMax.x, 170.0f);
    EXPECT_EQ(program->world.sceneMax.y, 40.0f);
    EXPECT_EQ(program->world.sceneMax.z, 160.0f);
}

TEST_F(Order, AFrameRunsItsSeventeenStepsInOrder) {
    startUp(*program);
    program->trace.steps.clear();
    renderFrame(*program);
    expectSteps(program->trace.steps,
                {"glClear", "keepPreviousCamera", "updateCamera", "collideCamera", "applyView",
                 "updateLights", "findLeaf", "updateFrustum", "markVisibleLeaves", "updateListener",
                 "updateChannel", "updateBullets", "updateParticleLeaves", "drawLevel",
                 "drawFlashes", "rideSplines", "drawHud"});
    EXPECT_EQ(program->currentLeaf, 1);
    // Three of the seven leaves: those that cannot be seen from leaf 1 have to be left out.
    EXPECT_EQ(program->visibleLeaves, (std::vector<int>{1, 2, 3}));
}

TEST_F(Order, TheFrameCopiesTheCameraBeforeMovingItAndCollidesTheStep) {
    startUp(*program);
    // The camera starts 1.5 from the wall, which leaves its sphere 0.5 of room. The step asked
    // for, 10 × 0.1 = 1, is longer than that, so the collision has to cut it short.
    camera().position.set(0, 0, -58.5f);
    camera().moveZ = -10;
    camera().frameTime = 0.1f;
    renderFrame(*program);
    EXPECT_EQ(program->previousCamera.position.z, -58.5f);
    // Room A's wall at z = -60 stops the sphere of radius 1 just short of it.
    EXPECT_NEAR(camera().position.z, -58.95f, 1e-4f);
}

TEST_F(Order, ShutdownRunsItsStepsInOrderOnce) {
    startUp(*program);
    program->trace.steps.clear();
    shutdown(*program);
    // The display mode is restored and the context deleted while the window still exists; the
    // window goes last, after everything that was made for it.
    expectSteps(program->trace.steps,
                {"releaseArrays", "deleteSplines", "releaseTree", "deleteRoot",
                 "releasePortalVertices", "freeFont", "stopSound", "releaseBullets", "writeLog",
                 "closeConsole", "restoreDisplayMode", "deleteContext", "destroyWindow"});
    EXPECT_EQ(program->cameras, nullptr);
    EXPECT_EQ(program->textures, nullptr);
    EXPECT_EQ(program->world.root, nullptr);
    EXPECT_EQ(program->splines.splineCount, 0);
    EXPECT_FALSE(platform.headlessWindow.isFullScreen());
    EXPECT_FALSE(platform.headlessWindow.exists());
    EXPECT_TRUE(platform.window().quitPosted());
    // From here on a second shutdown is checked. It must find everything released already, so it
    // records no step and adds no second line to the log.
    program->trace.steps.clear();
    shutdown(*program);
    EXPECT_TRUE(program->trace.steps.empty());
    EXPECT_EQ(lines(directory.read("log.txt")).size(), 1u);
}

TEST_F(Order, ASizeMessageWithHeightZeroSetsAViewportOfHeightOne) {
    // The low word of the parameter carries the width and the high word the height. No start-up
    // has run, so the handler must cope with a window that has no world yet.
    EXPECT_EQ(send(WM_SIZE, 0, makeLParam(300, 0)), 0);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 300);
    EXPECT_EQ(viewport[3], 1);
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // Aspect 300 / 1: the horizontal scale is the vertical one divided by 300.
    EXPECT_NEAR(projection[0] * 300.0f, projection[5], 1e-4f);
    // The cursor does not follow the new window size, whose middle would be at x = 150.
    EXPECT_EQ(platform.headlessWindow.cursorX(), 320);
    EXPECT_EQ(platform.headlessWindow.cursorY(), 240);
}

TEST_F(Order, PaintDrawsOnlyABuiltWorldThatIsStillThere) {
    send(WM_PAINT);
    EXPECT_TRUE(program->trace.steps.empty()) << "nothing is built before start-up";
    startUp(*program);
    program->trace.steps.clear();
    send(WM_PAINT);
    // The same 17 steps as a frame drawn directly, so a paint message renders a whole frame, and
    // it is presented once.
    EXPECT_EQ(program->trace.steps.size(), 17u);
    EXPECT_EQ(platform.headlessWindow.presentedFrames(), 1);
    shutdown(*program);
    program->trace.steps.clear();
    // Posted rather than sent: the check is that the message never enters the queue of a window
    // that is gone.
    platform.headlessWindow.postMessage(WM_PAINT);
    EXPECT_EQ(platform.headlessWindow.queuedMessages(), 0u) << "a destroyed window gets nothing";
}

// Runs the whole program with hooks at the passes.
class Run : public ::testing::Test, public RunObserver {
protected:
    void passStarting(int pass, Program& program) override {
        // Both hooks are optional, so a test sets only the one it needs.
        if (beforePass) {
            beforePass(pass, program);
        }
    }
    void framePresented(int pass, Program& program) override {
        // Takes over the pass number instead of counting. It stays 0 when no frame was presented,
        // which the tests of failed starts rely on, and afterwards it names the last pass that
        // reached the screen.
        frames = pass;
        if (afterFrame) {
            afterFrame(pass, program);
        }
    }
    // The headless platform with an executable's folder, where the program looks for its data
    // folder when it is started outside it.
    class PlatformWithFolder : public HeadlessPlatform {
    public:
        PlatformWithFolder(const HeadlessScript& script, std::string folder)
            : HeadlessPlatform(script, nullptr), folder(std::move(folder)) {}
        std::string programFolder() override { return folder; }

    private:
        std::string folder;
    };

    // Plays one complete run and returns the program's exit code. The headless platform lives only
    // inside this call, so everything that a test reads afterwards is copied into members before
    // it ends.
    int run() {
        PlatformWithFolder headless(script, programFolder);
        // Valid for the hooks during the run and null again afterwards, so a test must not reach
        // for the window once run has returned.
        platform = &headless;
        CommandLine given = commandLine;
        // The fixture's own path replaces the one in the command line even when it is empty, so a
        // test chooses its level through mapPath and not through commandLine.
        given.mapPath = mapPath;
        const int code = runProgram(headless, this, given);
        texts = messageTexts(headless);
        dialogs = headless.scriptedDialogs.runs();
        consoleOpened = headless.headlessConsole.opened;
        consoleClosed = headless.headlessConsole.closed;
        platform = nullptr;
        return code;
    }

    TemporaryDirectory directory;
    // The inputs below keep their values from one run to the next. A test with several cases
    // therefore resets what it changed, as the loops do with commandLine and with the scripted
    // failures.
    HeadlessScript script;
    std::optional<std::string> mapPath;
    CommandLine commandLine;
    std::string programFolder;
    HeadlessPlatform* platform = nullptr;
    std::function<void(int, Program&)> beforePass;
    std::function<void(int, Program&)> afterFrame;
    int frames = 0;
    std::vector<std::string> texts;
    std::vector<ScriptedDialogs::Run> dialogs;
    int consoleOpened = 0;
    int consoleClosed = 0;
};

TEST_F(Run, ConfirmedThenQuitEndsWithCodeZeroAndOneLogLine) {
    directory.copyAssets();
    // An earlier line in the log shows whether the program appends to the file or starts it
    // afresh.
    directory.write("log.txt", "an earlier run\n");
    beforePass = [this](int pass, Program&) {
        // The key goes down before pass 5 and that pass still presents its frame, which is why
        // five frames are expected and not four.
        if (pass == 5) {
            platform->headlessWindow.keyDown(VK_ESCAPE);
        }
    };
    bool shown = false;
    const WindowIcon* icon = nullptr;
    std::string title;
    afterFrame = [&](int, Program& program) {
        // Has to be read during a frame: by the time the run returns, the shutdown has already
        // left full screen and destroyed the window.
        shown = platform->headlessWindow.isVisible() && !platform->headlessWindow.cursorVisible() &&
                platform->headlessWindow.isFullScreen() && program.started;
        // The pointer is followed after the run, so this relies on the icon living longer than the
        // window that shows it.
        icon = platform->headlessWindow.icon();
        title = platform->headlessWindow.title();
    };
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(title, "OpenGL & Win32 Sandrel No.16");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width, 32);
    EXPECT_EQ(icon->height, 32);
    EXPECT_EQ(frames, 5) << "no frame is rendered after the shutdown";
    EXPECT_EQ(directory.read("log.txt"), "an earlier run\n--- End of Program ---\n");
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].name, "DEVICE");
    EXPECT_EQ(dialogs[1].name, "STARTDLG");
    EXPECT_EQ(dialogs[1].result, DIALOG_OK);
    EXPECT_EQ(consoleOpened, 1);
    EXPECT_EQ(consoleClosed, 1);
}

TEST_F(Run, TheBuiltInLevelDrawsWithSixteenDepthBitsALevelFileWithTwentyFour) {
    directory.copyAssets();
    GLint depthBits = 0;
    beforePass = [this](int pass, Program&) {
        if (pass == 2) {
            platform->headlessWindow.keyDown(VK_ESCAPE);
        }
    };
    // The query needs a current context, which exists while a frame is being presented and not
    // after the run.
    afterFrame = [&](int, Program&) { glGetIntegerv(GL_DEPTH_BITS, &depthBits); };
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(depthBits, 16);
    mapPath = std::string(SANDREL_TEST_MAPS) + "/two_rooms.map";
    // Cleared so that a second run without any frame could not pass with the value of the first.
    depthBits = 0;
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(depthBits, 24);
}

TEST_F(Run, CancelledStartBuildsNothingAndWritesNoLogLine) {
    directory.copyAssets();
    directory.write("log.txt", "an earlier run\n");
    // Scripts the answer of the start dialog. Dialogs without an entry here get the platform's
    // default answer, which in the other tests lets the program go on.
    script.dialogs["STARTDLG"] = {{DialogActionKind::Cancel, 0, 0, {}}};
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(directory.read("log.txt"), "an earlier run\n");
    // A completed start-up leaves lm0.tga in this folder, so its absence shows that the level was
    // not built.
    EXPECT_FALSE(std::filesystem::exists(directory.path() / "images"));
    EXPECT_TRUE(texts.empty());
    // The console is left to the end of the process, which the Program's end is here.
    EXPECT_EQ(consoleOpened, 1);
}

TEST_F(Run, AMissingTextureEndsTheStartUpWithTheNormalShutdownAndCodeOne) {
    directory.copyAssets();
    std::filesystem::remove(directory.path() / "floor.tga");
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(frames, 0);
    // The reader's own message, then the table's (after any message of the sound start-up).
    const auto reader = std::find(texts.begin(), texts.end(), "Image file was not found");
    // The iterator is dereferenced one place further on, so both positions have to exist before
    // the text is compared.
    ASSERT_NE(reader, texts.end());
    ASSERT_NE(reader + 1, texts.end());
    EXPECT_EQ(*(reader + 1), "Failed to load floor image");
    EXPECT_EQ(reader + 2, texts.end()) << "the table stops at the first failure";
    // Unlike a cancelled start, a start-up that fails half way still goes through the shutdown,
    // which writes the log line and closes the console.
    EXPECT_EQ(directory.read("log.txt"), "--- End of Program ---\n");
    EXPECT_EQ(consoleClosed, 1);
}

// What the program chose, as a frame sees it.
struct Chosen {
    std::string splinePath;
    // Neither -1 is a value the tests expect, so a run without frames cannot look like a right
    // answer.
    int soundDevice = -1;
    int sampleCount = -1;
};

TEST_F(Run, TheCommandLineAnswersTheDialogsWithoutShowingThem) {
    struct Case {
        const char* name;
        std::optional<int> deviceEntry;
        bool noSound;
        bool spline;
        std::vector<std::string> dialogsShown;
        int sampleCount;
    };
    // A dialog appears only for the question left open: --no-sound answers the device dialog just
    // as --device does, and --spline answers the start dialog. The sample count is 0 only where
    // sound is off.
    const Case cases[] = {
        {"--device 0 --spline", 0, false, true, {}, 1},
        {"--no-sound --spline", std::nullopt, true, true, {}, 0},
        {"--device 0", 0, false, false, {"STARTDLG"}, 1},
        {"--spline", std::nullopt, false, true, {"DEVICE"}, 1},
    };
    directory.copyAssets();
    // The same curve under another name, so the path alone tells whether the command line's file
    // was taken or the default one.
    directory.write("mine.spn", directory.read("default.spn"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        commandLine = {};
        commandLine.deviceEntry = c.deviceEntry;
        commandLine.noSound = c.noSound;
        if (c.spline) {
            commandLine.splinePath = "mine.spn";
        }
        Chosen chosen;
        beforePass = [this](int pass, Program&) {
            if (pass == 3) {
                platform->headlessWindow.keyDown(VK_ESCAPE);
            }
        };
        // Refers to the chosen of this round, so the hook has to be set anew inside the loop
        // before each run.
        afterFrame = [&chosen](int, Program& program) {
            chosen = {program.splinePath, program.sound.soundDevice, program.sound.sampleCount};
        };
        EXPECT_EQ(run(), 0);
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(texts.empty()) << texts.front();
        std::vector<std::string> shown;
        for (const ScriptedDialogs::Run& dialog : dialogs) {
            shown.push_back(dialog.name);
        }
        EXPECT_EQ(shown, c.dialogsShown);
        // A path from the command line is kept as it was given, while the default one is the full
        // path in the working directory.
        EXPECT_EQ(chosen.splinePath,
                  c.spline ? "mine.spn" : (fs::current_path() / "default.spn").string());
        EXPECT_EQ(chosen.sampleCount, c.sampleCount);
        // Without --device the entry comes from the dialog or is not chosen at all, so there is
        // nothing fixed to compare it with.
        if (c.deviceEntry) {
            EXPECT_EQ(chosen.soundDevice, *c.deviceEntry);
        }
    }
}

TEST_F(Run, ACommandLineAnswerThatCannotBeUsedEndsTheProgramWithItsMessage) {
    struct Case {
        const char* name;
        std::optional<int> deviceEntry;
        const char* spline;
        std::string message;
        std::vector<std::string> dialogsShown;
    };
    const Case cases[] = {
        {"a spline file that is not there",
         std::nullopt,
         "absent.spn",
         "absent.spn: cannot open the file (No such file or directory)",
         {}},
        {"a spline file that is a folder",
         std::nullopt,
         "images",
         "images: cannot open the file (it is a folder)",
         {}},
        {"a device past the list",
         7,
         nullptr,
         "--device 7: the output-device list has 1 entry, numbered from 0",
         {}},
    };
    directory.copyAssets();
    // Exists only to be named as a spline file, so that the folder case differs from the missing
    // one. It is made before the loop and stays for all three rows.
    fs::create_directory(directory.path() / "images");
    directory.write("log.txt", "an earlier run\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        commandLine = {};
        commandLine.deviceEntry = c.deviceEntry;
        if (c.spline != nullptr) {
            commandLine.splinePath = c.spline;
        }
        EXPECT_EQ(run(), 1);
        EXPECT_EQ(frames, 0);
        // Exactly one message. With no dialog shown, no frame and an untouched log, this places
        // the check of the answers before any stage of the start-up.
        EXPECT_EQ(texts, std::vector<std::string>{c.message});
        EXPECT_TRUE(dialogs.empty());
        EXPECT_EQ(directory.read("log.txt"), "an earlier run\n") << "nothing was started";
    }
}

TEST_F(Run, StartedOutsideItsDataTheProgramUsesTheDataFolderBesideItsExecutable) {
    // The executable's folder holds nothing; its run/ folder holds the data, as in the build
    // tree. The program is started in an empty folder with a spline file of the user's.
    const fs::path bin = directory.path() / "bin";
    const fs::path data = bin / "run";
    const fs::path start = directory.path() / "start";
    fs::create_directories(data);
    fs::create_directories(start);
    // Copies the plain files only and leaves subfolders out, so the images folder found at the end
    // was made by this run.
    for (const fs::directory_entry& entry : fs::directory_iterator(SANDREL_ASSET_DIR)) {
        if (entry.is_regular_file()) {
            fs::copy_file(entry.path(), data / entry.path().filename());
        }
    }
    fs::copy_file(data / "default.spn", start / "tour.spn");
    // Comes after the copying and before the run: the program takes its starting folder from the
    // process, and the relative tour.spn means something only there.
    fs::current_path(start);
    programFolder = bin.string();
    commandLine.splinePath = "tour.spn";
    std::string splinePath;
    std::string workingDirectory;
    beforePass = [this](int pass, Program&) {
        if (pass == 3) {
            platform->headlessWindow.keyDown(VK_ESCAPE);
        }
    };
    afterFrame = [&](int, Program& program) {
        splinePath = program.splinePath;
        workingDirectory = program.startDirectory;
    };
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(texts.empty()) << texts.front();
    EXPECT_EQ(fs::path(workingDirectory), data);
    // The relative path has to be made absolute before the program moves to its data folder.
    // Resolved afterwards it would name run/tour.spn, which does not exist.
    EXPECT_EQ(fs::path(splinePath), start / "tour.spn");
    EXPECT_TRUE(fs::exists(data / "images" / "lm0.tga"));
    EXPECT_EQ(lines(directory.read("bin/run/log.txt")),
              std::vector<std::string>{"--- End of Program ---"});
    std::vector<fs::path> leftInStart;
    for (const fs::directory_entry& entry : fs::directory_iterator(start)) {
        leftInStart.push_back(entry.path().filename());
    }
    EXPECT_EQ(leftInStart, std::vector<fs::path>{"tour.spn"})
        << "nothing is written where the program was started";
}

TEST_F(Run, MessagesAboutMissingFilesSayWhereTheProgramLookedWhenItStartedOutsideItsData) {
    // Started where none of its files are, and with no data folder to go to, the program reports
    // what it misses with the path it tried. In a folder of its own data it names no path.
    struct Case {
        const char* name;
        bool otherAssets;
        std::vector<std::string> expected;
    };
    const fs::path here = directory.path();
    const Case cases[] = {
        {"an empty folder",
         false,
         {"Could not load sound sample (looked for " + (here / "gunshot.wav").string() + ")",
          "Spline File didn't open (looked for " + (here / "default.spn").string() + ")",
          "Image file was not found (looked for " + (here / "floor.tga").string() + ")",
          "Failed to load floor image"}},
        {"a folder of the program's data without gunshot.wav",
         true,
         {"Could not load sound sample"}},
    };
    // The order of the rows matters. The first needs the temporary folder still empty, and the
    // second fills it with assets that remain there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherAssets) {
            directory.copyAssets();
            fs::remove(here / "gunshot.wav");
        }
        // Only the second row gets as far as a pass and needs the key to end. In the first the
        // missing floor image ends the start-up, whereas the missing sound and spline files are
        // reported and passed over.
        beforePass = [this](int pass, Program&) {
            if (pass == 2) {
                platform->headlessWindow.keyDown(VK_ESCAPE);
            }
        };
        // The exit code is left unchecked because the two rows end differently: one fails in the
        // start-up, the other runs and is quit.
        run();
        EXPECT_EQ(texts, c.expected);
    }
}

TEST_F(Run, WindowAndContextFailuresShowTheirMessageAndEndWithCodeOne) {
    struct Case {
        // A pointer to a member, so that each row can name the one switch it turns on in the
        // script's failures.
        bool HeadlessFailures::*step;
        const char* message;
    };
    const Case cases[] = {
        {&HeadlessFailures::display, NO_DISPLAY_MESSAGE},
        {&HeadlessFailures::windowClass, "Failed To Register The Window Class."},
        {&HeadlessFailures::window, "Window Creation Error."},
        {&HeadlessFailures::pixelFormat, "Can't find a suitable PixelFormat."},
        {&HeadlessFailures::setPixelFormat, "Can't set the PixelFormat."},
        {&HeadlessFailures::context, "Can't create a GL Rendering Context."},
        {&HeadlessFailures::makeCurrent, "Can't activate the GL Rendering Context."},
    };
    directory.copyAssets();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Switches off the failure of the previous row; otherwise the earliest failing step would
        // go on hiding the later ones.
        script.failures = {};
        script.failures.*c.step = true;
        EXPECT_EQ(run(), 1);
        EXPECT_EQ(texts, std::vector<std::string>{c.message});
        EXPECT_EQ(frames, 0);
        // The quit message posted by the failed creation ends each dialog before it shows.
        for (const auto& dialog : dialogs) {
            ADD_FAILURE() << dialog.name << " was shown";
        }
    }
    EXPECT_FALSE(std::filesystem::exists(directory.path() / "log.txt"));
}

TEST_F(Run, TheFrameTimeReachesTheCurrentCameraLightAndBulletsOnly) {
    directory.copyAssets();
    script.frameMilliseconds = 20;
    beforePass = [this](int pass, Program& program) {
        // The clock moves only when told to, so each pass is exactly 20 milliseconds after the one
        // before, whatever the real speed of the machine.
        platform->advanceClock();
        if (pass == 3) {
            // A mark on a camera that is not in use. If the frame time were written to all
            // cameras, one of the passes up to 12 would replace the 7.
            program.cameras[2].frameTime = 7.0f;
        }
        if (pass == 13) {
            platform->headlessWindow.keyDown(VK_ESCAPE);
        }
    };
    float camera = 0, light = 0, bullet = 0, other = 0;
    afterFrame = [&](int pass, Program& program) {
        if (pass == 12) {
            camera = program.cameras[0].frameTime;
            light = program.lights[0].frameTime;
            // No shot was fired, so the last bullet of the array stands for the idle ones: they
            // get the frame time as well.
            bullet = program.bullets->bullets[BULLET_COUNT - 1].frameTime;
            other = program.cameras[2].frameTime;
        }
    };
    EXPECT_EQ(run(), 0);
    EXPECT_FLOAT_EQ(camera, 0.02f);
    // Compared exactly, unlike the camera's value above, because light and bullet must hold the
    // very same number and not one computed again.
    EXPECT_EQ(light, camera);
    EXPECT_EQ(bullet, camera);
    EXPECT_EQ(other, 7.0f);
}

TEST_F(Run, TheCursorGoesBackToTheTruncatedScreenCentreEveryFrame) {
    directory.copyAssets();
    // Odd sizes show the rounding: 641 / 2 is 320.5 and 481 / 2 is 240.5, so truncating gives 320
    // and 240 where rounding up would give 321 and 241.
    script.width = 641;
    script.height = 481;
    int x = 0, y = 0;
    beforePass = [this](int pass, Program&) {
        if (pass == 2) {
            // Moved before the pass and read after its frame, so the frame in between has to put
            // the cursor back.
            platform->headlessWindow.moveMouse(10, 10);
        }
        if (pass == 3) {
            // Ends the run just as Escape does in the other tests.
            platform->headlessWindow.keyDown('Q');
        }
    };
    afterFrame = [&](int pass, Program&) {
        if (pass == 2) {
            x = platform->headlessWindow.cursorX();
            y = platform->headlessWindow.cursorY();
        }
    };
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
}

TEST_F(Run, TheStateDumpShowsTheCameraTheLeavesAndTheTiming) {
    directory.copyAssets();
    std::string dump;
    beforePass = [this](int pass, Program&) {
        platform->advanceClock();
        if (pass == 2) {
            // No key release follows, so the key counts as held through the later passes and the
            // camera keeps moving.
            platform->headlessWindow.keyDown(VK_UP);
        }
        if (pass == 12) {
            platform->headlessWindow.keyDown(VK_ESCAPE);
        }
    };
    afterFrame = [&](int pass, Program& program) {
        if (pass == 11) {
            dump = stateDump(pass, program);
        }
    };
    EXPECT_EQ(run(), 0);
    // The text is matched only up to the minus sign: the key moves the camera along -z, and the
    // distance covered is left open.
    EXPECT_NE(dump.find("\"frame\":11,\"camera\":0,\"position\":[0,0,-"), std::string::npos)
        << dump;
    // The quaternion of no rotation, as the mouse was not moved.
    EXPECT_NE(dump.find("\"orientation\":[0,0,0,1],\"cameraMode\":0"), std::string::npos);
    EXPECT_NE(dump.find("\"leaf\":1,\"visibleLeaves\":[1,2,3]"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"activeBullets\":0"), std::string::npos);
}

TEST_F(Run, AStateDumpStaysJsonWhenACameraIsNotFinite) {
    directory.copyAssets();
    std::string dump;
    beforePass = [this](int pass, Program&) {
        platform->advanceClock();
        if (pass == 3) {
            platform->headlessWindow.keyDown(VK_ESCAPE);
        }
    };
    afterFrame = [&](int pass, Program& program) {
        if (pass == 2) {
            Camera& camera = program.cameras[program.currentCamera];
            // Written after the frame was drawn and dumped at once, so no camera update can change
            // the values in between. The finite -0.5 is exact in binary and can be compared
            // without a tolerance.
            camera.position = {std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(), -0.5f};
            dump = stateDump(pass, program);
        }
    };
    EXPECT_EQ(run(), 0);
    const Json document = Json::parse(dump);
    // The parse has to succeed before the members are looked at; a bare nan or inf in the text
    // would fail here, since JSON has no such numbers.
    ASSERT_TRUE(document.ok()) << dump;
    const Json& position = document["position"];
    ASSERT_EQ(position.size(), 3u) << dump;
    // Values that are not finite become null one by one, so the array keeps its three places and
    // the finite coordinate its value.
    EXPECT_EQ(position[0].kind(), Json::Kind::Null);
    EXPECT_EQ(position[1].kind(), Json::Kind::Null);
    EXPECT_EQ(position[2].number(), -0.5);
}

} // namespace
