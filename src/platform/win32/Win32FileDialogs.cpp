#include "platform/win32/Win32FileDialogs.h"

#include "platform/win32/Win32Dialogs.h"

#include <algorithm>
#include <vector>

// The dialog starts from path, in its folder when it names one and in initialDirectory when it
// does not, and writes the choice back into the same buffer.
bool Win32FileDialogs::openFile(const OpenFileRequest& request, std::string& path) {
    if (request.maxPath < 1) {
        return false;
    }
    std::vector<char> buffer(static_cast<std::size_t>(request.maxPath), '\0');
    std::copy_n(path.begin(), std::min(path.size(), buffer.size() - 1), buffer.begin());
    // The filter pairs, each string ended by a zero, the list by another.
    std::string filter = request.filterName;
    filter += '\0';
    filter += request.filterPattern;
    filter += '\0';

    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = dialogs.activeDialog();
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrInitialDir = request.initialDirectory.c_str();
    dialog.Flags =
        OFN_EXPLORER | OFN_HIDEREADONLY | (request.fileMustExist ? OFN_FILEMUSTEXIST : 0);
    dialog.lpstrDefExt =
        request.defaultExtension.empty() ? nullptr : request.defaultExtension.c_str();
    if (GetOpenFileNameA(&dialog) == 0) {
        return false;
    }
    path = buffer.data();
    return true;
}
