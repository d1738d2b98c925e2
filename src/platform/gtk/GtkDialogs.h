// Modal dialogs on GTK 3, built from a DialogTemplate: every control at its place, scaled from
// dialog units, captions with their mnemonics ("&Ok" underlines O and answers Alt+O), the default
// button answering Enter. The window is centred and kept above; the procedure hears of every
// click, and Escape or the close box send it DIALOG_CANCEL, which it may ignore. Only the
// procedure ends the dialog.
#pragma once

#include "platform/Dialog.h"

class Window;

class GtkDialogs : public ModalDialogs {
public:
    // A dialog run while the quit message is pending ends at once, as a modal loop does.
    explicit GtkDialogs(const Window& window) : window(window) {}

    int run(const DialogTemplate& dialog, DialogProcedure& procedure) override;

private:
    const Window& window;
};

// Pixels per dialog unit, across and down: a little roomier than the classic 8-point font so
// that GTK's texts and fields fit the places the templates give them.
inline constexpr double DIALOG_UNIT_X = 2.0;
inline constexpr double DIALOG_UNIT_Y = 2.25;

// "&Ok" as a GTK mnemonic label ("_Ok"): '&' marks the mnemonic, "&&" is a plain '&', and a
// plain '_' is doubled.
std::string gtkMnemonic(const std::string& caption);
