/*
 * Plays modal dialogs without a user. ScriptedDialogs::run builds a view from the template, lets
 * the dialog's procedure fill it, then replays the scripted actions on the same view and sends the
 * matching commands. Procedure and script meet only in the view's maps, which are keyed by control
 * id. The procedure finishes a dialog through endDialog, and the replay stops as soon as that has
 * happened. Open-file questions take a separate path: a queue that gives up one answer per
 * question.
 */
#include "platform/headless/ScriptedDialogs.h"

#include "platform/Window.h"

#include <cstdio>

ScriptedDialogView::ScriptedDialogView(const DialogTemplate& dialog) {
    // Id 0 gets no entry, because controls sharing it would overwrite one another in the map.
    for (const DialogControl& control : dialog.controls) {
        if (control.id != 0) {
            texts[control.id] = control.text;
        }
    }
}

void ScriptedDialogView::setText(int controlId, const std::string& text) {
    texts[controlId] = text;
}

std::string ScriptedDialogView::text(int controlId) const {
    const auto found = texts.find(controlId);
    return found == texts.end() ? std::string() : found->second;
}

// Only records the limit. It is applied later by type, so text set through setText is not cut.
void ScriptedDialogView::limitText(int controlId, int maxCharacters) {
    limits[controlId] = maxCharacters;
}

void ScriptedDialogView::addListEntry(int controlId, const std::string& text) {
    lists[controlId].push_back(text);
}

// The entries must be added before one is selected: with three in the list, 0 to 2 are kept and 3
// is stored as -1, which also stands for no selection.
void ScriptedDialogView::selectListEntry(int controlId, int index) {
    const auto list = lists.find(controlId);
    const int size = list == lists.end() ? 0 : static_cast<int>(list->second.size());
    selections[controlId] = index >= 0 && index < size ? index : -1;
}

int ScriptedDialogView::selectedListEntry(int controlId) const {
    const auto found = selections.find(controlId);
    return found == selections.end() ? -1 : found->second;
}

bool ScriptedDialogView::isChecked(int controlId) const {
    const auto found = checks.find(controlId);
    return found != checks.end() && found->second;
}

// The first result stands; a later call changes nothing.
void ScriptedDialogView::endDialog(int result) {
    if (!hasEnded) {
        hasEnded = true;
        endResult = result;
    }
}

// The limit counts bytes: with a limit of 3, "abcde" is stored as "abc". A field without a limit
// takes the whole text.
void ScriptedDialogView::type(int controlId, const std::string& text) {
    const auto limit = limits.find(controlId);
    if (limit != limits.end() && static_cast<int>(text.size()) > limit->second) {
        texts[controlId] = text.substr(0, static_cast<std::size_t>(limit->second));
        return;
    }
    texts[controlId] = text;
}

void ScriptedDialogView::toggleCheck(int controlId) {
    checks[controlId] = !isChecked(controlId);
}

std::vector<std::string> ScriptedDialogView::listEntries(int controlId) const {
    const auto found = lists.find(controlId);
    return found == lists.end() ? std::vector<std::string>() : found->second;
}

// Appends, so several calls for one dialog build up a single list. run does not use the list up:
// the same actions are replayed each time that dialog opens.
void ScriptedDialogs::answer(const std::string& dialogName, std::vector<DialogAction> actions) {
    std::vector<DialogAction>& list = answers[dialogName];
    list.insert(list.end(), actions.begin(), actions.end());
}

namespace {

bool isCheckBox(const DialogTemplate& dialog, int controlId) {
    for (const DialogControl& control : dialog.controls) {
        if (control.id == controlId) {
            return control.kind == ControlKind::CheckBox;
        }
    }
    return false;
}

// Packs the two numbers as Win32's WM_COMMAND does, the notification in the high word and the
// control id in the low 16 bits: control 5 with notification 2 gives 0x20005.
unsigned long command(int controlId, int notification = 0) {
    return (static_cast<unsigned long>(notification) << 16) |
           (static_cast<unsigned long>(controlId) & 0xFFFFu);
}

} // namespace

int ScriptedDialogs::run(const DialogTemplate& dialog, DialogProcedure& procedure) {
    // Returns before the view is made, so the procedure gets no DIALOG_INIT and the history no
    // entry.
    if (window.quitPosted()) {
        return 0;
    }
    ScriptedDialogView view(dialog);
    procedure.handle(view, DIALOG_INIT, 0);

    const auto scripted = answers.find(dialog.name);
    // A copy, so the loop's list stays put even if answer is called while the procedure runs.
    const std::vector<DialogAction> actions =
        scripted != answers.end()
            ? scripted->second
            : std::vector<DialogAction>{{DialogActionKind::Click, DIALOG_OK, 0, {}}};
    for (const DialogAction& action : actions) {
        if (view.ended()) {
            break;
        }
        switch (action.kind) {
        case DialogActionKind::Type:
            view.type(action.control, action.text);
            break;
        case DialogActionKind::Click:
            // The box flips before the command goes out, so a procedure that asks isChecked in its
            // handler sees the new state.
            if (isCheckBox(dialog, action.control)) {
                view.toggleCheck(action.control);
            }
            procedure.handle(view, DIALOG_COMMAND, command(action.control));
            break;
        case DialogActionKind::Select:
            view.selectListEntry(action.control, action.index);
            procedure.handle(view, DIALOG_COMMAND, command(action.control, LIST_SELECTION_CHANGED));
            break;
        case DialogActionKind::DoubleClick:
            view.selectListEntry(action.control, action.index);
            procedure.handle(view, DIALOG_COMMAND, command(action.control, LIST_SELECTION_CHANGED));
            // The selection message may already have ended the dialog; the activation is then not
            // sent.
            if (!view.ended()) {
                procedure.handle(view, DIALOG_COMMAND,
                                 command(action.control, LIST_DOUBLE_CLICKED));
            }
            break;
        case DialogActionKind::Cancel:
            procedure.handle(view, DIALOG_COMMAND, command(DIALOG_CANCEL));
            break;
        }
    }

    // The lists are read after the actions, so entries the procedure added along the way are
    // recorded too.
    Run run{dialog.name, view.ended() ? view.result() : 0, {}};
    for (const DialogControl& control : dialog.controls) {
        if (control.kind == ControlKind::ListBox) {
            run.lists[control.id] = view.listEntries(control.id);
        }
    }
    if (!view.ended()) {
        std::fprintf(stderr, "headless: the script left dialog %s open; it is not confirmed\n",
                     dialog.name.c_str());
    }
    history.push_back(run);
    return run.result;
}

bool ScriptedFileDialogs::openFile(const OpenFileRequest& request, std::string& path) {
    requests.push_back(request);
    startingPaths.push_back(path);
    if (answers.empty()) {
        return false;
    }
    // The answer leaves the queue whatever comes of it, so a cancel or an overlong path is not met
    // again. With maxPath 260, 259 bytes pass and 260 fail, which leaves room for a terminating
    // zero.
    const std::optional<std::string> next = answers.front();
    answers.pop_front();
    // A choice that does not fit the caller's buffer fails the dialog.
    if (!next || static_cast<int>(next->size()) >= request.maxPath) {
        return false;
    }
    path = *next;
    return true;
}
