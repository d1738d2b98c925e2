/*
 * Runs modal dialogs and passes their messages to the program's dialog procedure. run keeps a
 * session on its own stack and hands its address to DialogBoxParamA; receive stores that address
 * in the dialog and, for each later message, wraps the dialog handle in a temporary view. The
 * session stays valid because DialogBoxParamA returns only once the dialog has ended.
 */
#include "platform/win32/Win32Dialogs.h"

#include "platform/win32/Win32Window.h"

#include <string>

namespace {

class Win32DialogView : public DialogView {
public:
    explicit Win32DialogView(HWND dialog) : dialog(dialog) {}

    void setText(int controlId, const std::string& text) override {
        SetDlgItemTextA(dialog, controlId, text.c_str());
    }

    std::string text(int controlId) const override {
        const HWND control = GetDlgItem(dialog, controlId);
        if (control == nullptr) {
            return {};
        }
        // One extra character holds the terminator GetWindowTextA writes: for "abc" the buffer is
        // 4, copied is 3, and the resize drops the zero.
        std::string text(static_cast<std::size_t>(GetWindowTextLengthA(control)) + 1, '\0');
        const int copied = GetWindowTextA(control, text.data(), static_cast<int>(text.size()));
        text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
        return text;
    }

    void limitText(int controlId, int maxCharacters) override {
        SendDlgItemMessageA(dialog, controlId, EM_LIMITTEXT, static_cast<WPARAM>(maxCharacters), 0);
    }

    void addListEntry(int controlId, const std::string& text) override {
        SendDlgItemMessageA(dialog, controlId, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(text.c_str()));
    }

    void selectListEntry(int controlId, int index) override {
        SendDlgItemMessageA(dialog, controlId, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }

    int selectedListEntry(int controlId) const override {
        const LRESULT selected = SendDlgItemMessageA(dialog, controlId, LB_GETCURSEL, 0, 0);
        // LB_ERR means no entry is selected.
        return selected == LB_ERR ? -1 : static_cast<int>(selected);
    }

    bool isChecked(int controlId) const override {
        return IsDlgButtonChecked(dialog, controlId) == BST_CHECKED;
    }

    void endDialog(int result) override { EndDialog(dialog, result); }

private:
    HWND dialog;
};

// What the dialog procedure of one running dialog works with; it arrives with WM_INITDIALOG.
struct DialogSession {
    DialogProcedure& procedure;
    // Refers to the member of Win32Dialogs, so that receive, a free function, can record the open
    // dialog.
    HWND& active;
};

// The messages before WM_INITDIALOG (the font, the frame) are the dialog manager's alone.
INT_PTR CALLBACK receive(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Stored before the read below, so that WM_INITDIALOG itself already finds its session.
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    }
    auto* session = reinterpret_cast<DialogSession*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (session == nullptr) {
        return FALSE;
    }
    Win32DialogView view(dialog);
    switch (message) {
    case WM_INITDIALOG:
        session->active = dialog;
        // TRUE lets the system set the initial focus; FALSE leaves it where the procedure put it.
        return session->procedure.handle(view, DIALOG_INIT, 0) ? TRUE : FALSE;
    case WM_COMMAND:
        // wParam goes on whole: the control's id in the low word, the notification code in the
        // high word.
        return session->procedure.handle(view, DIALOG_COMMAND, static_cast<unsigned long>(wParam))
                   ? TRUE
                   : FALSE;
    default:
        return FALSE;
    }
}

} // namespace

// With the quit message waiting, a modal loop would meet it at once and end as soon as it had
// shown itself: such a dialog is not shown at all.
int Win32Dialogs::run(const DialogTemplate& dialog, DialogProcedure& procedure) {
    if (owner.quitPosted()) {
        return 0;
    }
    // A dialog opened from another one overwrites active, so the outer handle is put back
    // afterwards, or null for the outermost.
    const HWND outer = active;
    DialogSession session{procedure, active};
    const INT_PTR result = DialogBoxParamA(instance, dialog.name.c_str(), owner.handle(), &receive,
                                           reinterpret_cast<LPARAM>(&session));
    active = outer;
    // DialogBoxParamA returns -1 on failure; that, like any negative result, becomes 0.
    return result < 0 ? 0 : static_cast<int>(result);
}
