// The platform of the real program: SDL2 for the window, its OpenGL context, input and the clock;
// GTK 3 for the dialogs, the open-file dialog and the message boxes; the terminal for the console;
// OpenAL Soft's output devices for the sound.
#pragma once

#include "platform/Platform.h"

#include <memory>

std::unique_ptr<Platform> createDesktopPlatform();
