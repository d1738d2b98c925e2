// The desktop backend's GTK parts where no display exists: a message box goes to standard error,
// a dialog cannot be shown. This program never opens a display: it removes the variables that
// name one before GTK first looks.
#include "platform/Window.h"
#include "platform/gtk/GtkDialogs.h"
#include "platform/gtk/GtkMessageBoxes.h"
#include "platform/sdl/SdlWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class WithoutDisplay : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
};

TEST_F(WithoutDisplay, AMessageBoxIsPrintedToStandardError) {
    GtkMessageBoxes boxes;
    testing::internal::CaptureStderr();
    boxes.show("Window Creation Error.", "Error", MessageIcon::Error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Window Creation Error.\n");
}

TEST_F(WithoutDisplay, ADialogCannotBeShownAndIsNotConfirmed) {
    SdlWindow window;
    GtkDialogs dialogs(window);
    const DialogTemplate dialog{"X", "Nowhere", 10, 10, true, true, {}};
    class Never : public DialogProcedure {
    public:
        bool handle(DialogView&, unsigned, unsigned long) override {
            ADD_FAILURE() << "the procedure must not run";
            return false;
        }
    } procedure;
    testing::internal::CaptureStderr();
    EXPECT_EQ(dialogs.run(dialog, procedure), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Nowhere"), std::string::npos);
}

TEST(GtkMnemonic, AmpersandsBecomeUnderscores) {
    EXPECT_EQ(gtkMnemonic("&Ok"), "_Ok");
    EXPECT_EQ(gtkMnemonic("&Cancel"), "_Cancel");
    EXPECT_EQ(gtkMnemonic("..."), "...");
    EXPECT_EQ(gtkMnemonic("Salt && Pepper"), "Salt & Pepper");
    EXPECT_EQ(gtkMnemonic("snake_case"), "snake__case");
}

} // namespace
