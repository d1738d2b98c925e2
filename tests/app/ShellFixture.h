// The shell on the headless platform, as the entry point sets it up: the program-wide state, the
// main window's procedure registered and the window created (which makes its OSMesa context
// current), in a fresh temporary working directory holding a copy of the build's assets.
// Message boxes are recorded, not printed.
#pragma once

#include "app/Lifecycle.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "platform/headless/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A temporary directory that is the working directory while it lives.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return directory; }
    // Copies every asset the build makes (the images, the font, the sound, the spline file).
    void copyAssets() const;
    std::string read(const std::string& name) const;
    void write(const std::string& name, const std::string& text) const;

private:
    std::filesystem::path previous;
    std::filesystem::path directory;
};

// The lines of a text file.
std::vector<std::string> lines(const std::string& text);

// The texts of the message boxes shown so far.
std::vector<std::string> messageTexts(const HeadlessPlatform& platform);

class ShellTest : public ::testing::Test {
protected:
    explicit ShellTest(int width = 640, int height = 480);

    // Sets up the window as the entry point's first steps do, without the dialogs.
    void createWindow();

    void press(int key) { program->keys[key] = 1; }
    void release(int key) { program->keys[key] = 0; }
    long send(unsigned message, unsigned long wParam = 0, long lParam = 0) {
        return platform.window().sendMessage(message, wParam, lParam);
    }
    Camera& camera() { return currentCameraOf(*program); }

    TemporaryDirectory directory;
    HeadlessScript script;
    HeadlessPlatform platform;
    std::unique_ptr<Program> program;
    std::unique_ptr<MainWindow> procedure;
};
