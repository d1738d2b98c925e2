/*
 * Tests the start dialog by sending it messages directly, with a scripted view in place of the
 * window and a queue of answers in place of the file dialog. StartDialog works on the caller's
 * strings: it reads startDirectory when it opens and writes its result to splinePath. A test
 * therefore calls open() first, then types or clicks, and looks at splinePath and at whether the
 * view has ended. The last test sends the same kind of input through the modal run.
 */
#include "app/StartDialog.h"
#include "platform/headless/HeadlessWindow.h"
#include "platform/headless/ScriptedDialogs.h"
#include "resources/StartDialog.h"

#include <gtest/gtest.h>

namespace {

std::string repeated(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

unsigned long commandFor(int control) {
    // A command message carries the control's id in its low word; the high word stays 0, which
    // stands for a click.
    return static_cast<unsigned long>(control);
}

class StartDialogLogic : public ::testing::Test {
protected:
    StartDialogLogic() : view(startDialogTemplate()), dialog(startDirectory, splinePath, files) {}

    void open() { EXPECT_TRUE(dialog.handle(view, DIALOG_INIT, 0)); }
    bool click(int control) { return dialog.handle(view, DIALOG_COMMAND, commandFor(control)); }

    std::string startDirectory = "/home/demo/sandrel";
    // A leftover value that opening the dialog has to replace.
    std::string splinePath = "left from before";
    ScriptedFileDialogs files;
    ScriptedDialogView view;
    // Declared last because it is built from the members above and goes on using them.
    StartDialog dialog;
};

TEST_F(StartDialogLogic, OpensWithTheDefaultFileOfTheStartDirectory) {
    open();
    EXPECT_EQ(splinePath, "/home/demo/sandrel/default.spn");
    EXPECT_EQ(view.text(SPLINE_PATH_EDIT), splinePath);
    EXPECT_FALSE(view.ended());
}

TEST_F(StartDialogLogic, OkAtOnceConfirmsTheDefault) {
    open();
    EXPECT_TRUE(click(DIALOG_OK));
    EXPECT_TRUE(view.ended());
    EXPECT_EQ(view.result(), DIALOG_OK);
    EXPECT_EQ(splinePath, "/home/demo/sandrel/default.spn");
}

TEST_F(StartDialogLogic, AtTheRootTheSeparatorIsDoubled) {
    // Changed after the dialog was built, yet it takes effect, since the dialog refers to this
    // string. The directory "/", the separator and the file name make "//default.spn".
    startDirectory = std::string("/");
    open();
    EXPECT_EQ(splinePath, "//default.spn");
}

TEST_F(StartDialogLogic, OkWithAnEmptyFieldDoesNothing) {
    open();
    view.type(SPLINE_PATH_EDIT, "");
    // False tells the caller that the command was not handled, and the dialog stays open.
    EXPECT_FALSE(click(DIALOG_OK));
    EXPECT_FALSE(view.ended());
    EXPECT_EQ(splinePath, "/home/demo/sandrel/default.spn");
}

TEST_F(StartDialogLogic, TheFieldTakesAtMost255Characters) {
    open();
    // Typing obeys the field's limit, while setText further down goes round it, so there the cut
    // has to happen on Ok.
    view.type(SPLINE_PATH_EDIT, std::string(300, 'x'));
    EXPECT_EQ(view.text(SPLINE_PATH_EDIT).size(), 255u);
    // Text put into the field by other means is cut when it is read.
    view.setText(SPLINE_PATH_EDIT, std::string(300, 'y'));
    click(DIALOG_OK);
    EXPECT_EQ(splinePath, std::string(255, 'y'));
}

// A field that counts characters may hold more than 255 bytes of UTF-8: the cut never splits one.
TEST_F(StartDialogLogic, TheCutKeepsWholeCharacters) {
    struct Case {
        const char* name;
        std::string text;
        std::string confirmed;
    };
    // With 254 bytes in front, a two-byte character takes bytes 255 and 256. A cut at 255 would
    // keep half of it, so the whole character goes and 254 bytes remain. With 253 in front it ends
    // exactly at 255 and stays. For 255 such characters, 127 fit, as 127 * 2 = 254.
    const std::string a254(254, 'a');
    const Case cases[] = {
        {"two-byte character across the cut", a254 + "\xC3\xA9z", a254},
        {"three-byte character across the cut", a254 + "\xE2\x82\xACz", a254},
        {"four-byte character across the cut", std::string(253, 'a') + "\xF0\x9F\x99\x82z",
         std::string(253, 'a')},
        {"two-byte character ending at the cut", std::string(253, 'a') + "\xC3\xA9z",
         std::string(253, 'a') + "\xC3\xA9"},
        {"255 characters of two bytes", repeated("\xC3\xA9", 255), repeated("\xC3\xA9", 127)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening again puts the default path back, so a case can't pass on the result of the one
        // before.
        open();
        view.setText(SPLINE_PATH_EDIT, c.text);
        click(DIALOG_OK);
        EXPECT_EQ(splinePath, c.confirmed);
    }
}

TEST_F(StartDialogLogic, CancelLeavesThePathAsItWas) {
    open();
    view.type(SPLINE_PATH_EDIT, "/tmp/typed.spn");
    EXPECT_TRUE(click(DIALOG_CANCEL));
    EXPECT_EQ(view.result(), DIALOG_CANCEL);
    // Cancel keeps the default that opening the dialog stored, not the value from before it.
    EXPECT_EQ(splinePath, "/home/demo/sandrel/default.spn");
}

TEST_F(StartDialogLogic, BrowseStartsFromThePreviousPathAndReplacesTheTypedText) {
    open();
    view.type(SPLINE_PATH_EDIT, "/tmp/typed.spn");
    files.answer("/data/tour.spn");
    EXPECT_TRUE(click(BROWSE_BUTTON));
    ASSERT_EQ(files.startingPaths.size(), 1u);
    // The starting point is the stored path; typed text doesn't count until Ok.
    EXPECT_EQ(files.startingPaths[0], "/home/demo/sandrel/default.spn");
    const OpenFileRequest& request = files.requests[0];
    EXPECT_EQ(request.filterName, "Spline Files (*.spn)");
    EXPECT_EQ(request.filterPattern, "*.spn");
    EXPECT_EQ(request.initialDirectory, startDirectory);
    EXPECT_EQ(request.defaultExtension, "spn");
    EXPECT_TRUE(request.fileMustExist);
    EXPECT_EQ(view.text(SPLINE_PATH_EDIT), "/data/tour.spn");
    // A chosen file is stored at once, without waiting for Ok.
    EXPECT_EQ(splinePath, "/data/tour.spn");
    EXPECT_FALSE(view.ended());
}

TEST_F(StartDialogLogic, ACancelledBrowseKeepsTheTypedTextAndThePath) {
    open();
    view.type(SPLINE_PATH_EDIT, "/tmp/typed.spn");
    files.answer(std::nullopt);
    EXPECT_TRUE(click(BROWSE_BUTTON));
    EXPECT_EQ(view.text(SPLINE_PATH_EDIT), "/tmp/typed.spn");
    EXPECT_EQ(splinePath, "/home/demo/sandrel/default.spn");
    // A path too long for the program's buffer fails the dialog the same way.
    files.answer("/" + std::string(300, 'z'));
    click(BROWSE_BUTTON);
    EXPECT_EQ(splinePath, "/home/demo/sandrel/default.spn");
}

TEST_F(StartDialogLogic, OtherMessagesAndControlsAreNotHandled) {
    open();
    EXPECT_FALSE(click(SPLINE_PATH_EDIT));
    EXPECT_FALSE(dialog.handle(view, 0x0200, 0));
    EXPECT_FALSE(view.ended());
}

TEST(StartDialogTemplate, HoldsTheControlsOfTheDialog) {
    const DialogTemplate& dialog = startDialogTemplate();
    EXPECT_EQ(dialog.name, "STARTDLG");
    EXPECT_EQ(dialog.caption, "Particles Demo");
    EXPECT_EQ(dialog.width, 180);
    EXPECT_EQ(dialog.height, 120);
    EXPECT_TRUE(dialog.systemMenu);
    EXPECT_TRUE(dialog.topmost);
    // An ASSERT, because the indices below go up to 6.
    ASSERT_EQ(dialog.controls.size(), 7u);
    const DialogControl& browse = dialog.controls[4];
    // Enter presses the default button, which is Browse here and not Ok.
    EXPECT_EQ(browse.kind, ControlKind::DefaultButton);
    EXPECT_EQ(browse.id, BROWSE_BUTTON);
    EXPECT_EQ(browse.text, "...");
    EXPECT_EQ(dialog.controls[5].text, "&Ok");
    EXPECT_EQ(dialog.controls[6].text, "&Cancel");
    EXPECT_EQ(dialog.controls[3].id, SPLINE_PATH_EDIT);
}

TEST(StartDialogScripted, TypedPathIsConfirmedThroughTheModalRun) {
    HeadlessWindow window(64, 64);
    ScriptedDialogs dialogs(window);
    dialogs.answer("STARTDLG", {{DialogActionKind::Type, SPLINE_PATH_EDIT, 0, "/tmp/a.spn"},
                                {DialogActionKind::Click, DIALOG_OK, 0, {}}});
    ScriptedFileDialogs files;
    // Needs a name of its own: the dialog refers to it, so it must outlive the run.
    const std::string start = "/work";
    std::string path;
    StartDialog dialog(start, path, files);
    EXPECT_EQ(dialogs.run(startDialogTemplate(), dialog), DIALOG_OK);
    EXPECT_EQ(path, "/tmp/a.spn");
}

} // namespace
