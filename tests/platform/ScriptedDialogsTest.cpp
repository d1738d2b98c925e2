/*
 * Checks that ScriptedDialogs plays prepared answers against a dialog procedure as if a user had
 * clicked. PickerProcedure fills the dialog on DIALOG_INIT, then records each command and the
 * state of the controls, and ends the dialog with 40 plus the selected entry. The result of run
 * thus shows which entry was chosen. Answers are stored under the template's name and must be
 * given before run. ScriptedFileDialogs is checked in the same way for file choices.
 */
#include "platform/headless/ScriptedDialogs.h"
#include "platform/headless/HeadlessWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const DialogTemplate PICKER{"PICKER",
                            "Pick",
                            100,
                            50,
                            false,
                            false,
                            {{ControlKind::ListBox, 10, "", 0, 0, 50, 20},
                             {ControlKind::CheckBox, 11, "fast", 0, 30, 20, 10},
                             {ControlKind::Edit, 12, "typed", 0, 40, 40, 10},
                             {ControlKind::DefaultButton, DIALOG_OK, "OK", 60, 30, 20, 10}}};

// Notes every command; fills the list on opening, ends on OK or a double-click.
class PickerProcedure : public DialogProcedure {
public:
    // The low 16 bits of wParam hold the control and the bits above them the notification, so a
    // double-click in the list is (LIST_DOUBLE_CLICKED << 16) | 10. The state is recorded before
    // the dialog may end, so the fields describe the moment of the last command.
    bool handle(DialogView& view, unsigned message, unsigned long wParam) override {
        if (message == DIALOG_INIT) {
            view.addListEntry(10, "first");
            view.addListEntry(10, "second");
            view.selectListEntry(10, 0);
            // Later typing into the field is cut to four characters, which the test of typed text
            // relies on.
            view.limitText(12, 4);
            return true;
        }
        commands.push_back(wParam);
        checked = view.isChecked(11);
        selected = view.selectedListEntry(10);
        text = view.text(12);
        const int control = static_cast<int>(wParam & 0xFFFF);
        const int notification = static_cast<int>(wParam >> 16);
        if (control == DIALOG_OK || (control == 10 && notification == LIST_DOUBLE_CLICKED)) {
            view.endDialog(40 + selected);
        }
        return true;
    }
    std::vector<unsigned long> commands;
    bool checked = false;
    int selected = -1;
    std::string text;
};

class Scripted : public ::testing::Test {
protected:
    HeadlessWindow window{8, 8};
    // Built from window, which therefore has to be declared first.
    ScriptedDialogs dialogs{window};
    PickerProcedure procedure;
};

TEST_F(Scripted, ADialogTheScriptIgnoresIsConfirmedWithOk) {
    // Entry 0 was selected on opening, hence 40 + 0.
    EXPECT_EQ(dialogs.run(PICKER, procedure), 40);
    EXPECT_EQ(procedure.commands, std::vector<unsigned long>{DIALOG_OK});
    ASSERT_EQ(dialogs.runs().size(), 1u);
    EXPECT_EQ(dialogs.runs()[0].lists.at(10), (std::vector<std::string>{"first", "second"}));
}

TEST_F(Scripted, ActionsSendTheCommandsOfClicks) {
    // Typing sends no command, so the five actions lead to three: the check box, the selection
    // change and OK. The last click comes after OK has ended the dialog and is dropped.
    dialogs.answer("PICKER", {{DialogActionKind::Click, 11, 0, {}},
                              {DialogActionKind::Type, 12, 0, "abcdef"},
                              {DialogActionKind::Select, 10, 1, {}},
                              {DialogActionKind::Click, DIALOG_OK, 0, {}},
                              {DialogActionKind::Click, 11, 0, {}}});
    EXPECT_EQ(dialogs.run(PICKER, procedure), 41);
    const unsigned long selectionChanged = (LIST_SELECTION_CHANGED << 16) | 10;
    EXPECT_EQ(procedure.commands, (std::vector<unsigned long>{11, selectionChanged, DIALOG_OK}))
        << "nothing is sent once the dialog has ended";
    // The box is already ticked when the command for its click arrives.
    EXPECT_TRUE(procedure.checked);
    EXPECT_EQ(procedure.text, "abcd") << "typing stops at the field's limit";
}

TEST_F(Scripted, ADoubleClickSelectsThenActivates) {
    dialogs.answer("PICKER", {{DialogActionKind::DoubleClick, 10, 1, {}}});
    // The result 41 shows that the selection had moved to entry 1 before the double-click was
    // delivered.
    EXPECT_EQ(dialogs.run(PICKER, procedure), 41);
    ASSERT_EQ(procedure.commands.size(), 2u);
    EXPECT_EQ(procedure.commands[0] >> 16, static_cast<unsigned long>(LIST_SELECTION_CHANGED));
    EXPECT_EQ(procedure.commands[1] >> 16, static_cast<unsigned long>(LIST_DOUBLE_CLICKED));
}

TEST_F(Scripted, ADialogLeftOpenIsNotConfirmed) {
    // PickerProcedure does not end on DIALOG_CANCEL, so the answers run out with the dialog still
    // open. The automatic OK is only for dialogs without an answer; here run returns 0 and writes
    // a note to stderr.
    dialogs.answer("PICKER", {{DialogActionKind::Cancel, 0, 0, {}}});
    testing::internal::CaptureStderr();
    EXPECT_EQ(dialogs.run(PICKER, procedure), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("left dialog PICKER open"),
              std::string::npos);
    EXPECT_EQ(procedure.commands, std::vector<unsigned long>{DIALOG_CANCEL});
}

TEST_F(Scripted, APendingQuitEndsTheDialogBeforeItOpens) {
    window.postQuitMessage(0);
    EXPECT_EQ(dialogs.run(PICKER, procedure), 0);
    EXPECT_TRUE(procedure.commands.empty());
    // The dialog is not even entered in the list of runs.
    EXPECT_TRUE(dialogs.runs().empty());
}

TEST(ScriptedFiles, AnswersInTurnThenCancels) {
    ScriptedFileDialogs files;
    files.answer("/a.spn");
    files.answer(std::nullopt);
    OpenFileRequest request;
    std::string path = "/start.spn";
    EXPECT_TRUE(files.openFile(request, path));
    EXPECT_EQ(path, "/a.spn");
    EXPECT_FALSE(files.openFile(request, path));
    // No answers are left, which counts as a cancel. Cancelling leaves the path alone, so this
    // call also started from "/a.spn".
    EXPECT_FALSE(files.openFile(request, path));
    EXPECT_EQ(path, "/a.spn");
    EXPECT_EQ(files.startingPaths, (std::vector<std::string>{"/start.spn", "/a.spn", "/a.spn"}));
}

} // namespace
