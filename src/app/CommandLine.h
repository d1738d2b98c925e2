// The program's command line: `--map FILE` plays a level file instead of the built-in level,
// `--textures DIR` names a folder of its images (again for each further folder), and three options
// answer the dialogs before they ask: `--device N` or `--no-sound` the output-device dialog,
// `--spline FILE` the start dialog.
#pragma once

#include <optional>
#include <string>
#include <vector>

inline constexpr const char* COMMAND_LINE_USAGE =
    "usage: sandrel [--map FILE [--textures DIR]...] [--device N | --no-sound] [--spline FILE]";

struct CommandLine {
    std::optional<std::string> mapPath = std::nullopt;
    // The folders of the level file's images, in the order given: an image is taken from the
    // first that has it.
    std::vector<std::string> textureFolders = {};
    // The entry of the output-device list to take, as a click on it and OK would.
    std::optional<int> deviceEntry = std::nullopt;
    // No output device at all: the program runs silently, without the dialog or a message.
    bool noSound = false;
    // The spline data file, as if typed into the start dialog and confirmed.
    std::optional<std::string> splinePath = std::nullopt;
};

// The arguments after the program's name in any order, each option at most once but --textures.
// False when they are not a valid command line; problem, when given, then says why (the usage line,
// or what is wrong with one option's value).
bool parseCommandLine(const std::vector<std::string>& arguments, CommandLine& commandLine,
                      std::string* problem = nullptr);
