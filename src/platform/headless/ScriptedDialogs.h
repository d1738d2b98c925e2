// Dialogs answered by a script: each modal dialog gets DIALOG_INIT and then the scripted actions
// for its template's name, in order, as the commands a user's clicks would send. A dialog the
// script says nothing about is confirmed with OK; one still open after its actions is given up
// and counts as not confirmed (the run must never wait for a user).
#pragma once

#include "platform/Dialog.h"
#include "platform/FileDialog.h"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

class Window;

enum class DialogActionKind {
    // Replaces the text of an edit field, as typing would (the field's limit applies).
    Type,
    // Clicks a button; a check box changes its state first.
    Click,
    // Selects the list entry with that index.
    Select,
    // Double-clicks the list entry with that index: it is selected, then activated.
    DoubleClick,
    // Escape.
    Cancel,
};

struct DialogAction {
    DialogActionKind kind = DialogActionKind::Click;
    int control = 0;
    int index = 0;
    std::string text;
};

// A dialog's controls as plain values: what the procedure writes and what the actions change.
class ScriptedDialogView : public DialogView {
public:
    explicit ScriptedDialogView(const DialogTemplate& dialog);

    void setText(int controlId, const std::string& text) override;
    std::string text(int controlId) const override;
    void limitText(int controlId, int maxCharacters) override;
    void addListEntry(int controlId, const std::string& text) override;
    void selectListEntry(int controlId, int index) override;
    int selectedListEntry(int controlId) const override;
    bool isChecked(int controlId) const override;
    void endDialog(int result) override;

    // The user's side.
    void type(int controlId, const std::string& text);
    void toggleCheck(int controlId);
    std::vector<std::string> listEntries(int controlId) const;
    bool ended() const { return hasEnded; }
    int result() const { return endResult; }

private:
    std::map<int, std::string> texts;
    std::map<int, int> limits;
    std::map<int, std::vector<std::string>> lists;
    std::map<int, int> selections;
    std::map<int, bool> checks;
    bool hasEnded = false;
    int endResult = 0;
};

class ScriptedDialogs : public ModalDialogs {
public:
    // A dialog run while the quit message is pending ends at once, as a modal loop does.
    explicit ScriptedDialogs(const Window& window) : window(window) {}

    void answer(const std::string& dialogName, std::vector<DialogAction> actions);
    int run(const DialogTemplate& dialog, DialogProcedure& procedure) override;

    struct Run {
        std::string name;
        int result;
        // The list entries the dialog showed, by control id.
        std::map<int, std::vector<std::string>> lists;
    };
    const std::vector<Run>& runs() const { return history; }

private:
    const Window& window;
    std::map<std::string, std::vector<DialogAction>> answers;
    std::vector<Run> history;
};

// The open-file dialog answered from a queue: each question takes the next answer, a path or a
// cancel (no value); with the queue empty the dialog is cancelled.
class ScriptedFileDialogs : public FileDialogs {
public:
    void answer(std::optional<std::string> path) { answers.push_back(std::move(path)); }
    bool openFile(const OpenFileRequest& request, std::string& path) override;

    // What the program asked, for tests.
    std::vector<OpenFileRequest> requests;
    std::vector<std::string> startingPaths;

private:
    std::deque<std::optional<std::string>> answers;
};
