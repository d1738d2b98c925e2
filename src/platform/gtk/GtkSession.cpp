/*
 * Starts GTK once per process, remembers the outcome, and drains its pending events.
 */
#include "platform/gtk/GtkSession.h"

#include <gtk/gtk.h>

bool gtkReady() {
    static const bool ready = gtk_init_check(nullptr, nullptr) != FALSE;
    return ready;
}

void gtkFlush() {
    while (gtk_events_pending() != FALSE) {
        gtk_main_iteration_do(FALSE);
    }
}
