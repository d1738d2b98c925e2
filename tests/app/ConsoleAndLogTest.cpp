/*
 * Checks the debug console's opening and closing against a headless console that counts calls and
 * against a terminal console that writes real bytes, then checks the log on real files. Each
 * console test builds the console first and the DebugConsole on it second, so the DebugConsole is
 * destroyed while its console still exists. The log tests each begin with a TemporaryDirectory,
 * because writeLog is given no path and its output is read back from that directory as log.txt.
 */
#include "ShellFixture.h"
#include "app/DebugConsole.h"
#include "app/Log.h"
#include "platform/headless/HeadlessConsole.h"
#include "platform/posix/TerminalConsole.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

TEST(DebugConsoleStates, OpensOnceAndClosesOnce) {
    HeadlessConsole console;
    {
        // The inner block ends debug while console lives on, so the count of closes can still be
        // read after the destructor has run.
        DebugConsole debug(console);
        EXPECT_FALSE(debug.isOpen());
        EXPECT_EQ(debug.handle, DebugConsole::INVALID_HANDLE);
        debug.open();
        debug.open();
        EXPECT_EQ(console.opened, 1);
        EXPECT_EQ(console.lastTitle, "Debug Window");
        EXPECT_EQ(console.lastLineCount, 500);
        EXPECT_TRUE(debug.isOpen());
        debug.close();
        debug.close();
        EXPECT_EQ(console.closed, 1);
        EXPECT_FALSE(debug.isOpen());
        // Opening again after a close must reach the console, so the guard follows the current
        // state; this second opening is the one the destructor has to close.
        debug.open();
        EXPECT_EQ(console.opened, 2);
    }
    EXPECT_EQ(console.closed, 2) << "the destructor closes a console left open";
}

TEST(DebugConsoleStates, TheTerminalConsoleOwnsAStreamOnStandardError) {
    TerminalConsole terminal;
    DebugConsole debug(terminal);
    debug.open();
    ASSERT_NE(debug.stream, nullptr);
    EXPECT_EQ(debug.handle, 2);
    // Copied before the close, because the check afterwards needs the number the stream had while
    // it was open.
    const int descriptor = debug.descriptor;
    EXPECT_GE(fcntl(descriptor, F_GETFD), 0);
    debug.close();
    EXPECT_EQ(debug.stream, nullptr);
    EXPECT_EQ(fcntl(descriptor, F_GETFD), -1) << "closing releases the stream's descriptor";
    EXPECT_GE(fcntl(2, F_GETFD), 0) << "standard error itself stays open";
}

// Standard output on a pseudo-terminal: what the console writes there is what a terminal gets.
TEST(DebugConsoleStates, TheTerminalGetsItsTitleBackAtClose) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    // Flushed before the swap, so that text already buffered goes to the real output and does not
    // end up in the exact comparison below.
    std::fflush(stdout);
    const int savedOutput = dup(STDOUT_FILENO);
    dup2(terminal, STDOUT_FILENO);
    {
        TerminalConsole console;
        DebugConsole debug(console);
        debug.open();
        debug.close();
        debug.close();
    }
    // Flushed while descriptor 1 is still the pseudo-terminal; after the next line, buffered bytes
    // would go to the real output.
    std::fflush(stdout);
    dup2(savedOutput, STDOUT_FILENO);
    ::close(savedOutput);
    ::close(terminal);

    // The terminal passes the bytes on to its master side in its own time: read until nothing
    // more comes, waiting up to a second while some are still missing and a tenth after that.
    const std::string expected = "\033[22;0t\033]0;Debug Window\007\033[23;0t";
    std::string written;
    pollfd readable{master, POLLIN, 0};
    while (poll(&readable, 1, written.size() < expected.size() ? 1000 : 100) > 0) {
        char buffer[256];
        const ssize_t size = read(master, buffer, sizeof buffer);
        if (size <= 0) {
            break;
        }
        written.append(buffer, static_cast<std::size_t>(size));
    }
    ::close(master);
    // Saved, set, and taken back once.
    EXPECT_EQ(written, expected);
}

TEST(Log, AppendsOneLinePerCallToWhatIsThere) {
    TemporaryDirectory directory;
    directory.write("log.txt", "earlier run\n");
    writeLog("--- End of Program ---");
    writeLog("%s %d", "frames", 42);
    EXPECT_EQ(directory.read("log.txt"), "earlier run\n--- End of Program ---\nframes 42\n");
}

TEST(Log, CreatesTheFileAndCutsALineAtItsBuffer) {
    TemporaryDirectory directory;
    const std::string longText(3000, 'a');
    writeLog("%s", longText.c_str());
    EXPECT_EQ(directory.read("log.txt"), std::string(LOG_LINE_LENGTH - 1, 'a') + "\n");
}

TEST(Log, IsSilentWhenTheFileCannotBeOpened) {
    TemporaryDirectory directory;
    // A directory under the log's name makes opening it for writing fail for every user, which
    // permission bits would not do for root.
    ASSERT_EQ(mkdir("log.txt", 0700), 0);
    writeLog("--- End of Program ---");
    EXPECT_TRUE(std::filesystem::is_directory(directory.path() / "log.txt"));
}

} // namespace
