// The program's icon (resource 101 of the window class): a small picture drawn by code, a lit
// doorway in a brick wall, as RGBA rows from the top.
#pragma once

#include "platform/Window.h"

inline constexpr int PROGRAM_ICON_ID = 101;
inline constexpr int PROGRAM_ICON_SIZE = 32;

const WindowIcon& programIcon();
