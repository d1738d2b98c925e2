// The program's command line: `--map FILE` plays a level file instead of the built-in level, and
// `--textures DIR` names a folder of its images.
#pragma once

#include <optional>
#include <string>
#include <vector>

inline constexpr const char* COMMAND_LINE_USAGE = "usage: sandrel [--map FILE [--textures DIR]]";

struct CommandLine {
    std::optional<std::string> mapPath;
    std::optional<std::string> texturesPath;
};

// The arguments after the program's name, each option at most once, in any order. False when
// they are not a valid command line: `--textures` needs a `--map`.
bool parseCommandLine(const std::vector<std::string>& arguments, CommandLine& commandLine);
