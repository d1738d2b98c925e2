/*
 * Gives each shell test a working directory of its own and a window on the headless platform. The
 * fixture enters the directory before its platform and Program are built and leaves it after they
 * are destroyed, so the relative paths the program uses, such as log.txt, stay inside it.
 */
#include "ShellFixture.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

TemporaryDirectory::TemporaryDirectory() : previous(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "sandrel-shell-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable string.
    directory = mkdtemp(pattern.data());
    fs::current_path(directory);
}

TemporaryDirectory::~TemporaryDirectory() {
    // Step out first, so that the process isn't left in a removed directory.
    fs::current_path(previous);
    std::error_code error;
    // The overload with an error code doesn't throw, which a destructor must not do.
    fs::remove_all(directory, error);
}

void TemporaryDirectory::copyAssets() const {
    for (const fs::directory_entry& entry : fs::directory_iterator(SANDREL_ASSET_DIR)) {
        if (entry.is_regular_file()) {
            fs::copy_file(entry.path(), directory / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
        }
    }
}

std::string TemporaryDirectory::read(const std::string& name) const {
    // A missing file gives an empty string, just like an empty one.
    std::ifstream file(directory / name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void TemporaryDirectory::write(const std::string& name, const std::string& text) const {
    std::ofstream(directory / name) << text;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        result.push_back(line);
    }
    return result;
}

std::vector<std::string> messageTexts(const HeadlessPlatform& platform) {
    std::vector<std::string> texts;
    for (const auto& shown : platform.messages.shown) {
        texts.push_back(shown.text);
    }
    return texts;
}

namespace {

// Lets the script get its size in the initialiser list, before the platform is built from it.
HeadlessScript sized(int width, int height) {
    HeadlessScript script;
    script.width = width;
    script.height = height;
    return script;
}

} // namespace

ShellTest::ShellTest(int width, int height)
    : script(sized(width, height)), platform(script, nullptr),
      program(std::make_unique<Program>(platform)),
      procedure(std::make_unique<MainWindow>(*program)) {}

void ShellTest::createWindow() {
    Window& window = platform.window();
    // Fills in the screen size that create uses below.
    window.desktopRect(program->screenWidth, program->screenHeight);
    ASSERT_TRUE(window.registerClass({WINDOW_CLASS_NAME, procedure.get()}));
    ASSERT_TRUE(window.create(WINDOW_TITLE, 0, 0, program->screenWidth, program->screenHeight));
    program->startDirectory = platform.currentDirectory();
}
