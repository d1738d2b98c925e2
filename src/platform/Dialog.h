// Modal dialogs, the Win32 way: a template lists the controls, a dialog procedure (a plain class
// of the engine) reacts to messages, and the backend's view shows the controls and forwards the
// user's actions as messages. Tests drive a procedure through a fake view without any toolkit.
#pragma once

#include <string>
#include <vector>

// Messages a dialog procedure receives (the values Win32 uses).
inline constexpr unsigned DIALOG_INIT = 0x0110;
inline constexpr unsigned DIALOG_COMMAND = 0x0111;

// Results a dialog ends with.
inline constexpr int DIALOG_OK = 1;
inline constexpr int DIALOG_CANCEL = 2;

// Notifications a list box sends with DIALOG_COMMAND (high word of the command's wParam).
inline constexpr int LIST_SELECTION_CHANGED = 1;
inline constexpr int LIST_DOUBLE_CLICKED = 2;

enum class ControlKind {
    CenteredText,
    LeftText,
    Edit,
    DefaultButton,
    Button,
    ListBox,
    CheckBox,
};

// One control of a template; positions and sizes in dialog units.
struct DialogControl {
    ControlKind kind;
    // 0 for static texts; DIALOG_OK and DIALOG_CANCEL for those buttons.
    int id;
    std::string text;
    int x, y, width, height;
};

struct DialogTemplate {
    std::string name;
    std::string caption;
    int width, height;
    // Has a system menu (close box): Escape and the close box send DIALOG_CANCEL.
    bool systemMenu;
    // Kept above other windows.
    bool topmost;
    std::vector<DialogControl> controls;
};

// What a dialog procedure may do to its dialog while handling a message.
class DialogView {
public:
    virtual ~DialogView() = default;
    virtual void setText(int controlId, const std::string& text) = 0;
    virtual std::string text(int controlId) const = 0;
    virtual void limitText(int controlId, int maxCharacters) = 0;
    virtual void addListEntry(int controlId, const std::string& text) = 0;
    virtual void selectListEntry(int controlId, int index) = 0;
    // −1 when nothing is selected.
    virtual int selectedListEntry(int controlId) const = 0;
    virtual bool isChecked(int controlId) const = 0;
    virtual void endDialog(int result) = 0;
};

class DialogProcedure {
public:
    virtual ~DialogProcedure() = default;
    // DIALOG_INIT once when the dialog opens; DIALOG_COMMAND with the control id in the low word
    // of wParam and a notification in the high word. Returns whether the message was handled.
    virtual bool handle(DialogView& view, unsigned message, unsigned long wParam) = 0;
};

// Runs modal dialogs: shows the template's controls, sends the procedure DIALOG_INIT and then a
// DIALOG_COMMAND for every user action, until the procedure calls endDialog.
class ModalDialogs {
public:
    virtual ~ModalDialogs() = default;
    // The result the procedure ended the dialog with; 0 when the dialog could not be shown or a
    // quit is pending (a modal loop ends when it meets the quit message).
    virtual int run(const DialogTemplate& dialog, DialogProcedure& procedure) = 0;
};
