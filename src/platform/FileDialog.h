// The open-file dialog.
#pragma once

#include <string>

// MAX_PATH: the longest path the program holds, terminator included.
inline constexpr int MAX_PATH_LENGTH = 260;

struct OpenFileRequest {
    // One filter: its name as shown and its pattern, e.g. "Spline Files (*.spn)" and "*.spn".
    std::string filterName;
    std::string filterPattern;
    // Where the dialog starts when the current choice names no folder.
    std::string initialDirectory;
    // Appended (without its dot) to a typed name that has no extension.
    std::string defaultExtension;
    bool fileMustExist = true;
    // Capacity of the caller's path buffer, terminator included: a longer choice fails.
    int maxPath = MAX_PATH_LENGTH;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Asks the user for a file to open, starting from path. True with the chosen file in path;
    // false, with path untouched, when the user cancels or the dialog fails.
    virtual bool openFile(const OpenFileRequest& request, std::string& path) = 0;
};
