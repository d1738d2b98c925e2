/*
 * Asks for a file with GTK's chooser, using path both as the starting point and as the answer. The
 * folder helpers choose where the chooser opens, and the same file test later decides whether a
 * name gets the default extension and may be accepted. Without a display, on cancel or for a
 * refused name, openFile returns false and leaves path as it was.
 */
#include "platform/gtk/GtkFileDialogs.h"

#include "platform/gtk/GtkSession.h"

#include <gtk/gtk.h>

namespace {

bool isDirectory(const std::string& path) {
    return !path.empty() && g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) != FALSE;
}

bool isFile(const std::string& path) {
    return !path.empty() && g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR) != FALSE;
}

// "/a/b.txt" gives "/a" and "/b.txt" gives "/"; a bare name gives an empty string, which
// isDirectory rejects.
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

} // namespace

bool GtkFileDialogs::openFile(const OpenFileRequest& request, std::string& path) {
    if (!gtkReady()) {
        return false;
    }
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new("Open", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                    GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filterName.c_str());
    gtk_file_filter_add_pattern(filter, request.filterPattern.c_str());
    gtk_file_chooser_add_filter(chooser, filter);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);

    if (isFile(path)) {
        gtk_file_chooser_set_filename(chooser, path.c_str());
    } else if (isDirectory(folderOf(path))) {
        gtk_file_chooser_set_current_folder(chooser, folderOf(path).c_str());
    } else if (isDirectory(request.initialDirectory)) {
        gtk_file_chooser_set_current_folder(chooser, request.initialDirectory.c_str());
    }

    bool chosen = false;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        gchar* name = gtk_file_chooser_get_filename(chooser);
        if (name != nullptr) {
            std::string choice = name;
            g_free(name);
            // A name typed without an extension gets the default one when that file exists.
            const auto slash = choice.rfind('/');
            const auto dot = choice.rfind('.');
            // A dot before the last slash belongs to a folder: "/maps.old/level" counts as having
            // no extension and, with default "map", becomes "/maps.old/level.map".
            if (!request.defaultExtension.empty() && !isFile(choice) &&
                (dot == std::string::npos || (slash != std::string::npos && dot < slash))) {
                choice += "." + request.defaultExtension;
            }
            const bool exists = isFile(choice);
            // The length is in bytes and must stay below maxPath: a limit of 100 admits 99.
            if ((exists || !request.fileMustExist) &&
                static_cast<int>(choice.size()) < request.maxPath) {
                path = choice;
                chosen = true;
            }
        }
    }
    gtk_widget_destroy(dialog);
    gtkFlush();
    return chosen;
}
