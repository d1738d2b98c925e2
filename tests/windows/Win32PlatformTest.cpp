// The Win32 backend on a real window system (wine on a virtual X server): the window and its
// messages as Windows delivers them, the WGL context, the dialogs run from the program's own
// templates with the engine's dialog procedures, the open-file dialog, the console, the tick and
// the working directory.
#include "platform/win32/Win32Platform.h"
#include "platform/win32/Win32Console.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32FileDialogs.h"
#include "platform/win32/Win32Window.h"

#include "app/StartDialog.h"
#include "platform/Clock.h"
#include "platform/FileDialog.h"
#include "resources/DeviceDialog.h"
#include "resources/StartDialog.h"
#include "sound/DeviceDialog.h"
#include "sound/FakeAudio.h"
#include "sound/Sound.h"

#include <GL/gl.h>
#include <dlgs.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr unsigned TEST_MESSAGE = WM_USER + 1;

HINSTANCE programInstance() {
    return GetModuleHandleA(nullptr);
}

// Records what reaches it and leaves the rest to the system, as the program's procedure does.
class RecordingProcedure : public WindowProcedure {
public:
    explicit RecordingProcedure(Window& window) : window(window) {}

    LResult handleMessage(unsigned message, WParam wParam, LParam lParam) override {
        received.push_back({message, wParam, lParam});
        if (message == TEST_MESSAGE) {
            return static_cast<LResult>(wParam) + lParam;
        }
        return window.defaultProcedure(message, wParam, lParam);
    }

    int count(unsigned message) const {
        int n = 0;
        for (const WindowMessage& m : received) {
            n += m.message == message ? 1 : 0;
        }
        return n;
    }
    // Position of the first message of that kind, or -1.
    int first(unsigned message) const {
        for (std::size_t i = 0; i < received.size(); ++i) {
            if (received[i].message == message) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    std::vector<WindowMessage> received;

private:
    Window& window;
};

class Win32WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.registerClass({className(), &procedure, nullptr}));
        ASSERT_TRUE(window.create("sandrel window test", 0, 0, 320, 240))
            << "no window: is there a display?";
    }

    static std::string className() {
        return std::string("SandrelTest.") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    // Handles what is queued, at most limit messages; the number handled.
    int pump(int limit = 1000) {
        int handled = 0;
        WindowMessage message;
        while (handled < limit && window.peekMessage()) {
            if (!window.getMessage(message)) {
                break;
            }
            window.dispatchMessage(message);
            ++handled;
        }
        return handled;
    }

    Win32Window window{programInstance()};
    RecordingProcedure procedure{window};
};

TEST_F(Win32WindowTest, CreationSendsCreateThenSizeWithTheClientSize) {
    const HWND handle = window.handle();
    ASSERT_NE(handle, nullptr);
    const int created = procedure.first(WM_CREATE);
    const int sized = procedure.first(WM_SIZE);
    ASSERT_GE(created, 0);
    ASSERT_GT(sized, created);
    RECT client{};
    GetClientRect(handle, &client);
    const LParam size = procedure.received[static_cast<std::size_t>(sized)].lParam;
    // The first size is the one asked for, less the popup window's border.
    EXPECT_EQ(lowWord(size), 318);
    EXPECT_EQ(highWord(size), 238);
    // Then the window is maximised; the last size is the client area it has.
    for (auto m = procedure.received.rbegin(); m != procedure.received.rend(); ++m) {
        if (m->message == WM_SIZE) {
            EXPECT_EQ(lowWord(m->lParam), client.right);
            EXPECT_EQ(highWord(m->lParam), client.bottom);
            break;
        }
    }

    char title[64] = {};
    GetWindowTextA(handle, title, sizeof title);
    EXPECT_STREQ(title, "sandrel window test");
    EXPECT_EQ(GetClassLongPtrA(handle, GCL_STYLE),
              static_cast<ULONG_PTR>(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS));
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(handle, GWL_STYLE));
    const DWORD expected = WS_POPUPWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    EXPECT_EQ(style & expected, expected);
    EXPECT_NE(style & WS_MAXIMIZE, 0u);
    EXPECT_EQ(GetWindowLongPtrA(handle, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    // The program's icon, from its resources, large and small.
    EXPECT_NE(GetClassLongPtrA(handle, GCLP_HICON), 0u);
    EXPECT_NE(GetClassLongPtrA(handle, GCLP_HICONSM), 0u);
    EXPECT_EQ(GetClassLongPtrA(handle, GCLP_HBRBACKGROUND), 0u);
}

TEST_F(Win32WindowTest, OneClassAndOneWindow) {
    EXPECT_FALSE(window.registerClass({"Another", &procedure, nullptr}));
    EXPECT_FALSE(window.create("a second", 0, 0, 10, 10));
    Win32Window unregistered(programInstance());
    EXPECT_FALSE(unregistered.create("no class", 0, 0, 10, 10));
    EXPECT_FALSE(unregistered.registerClass({"NoProcedure", nullptr, nullptr}));
}

// Messages the program passes on to the system carry pointers in lParam, and a window
// procedure's result can be as wide as one: both go through whole.
TEST_F(Win32WindowTest, ParametersAndResultsAreAsWideAsAPointer) {
    const WParam wide = static_cast<WParam>(0x1122334455667788ull);
    EXPECT_EQ(window.sendMessage(TEST_MESSAGE, wide, 1), static_cast<LResult>(wide) + 1);
    ASSERT_FALSE(procedure.received.empty());
    EXPECT_EQ(procedure.received.back().wParam, wide);

    const LParam wideL = static_cast<LParam>(0x0102030405060708ll);
    EXPECT_EQ(window.sendMessage(TEST_MESSAGE, 2, wideL), wideL + 2);
    EXPECT_EQ(procedure.received.back().lParam, wideL);
    // Creation went through WM_NCCREATE and WM_NCCALCSIZE, whose lParam points at a structure
    // for the system to fill in, by way of the procedure and the default procedure.
    EXPECT_GE(procedure.first(WM_NCCALCSIZE), 0);
}

TEST_F(Win32WindowTest, PaintingMarksTheWindowPainted) {
    window.show(true);
    pump();
    procedure.received.clear();
    InvalidateRect(window.handle(), nullptr, FALSE);
    window.update();
    EXPECT_EQ(procedure.count(WM_PAINT), 1);
    // Had the paint not been acknowledged, WM_PAINT would come again at every look.
    pump();
    EXPECT_EQ(procedure.count(WM_PAINT), 1);
    EXPECT_FALSE(window.peekMessage());
}

TEST_F(Win32WindowTest, QueuedMessagesReachTheWindowTheyAreFor) {
    pump();
    procedure.received.clear();
    PostMessageA(window.handle(), WM_KEYDOWN, 'F', 0x00210001);
    WindowMessage message;
    ASSERT_TRUE(window.peekMessage());
    ASSERT_TRUE(window.getMessage(message));
    EXPECT_EQ(message.message, static_cast<unsigned>(WM_KEYDOWN));
    EXPECT_EQ(message.wParam, static_cast<WParam>('F'));
    EXPECT_EQ(message.lParam, 0x00210001);
    window.dispatchMessage(message);
    ASSERT_GE(procedure.first(WM_KEYDOWN), 0);
    EXPECT_EQ(procedure.received[procedure.first(WM_KEYDOWN)].wParam, static_cast<WParam>('F'));

    // A window of another class on the same thread gets its own messages.
    static std::atomic<int> otherReceived{0};
    WNDCLASSEXA other{};
    other.cbSize = sizeof other;
    other.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == TEST_MESSAGE) {
            ++otherReceived;
            return 0;
        }
        return DefWindowProcA(w, m, wp, lp);
    };
    other.hInstance = programInstance();
    other.lpszClassName = "SandrelTestOther";
    ASSERT_NE(RegisterClassExA(&other), 0);
    const HWND otherWindow = CreateWindowExA(0, "SandrelTestOther", "", WS_POPUP, 0, 0, 10, 10,
                                             nullptr, nullptr, programInstance(), nullptr);
    ASSERT_NE(otherWindow, nullptr);
    pump();
    procedure.received.clear();
    PostMessageA(otherWindow, TEST_MESSAGE, 0, 0);
    pump();
    EXPECT_EQ(otherReceived, 1);
    EXPECT_EQ(procedure.count(TEST_MESSAGE), 0);
    DestroyWindow(otherWindow);
    UnregisterClassA("SandrelTestOther", programInstance());
}

TEST_F(Win32WindowTest, TheQuitMessageEndsTheQueue) {
    pump();
    EXPECT_FALSE(window.quitPosted());
    window.postQuitMessage(3);
    EXPECT_TRUE(window.quitPosted());
    ASSERT_TRUE(window.peekMessage());
    WindowMessage message;
    EXPECT_FALSE(window.getMessage(message));
    EXPECT_EQ(message.message, static_cast<unsigned>(WM_QUIT));
    EXPECT_EQ(message.wParam, 3u);
}

TEST_F(Win32WindowTest, DestroySendsDestroyAndLetsTheWindowGo) {
    const HWND handle = window.handle();
    window.destroy();
    EXPECT_EQ(procedure.count(WM_DESTROY), 1);
    EXPECT_EQ(window.handle(), nullptr);
    EXPECT_FALSE(IsWindow(handle));
    procedure.received.clear();
    EXPECT_EQ(window.sendMessage(TEST_MESSAGE, 1, 2), 0);
    EXPECT_TRUE(procedure.received.empty());
    window.destroy();
}

TEST_F(Win32WindowTest, TheContextDrawsAndGoes) {
    const int format = window.choosePixelFormat(PixelFormat{true, 16, 16});
    ASSERT_GT(format, 0);
    ASSERT_TRUE(window.setPixelFormat(format));
    ASSERT_TRUE(window.createContext());
    ASSERT_TRUE(window.makeCurrent());
    PIXELFORMATDESCRIPTOR chosen{};
    DescribePixelFormat(wglGetCurrentDC(), format, sizeof chosen, &chosen);
    EXPECT_NE(chosen.dwFlags & PFD_DOUBLEBUFFER, 0u);
    EXPECT_NE(chosen.dwFlags & PFD_SUPPORT_OPENGL, 0u);
    EXPECT_GE(chosen.cColorBits, 16);
    EXPECT_GE(chosen.cDepthBits, 16);

    ASSERT_NE(glGetString(GL_VERSION), nullptr);
    glViewport(0, 0, 4, 4);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    unsigned char pixel[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    window.swapBuffers();

    window.deleteContext();
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_FALSE(window.makeCurrent());
}

// A dialog procedure whose steps are given by the test.
class ScriptedProcedure : public DialogProcedure {
public:
    std::function<void(DialogView&)> onInit;
    std::vector<unsigned long> commands;

    bool handle(DialogView& view, unsigned message, unsigned long wParam) override {
        if (message == DIALOG_INIT) {
            if (onInit) {
                onInit(view);
            }
            return true;
        }
        if (message == DIALOG_COMMAND) {
            commands.push_back(wParam);
        }
        return false;
    }
};

// Runs an engine procedure and, once its dialog is open, does what a user would.
class DrivenProcedure : public DialogProcedure {
public:
    DrivenProcedure(DialogProcedure& inner, const Win32Dialogs& dialogs,
                    std::function<void(HWND)> drive)
        : inner(inner), dialogs(dialogs), drive(std::move(drive)) {}

    bool handle(DialogView& view, unsigned message, unsigned long wParam) override {
        const bool handled = inner.handle(view, message, wParam);
        if (message == DIALOG_INIT) {
            drive(dialogs.activeDialog());
        }
        return handled;
    }

private:
    DialogProcedure& inner;
    const Win32Dialogs& dialogs;
    std::function<void(HWND)> drive;
};

class NullFileDialogs : public FileDialogs {
public:
    bool openFile(const OpenFileRequest&, std::string&) override { return false; }
};

void postCommand(HWND dialog, int control, int notification = 0) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(control, notification),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, control)));
}

class Win32DialogTest : public Win32WindowTest {
protected:
    Win32Dialogs dialogs{programInstance(), window};
};

TEST_F(Win32DialogTest, TheViewReachesTheTemplatesControls) {
    ScriptedProcedure start;
    std::string typed;
    start.onInit = [&](DialogView& view) {
        view.setText(SPLINE_PATH_EDIT, "C:\\splines\\a.spn");
        typed = view.text(SPLINE_PATH_EDIT);
        view.endDialog(7);
    };
    EXPECT_EQ(dialogs.run(startDialogTemplate(), start), 7);
    EXPECT_EQ(typed, "C:\\splines\\a.spn");

    ScriptedProcedure device;
    int selected = -2;
    bool checked = true;
    std::string button;
    device.onInit = [&](DialogView& view) {
        EXPECT_EQ(view.selectedListEntry(DEVICE_LIST), -1);
        view.addListEntry(DEVICE_LIST, "first");
        view.addListEntry(DEVICE_LIST, "second");
        view.selectListEntry(DEVICE_LIST, 1);
        selected = view.selectedListEntry(DEVICE_LIST);
        checked = view.isChecked(LOW_QUALITY_BOX);
        button = view.text(DIALOG_OK);
        view.endDialog(5);
    };
    EXPECT_EQ(dialogs.run(deviceDialogTemplate(), device), 5);
    EXPECT_EQ(selected, 1);
    EXPECT_FALSE(checked);
    EXPECT_EQ(button, "OK");
    EXPECT_EQ(dialogs.activeDialog(), nullptr);
}

TEST_F(Win32DialogTest, StartDialogConfirmsOrCancels) {
    std::string splinePath;
    const std::string startDirectory = "C:\\demo";
    NullFileDialogs files;
    StartDialog start(startDirectory, splinePath, files);
    DrivenProcedure confirm(start, dialogs, [](HWND dialog) { postCommand(dialog, IDOK); });
    EXPECT_EQ(dialogs.run(startDialogTemplate(), confirm), DIALOG_OK);
    EXPECT_EQ(splinePath, "C:\\demo\\default.spn");

    // Typed, then confirmed; the edit field takes 255 characters.
    DrivenProcedure typed(start, dialogs, [](HWND dialog) {
        EXPECT_EQ(SendDlgItemMessageA(dialog, SPLINE_PATH_EDIT, EM_GETLIMITTEXT, 0, 0), 255);
        SetDlgItemTextA(dialog, SPLINE_PATH_EDIT, "D:\\other.spn");
        postCommand(dialog, IDOK);
    });
    EXPECT_EQ(dialogs.run(startDialogTemplate(), typed), DIALOG_OK);
    EXPECT_EQ(splinePath, "D:\\other.spn");

    // An empty field keeps the dialog open; Cancel then ends it.
    DrivenProcedure cancel(start, dialogs, [](HWND dialog) {
        SetDlgItemTextA(dialog, SPLINE_PATH_EDIT, "");
        postCommand(dialog, IDOK);
        postCommand(dialog, IDCANCEL);
    });
    EXPECT_EQ(dialogs.run(startDialogTemplate(), cancel), DIALOG_CANCEL);
}

TEST_F(Win32DialogTest, DeviceDialogEndsOnlyByOkOrDoubleClick) {
    FakeAudio audio;
    audio.devices = {{"Speakers", true, false}, {"Broken", false, false}, {"Headset", true, true}};
    SoundState sound;
    DeviceDialog device(audio, sound);
    std::vector<std::string> entries;
    DrivenProcedure driven(device, dialogs, [&](HWND dialog) {
        const HWND list = GetDlgItem(dialog, DEVICE_LIST);
        const auto count = SendMessageA(list, LB_GETCOUNT, 0, 0);
        for (WPARAM i = 0; i < static_cast<WPARAM>(count); ++i) {
            char entry[128] = {};
            SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(entry));
            entries.emplace_back(entry);
        }
        // Escape and the close command leave it open.
        postCommand(dialog, IDCANCEL);
        PostMessageA(dialog, WM_CLOSE, 0, 0);
        CheckDlgButton(dialog, LOW_QUALITY_BOX, BST_CHECKED);
        postCommand(dialog, LOW_QUALITY_BOX, BN_CLICKED);
        SendMessageA(list, LB_SETCURSEL, 1, 0);
        postCommand(dialog, DEVICE_LIST, LBN_DBLCLK);
    });
    EXPECT_EQ(dialogs.run(deviceDialogTemplate(), driven), 0);
    EXPECT_EQ(entries, (std::vector<std::string>{"Speakers", "Headset [EAX]"}));
    EXPECT_EQ(sound.soundDevice, 2);
    EXPECT_EQ(sound.lowQuality, 1);
}

TEST_F(Win32DialogTest, NoDialogWhileTheQuitMessageWaits) {
    ScriptedProcedure procedure;
    bool opened = false;
    procedure.onInit = [&](DialogView& view) {
        opened = true;
        view.endDialog(1);
    };
    window.postQuitMessage(0);
    EXPECT_EQ(dialogs.run(deviceDialogTemplate(), procedure), 0);
    EXPECT_FALSE(opened);
    WindowMessage message;
    EXPECT_FALSE(window.getMessage(message));
}

// The open-file dialog, answered from another thread as soon as it shows.
class OpenFileTest : public Win32DialogTest {
protected:
    void SetUp() override {
        Win32DialogTest::SetUp();
        folder = std::filesystem::temp_directory_path() / ("sandrel-open-file-" + className());
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "chosen.spn") << "0\n";
    }
    // The file dialog's folder view lets go of the folder a little after the dialog has gone;
    // what is left goes with the test's wine prefix.
    void TearDown() override {
        if (answerer.joinable()) {
            answerer.join();
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Waits for this thread's dialog titled "Open" (other test programs may show theirs at the
    // same time), types name into its file name field unless it is empty, and presses the button.
    void answer(std::string name, int button) {
        const DWORD thread = GetCurrentThreadId();
        answerer = std::thread([name, button, thread] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            HWND dialog = nullptr;
            while (dialog == nullptr && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                EnumThreadWindows(
                    thread,
                    [](HWND window, LPARAM found) -> BOOL {
                        char title[16] = {};
                        GetWindowTextA(window, title, sizeof title);
                        if (std::string(title) != "Open") {
                            return TRUE;
                        }
                        *reinterpret_cast<HWND*>(found) = window;
                        return FALSE;
                    },
                    reinterpret_cast<LPARAM>(&dialog));
            }
            if (dialog == nullptr) {
                return;
            }
            if (!name.empty()) {
                SendMessageA(dialog, CDM_SETCONTROLTEXT, cmb13,
                             reinterpret_cast<LPARAM>(name.c_str()));
            }
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        });
    }

    OpenFileRequest request() const {
        OpenFileRequest spline;
        spline.filterName = "Spline Files (*.spn)";
        spline.filterPattern = "*.spn";
        spline.initialDirectory = folder.string();
        spline.defaultExtension = "spn";
        return spline;
    }

    std::filesystem::path folder;
    std::thread answerer;
    Win32FileDialogs files{dialogs};
};

TEST_F(OpenFileTest, AChosenFileComesBackWithItsFolder) {
    std::string path = (folder / "default.spn").string();
    answer("chosen.spn", IDOK);
    ASSERT_TRUE(files.openFile(request(), path));
    EXPECT_EQ(std::filesystem::path(path), folder / "chosen.spn");
}

TEST_F(OpenFileTest, CancelLeavesThePathAsItWas) {
    std::string path = (folder / "default.spn").string();
    const std::string before = path;
    answer("", IDCANCEL);
    EXPECT_FALSE(files.openFile(request(), path));
    EXPECT_EQ(path, before);
}

// Keeps the test's own standard streams across the console's, which replaces them.
class Win32ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::fflush(stdout);
        std::fflush(stderr);
        for (int fd = 0; fd < 3; ++fd) {
            saved[fd] = _dup(fd);
        }
    }
    void TearDown() override {
        for (int fd = 0; fd < 3; ++fd) {
            if (saved[fd] >= 0) {
                _dup2(saved[fd], fd);
                _close(saved[fd]);
            }
        }
    }
    int saved[3] = {-1, -1, -1};
};

TEST_F(Win32ConsoleTest, OpensATitledConsoleOfTheLinesAskedForAndClosesIt) {
    FreeConsole();
    Win32Console console;
    const ConsoleStreams streams = console.open("Debug Window", 500);
    EXPECT_NE(GetConsoleWindow(), nullptr);
    char title[64] = {};
    GetConsoleTitleA(title, sizeof title);
    const std::string consoleTitle = title;
    CONSOLE_SCREEN_BUFFER_INFO buffer{};
    const bool info = GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &buffer) != 0;
    const int written = std::fputs("on the console\n", stdout);
    console.close(streams);
    const HWND afterClose = GetConsoleWindow();

    EXPECT_NE(streams.handle, -1);
    EXPECT_GE(streams.descriptor, 0);
    EXPECT_NE(streams.stream, nullptr);
    EXPECT_EQ(consoleTitle, "Debug Window");
    ASSERT_TRUE(info);
    EXPECT_EQ(buffer.dwSize.Y, 500);
    EXPECT_GE(written, 0);
    EXPECT_EQ(afterClose, nullptr);
}

TEST(Win32Platform, TicksCountFromTheStartAndTheDirectoryHasBackslashes) {
    const auto platform = createWin32Platform(programInstance());
    const std::uint32_t first = platform->clock().tickCount();
    EXPECT_LT(first, 1000u);
    // The system's tick is a count the system refreshes now and then (Windows at its timer
    // interrupt; wine's server at least every 16 ms, when it gets to run), so a wait timed
    // elsewhere can end before the count has caught up: under wine a plain Sleep is timed by
    // the host in the program itself, and on a loaded machine 100 ms of it have shown as 35
    // ticks. An alertable wait is timed by whoever refreshes the tick (wine's server, which
    // refreshes it before it wakes the program), so the count read after it has seen the whole
    // wait; without an APC queued it is the same 100 ms sleep on Windows.
    SleepEx(100, TRUE);
    const std::uint32_t later = platform->clock().tickCount();
    EXPECT_GE(later - first, 80u);
    EXPECT_LT(later - first, 5000u);

    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const std::string directory = platform->currentDirectory();
    std::filesystem::current_path(before);
    EXPECT_EQ(std::filesystem::path(directory), std::filesystem::canonical(folder));
    EXPECT_NE(directory.find('\\'), std::string::npos);
    EXPECT_EQ(directory.find('/'), std::string::npos);
}

} // namespace
