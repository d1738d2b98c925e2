// GTK is started the first time a dialog or message box needs it; without a display it cannot
// start, and the callers fall back on standard error.
#pragma once

// True when GTK is up (started now or before).
bool gtkReady();

// Lets GTK finish what closing a window left to do, so it is gone from the screen.
void gtkFlush();
