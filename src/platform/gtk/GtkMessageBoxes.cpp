/*
 * Builds a small dialog from a row with an optional icon and the text, then blocks in GTK's own
 * loop until the user answers. The box is destroyed and the remaining events are handled before
 * show returns, so it does not linger on the screen. No answer is passed back: OK, Escape and the
 * close box count alike.
 */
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
    GtkWidget* box = gtk_dialog_new_with_buttons(caption.c_str(), nullptr, GTK_DIALOG_MODAL, "_OK",
                                                 GTK_RESPONSE_OK, nullptr);
    gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
    gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(GTK_WINDOW(box), FALSE);
    // Lets Enter answer the box.
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(row), 12);
    if (icon == MessageIcon::Error) {
        gtk_box_pack_start(GTK_BOX(row),
                           gtk_image_new_from_icon_name("dialog-error", GTK_ICON_SIZE_DIALOG),
                           FALSE, FALSE, 0);
    }
    // A plain label takes the text literally, so '&', '_' and '<' appear as written.
    GtkWidget* label = gtk_label_new(withoutCarriageReturns(text).c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(box))), row, TRUE, TRUE, 0);
    gtk_widget_show_all(box);

    gtk_dialog_run(GTK_DIALOG(box));
    // gtk_dialog_run only waits; the box remains until it is destroyed here.
    gtk_widget_destroy(box);
    gtkFlush();
}
