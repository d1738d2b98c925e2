// The program's command line: `--map FILE` plays a level file instead of the built-in level.
#pragma once

#include <optional>
#include <string>
#include <vector>

inline constexpr const char* COMMAND_LINE_USAGE = "usage: sandrel [--map FILE]";

// The arguments after the program's name. False when they are not a valid command line.
bool parseCommandLine(const std::vector<std::string>& arguments,
                      std::optional<std::string>& mapPath);
