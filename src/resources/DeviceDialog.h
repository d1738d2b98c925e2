// The "DEVICE" dialog: the list of output devices, "low quality" and OK. No system menu, so
// neither Escape nor a close box ends it.
#pragma once

#include "platform/Dialog.h"

inline constexpr int DEVICE_LIST = 2001;
inline constexpr int LOW_QUALITY_BOX = 2002;

const DialogTemplate& deviceDialogTemplate();
