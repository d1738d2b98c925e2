/*
 * Builds the device dialog's fixed layout once, on the first call, and hands every caller a
 * reference to that same object, which lives until exit.
 */
#include "resources/DeviceDialog.h"

const DialogTemplate& deviceDialogTemplate() {
    static const DialogTemplate dialog{
        "DEVICE",
        "BASS output device selector",
        170,
        60,
        false,
        false,
        {
            {ControlKind::ListBox, DEVICE_LIST, "", 5, 5, 160, 35},
            {ControlKind::CheckBox, LOW_QUALITY_BOX, "low quality", 10, 44, 60, 12},
            {ControlKind::DefaultButton, DIALOG_OK, "OK", 100, 44, 60, 12},
        },
    };
    return dialog;
}
