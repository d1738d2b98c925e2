/* Identifiers of the Windows program's resources (sandrel.rc). The dialogs' control ids are the
   ones of resources/DeviceDialog.h and resources/StartDialog.h, which the dialog procedures use;
   the resource script needs them as plain C definitions. */
#pragma once

#define IDI_SANDREL 101

#define IDC_SPLINE_PATH 102
#define IDC_BROWSE 103

#define IDC_DEVICE_LIST 2001
#define IDC_LOW_QUALITY 2002

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
