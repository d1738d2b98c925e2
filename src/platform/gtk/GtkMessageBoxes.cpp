#include "platform/gtk/GtkMessageBoxes.h"

#include "platform/gtk/GtkSession.h"

#include <gtk/gtk.h>

#include <cstdio>

namespace {

// The texts were written for a system whose line break is "\r\n".
std::string withoutCarriageReturns(const std::string& text) {
    std::string result;
    for (const char c : text) {
        if (c != '\r') {
            result += c;
        }
    }
    return result;
}

} // namespace

void GtkMessageBoxes::show(const std::string& text, const std::string& caption, MessageIcon icon) {
    if (!gtkReady()) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return;
    }
    GtkWidget* box =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL,
                               icon == MessageIcon::Error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_OTHER,
                               GTK_BUTTONS_OK, "%s", withoutCarriageReturns(text).c_str());
    gtk_window_set_title(GTK_WINDOW(box), caption.c_str());
    gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
    gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    gtkFlush();
}
