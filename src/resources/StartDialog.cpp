/*
 * Holds the layout of the start dialog as one function-local static, built on the first call and
 * returned by reference to every caller after that.
 */
#include "resources/StartDialog.h"

const DialogTemplate& startDialogTemplate() {
    // The three texts share id 0, so a lookup by id cannot tell them apart; the edit field and the
    // buttons each have an id of their own.
    static const DialogTemplate dialog{
        "STARTDLG",
        "Particles Demo",
        180,
        120,
        true,
        true,
        {
            {ControlKind::CenteredText, 0, "sandrel particles demo, 2026", 1, 6, 175, 50},
            {ControlKind::CenteredText, 0,
             "\r\nEnter the filename and path to a spline data \r\nfile (.spn) or click OK to "
             "load the default file.",
             1, 25, 175, 50},
            {ControlKind::LeftText, 0, "Spline Data File", 10, 57, 50, 8},
            {ControlKind::Edit, SPLINE_PATH_EDIT, "", 10, 69, 145, 12},
            {ControlKind::DefaultButton, BROWSE_BUTTON, "...", 160, 69, 10, 12},
            {ControlKind::Button, DIALOG_OK, "&Ok", 34, 92, 50, 14},
            {ControlKind::Button, DIALOG_CANCEL, "&Cancel", 97, 92, 50, 14},
        },
    };
    return dialog;
}
