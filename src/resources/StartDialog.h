// The "STARTDLG" dialog: asks for the spline data file before the world is built. Centred and
// kept above every other window; Escape and the close box cancel it.
#pragma once

#include "platform/Dialog.h"

inline constexpr int SPLINE_PATH_EDIT = 102;
inline constexpr int BROWSE_BUTTON = 103;

const DialogTemplate& startDialogTemplate();
