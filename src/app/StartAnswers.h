// What the command line settles before the dialogs would: the files it names must open, and
// `--device N` takes an entry of the output-device list without showing the dialog.
#pragma once

struct CommandLine;
struct Program;
class DialogProcedure;

// The level file and the spline file the command line names open for reading; otherwise one
// message box says which does not and why, and the program is to end with code 1.
bool commandLineFilesOpen(Program& program, const CommandLine& commandLine);

// The device dialog's procedure run without a window: its list is made as the dialog would make
// it, entry `entry` is clicked and OK pressed. False, after a message box, when the list has no
// such entry.
bool answerDeviceDialog(Program& program, DialogProcedure& deviceDialog, int entry);
