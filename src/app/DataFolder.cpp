#include "app/DataFolder.h"

#include "app/CommandLine.h"
#include "app/StartDialog.h"
#include "files/LookedFor.h"
#include "platform/Platform.h"

#include <optional>
#include <system_error>

namespace {

// Files every run of the built-in level reads.
constexpr const char* PROGRAM_DATA_FILES[] = {"floor.tga", "roman.glf", "gunshot.wav",
                                              DEFAULT_SPLINE_FILE};
// The build tree's data folder below the folder of the executable.
constexpr const char* RUN_FOLDER = "run";

void makeAbsolute(std::string& path, const std::filesystem::path& base) {
    if (!path.empty()) {
        path = (base / path).lexically_normal().string();
    }
}

// cppcheck-suppress constParameter ; the path it holds is rewritten through it
void makeAbsolute(std::optional<std::string>& path, const std::filesystem::path& base) {
    if (path) {
        makeAbsolute(*path, base);
    }
}

} // namespace

bool holdsProgramData(const std::filesystem::path& folder) {
    for (const char* name : PROGRAM_DATA_FILES) {
        std::error_code unreadable;
        if (std::filesystem::is_regular_file(folder / name, unreadable)) {
            return true;
        }
    }
    return false;
}

std::filesystem::path findDataFolder(const std::string& programFolder) {
    if (programFolder.empty()) {
        return {};
    }
    for (const std::filesystem::path& folder :
         {std::filesystem::path(programFolder),
          std::filesystem::path(programFolder) / RUN_FOLDER}) {
        if (holdsProgramData(folder)) {
            return folder;
        }
    }
    return {};
}

void useDataFolder(Platform& platform, CommandLine& commandLine) {
    const std::filesystem::path start = platform.currentDirectory();
    const bool startedAtHome = start.empty() || holdsProgramData(start);
    namingMissingFiles() = !startedAtHome;
    if (startedAtHome) {
        return;
    }
    const std::filesystem::path folder = findDataFolder(platform.programFolder());
    if (folder.empty()) {
        return;
    }
    makeAbsolute(commandLine.mapPath, start);
    for (std::string& textureFolder : commandLine.textureFolders) {
        makeAbsolute(textureFolder, start);
    }
    makeAbsolute(commandLine.splinePath, start);
    // A move that fails leaves the program where it was started, with its paths still right.
    std::error_code unchanged;
    std::filesystem::current_path(folder, unchanged);
}
