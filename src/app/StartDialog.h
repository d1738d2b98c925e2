// Procedure of the "STARTDLG" dialog: offers the start directory's "default.spn", lets the user
// type a path or browse for one, and stores the confirmed path in splinePath. OK with an empty
// field does nothing; Cancel ends the dialog and leaves splinePath as it was.
#pragma once

#include "platform/Dialog.h"

#include <string>

class FileDialogs;

inline constexpr const char* DEFAULT_SPLINE_FILE = "default.spn";
// The edit field takes at most this many characters.
inline constexpr int SPLINE_PATH_LIMIT = 255;

class StartDialog : public DialogProcedure {
public:
    StartDialog(const std::string& startDirectory, std::string& splinePath, FileDialogs& files)
        : startDirectory(startDirectory), splinePath(splinePath), files(files) {}

    bool handle(DialogView& view, unsigned message, unsigned long wParam) override;

private:
    bool confirm(DialogView& view);
    void browse(DialogView& view);

    const std::string& startDirectory;
    std::string& splinePath;
    FileDialogs& files;
};
