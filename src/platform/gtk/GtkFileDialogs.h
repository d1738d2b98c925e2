// The open-file dialog on GTK 3: one filter, existing files only, starting in the folder of the
// current choice or, when that names none, in the request's initial directory.
#pragma once

#include "platform/FileDialog.h"

class GtkFileDialogs : public FileDialogs {
public:
    bool openFile(const OpenFileRequest& request, std::string& path) override;
};
