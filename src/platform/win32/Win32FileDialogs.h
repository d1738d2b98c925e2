// The open-file dialog on Win32: GetOpenFileNameA, owned by the dialog that asks.
#pragma once

#include "platform/FileDialog.h"
#include "platform/win32/WindowsApi.h"

class Win32Dialogs;

class Win32FileDialogs : public FileDialogs {
public:
    explicit Win32FileDialogs(const Win32Dialogs& dialogs) : dialogs(dialogs) {}

    bool openFile(const OpenFileRequest& request, std::string& path) override;

private:
    const Win32Dialogs& dialogs;
};
