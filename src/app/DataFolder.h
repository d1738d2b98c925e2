// Where the program finds its own data files (the images, the font, the gunshot, default.spn)
// and writes what it makes (the lightmaps in images/, log.txt). Started in a folder that holds
// its data, it uses that folder, as it always has. Started anywhere else, say the root of its
// source tree, it uses its data folder: the first of the executable's folder and its run/
// subfolder (the build's copy of the assets, where scripts/demo starts it) that holds the data.
// It moves there before it reads a file, so every file keeps its plain name, and the lightmaps
// and the log land in the data folder instead of the folder it was started in.
#pragma once

#include <filesystem>
#include <string>

class Platform;
struct CommandLine;

// A folder holds the program's data when any of its own files is there: a folder missing only
// some is the user's, whose missing files are reported, not looked for elsewhere.
bool holdsProgramData(const std::filesystem::path& folder);

// The data folder among the executable's folder and its run/ subfolder, or an empty path.
std::filesystem::path findDataFolder(const std::string& programFolder);

// When the working directory does not hold the program's data: the paths the command line gives
// are made absolute against it, the program moves to its data folder if it has one, and messages
// about a missing file from then on say where the program looked. Nothing changes otherwise.
void useDataFolder(Platform& platform, CommandLine& commandLine);
