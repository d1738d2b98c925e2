#include "app/StartDialog.h"

#include "platform/FileDialog.h"
#include "resources/StartDialog.h"

#include <filesystem>

bool StartDialog::handle(DialogView& view, unsigned message, unsigned long wParam) {
    if (message == DIALOG_INIT) {
        view.limitText(SPLINE_PATH_EDIT, SPLINE_PATH_LIMIT);
        // Joined as text, with the system's separator: a drive root that already ends in one
        // gets a second, which Windows accepts.
        splinePath = startDirectory +
                     static_cast<char>(std::filesystem::path::preferred_separator) +
                     DEFAULT_SPLINE_FILE;
        view.setText(SPLINE_PATH_EDIT, splinePath);
        return true;
    }
    if (message != DIALOG_COMMAND) {
        return false;
    }
    switch (static_cast<int>(wParam & 0xFFFF)) {
    case DIALOG_OK:
        return confirm(view);
    case DIALOG_CANCEL:
        view.endDialog(DIALOG_CANCEL);
        return true;
    case BROWSE_BUTTON:
        browse(view);
        return true;
    default:
        return false;
    }
}

namespace {

// The field's text cut to at most SPLINE_PATH_LIMIT bytes. A field that counts its limit in
// characters (GTK's) may hold more bytes than that in UTF-8; the cut then goes back to the
// start of the character it would split. Text within the limit, the only kind a field that
// counts bytes (Windows') holds, is never looked into.
std::string cutToLimit(std::string text) {
    std::size_t end = SPLINE_PATH_LIMIT;
    if (text.size() <= end) {
        return text;
    }
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    text.resize(end);
    return text;
}

} // namespace

bool StartDialog::confirm(DialogView& view) {
    const std::string typed = cutToLimit(view.text(SPLINE_PATH_EDIT));
    if (typed.empty()) {
        return false;
    }
    splinePath = typed;
    view.endDialog(DIALOG_OK);
    return true;
}

// The file dialog starts from the last confirmed or browsed path, not from what is typed.
void StartDialog::browse(DialogView& view) {
    std::string buffer = splinePath;
    OpenFileRequest request;
    request.filterName = "Spline Files (*.spn)";
    request.filterPattern = "*.spn";
    request.initialDirectory = startDirectory;
    request.defaultExtension = "spn";
    request.fileMustExist = true;
    request.maxPath = MAX_PATH_LENGTH;
    if (files.openFile(request, buffer)) {
        view.setText(SPLINE_PATH_EDIT, buffer);
    }
    splinePath = buffer;
}
