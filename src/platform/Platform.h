// Everything the program asks of the system, behind one object: the window and its context, the
// clock, message boxes, modal dialogs, the open-file dialog, the console, the audio output, the
// working directory and the executable's folder. The desktop backend answers with SDL2, GTK 3 and
// OpenAL Soft's devices, the headless one with OSMesa, a virtual clock, a script and OpenAL Soft's
// loopback device.
#pragma once

#include <string>

class Window;
class Clock;
class MessageBoxes;
class ModalDialogs;
class FileDialogs;
class Console;
class Audio;

class Platform {
public:
    virtual ~Platform() = default;
    virtual Window& window() = 0;
    virtual Clock& clock() = 0;
    virtual MessageBoxes& messageBoxes() = 0;
    virtual ModalDialogs& dialogs() = 0;
    virtual FileDialogs& fileDialogs() = 0;
    virtual Console& console() = 0;
    virtual Audio& audio() = 0;
    // The working directory, or an empty string when it cannot be read.
    virtual std::string currentDirectory() = 0;
    // The folder of the program's executable, where its data folder is looked for; an empty
    // string when the platform has none (the headless runner reads only its working directory).
    virtual std::string programFolder() = 0;
};
