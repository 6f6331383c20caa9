#pragma once

#include "platform/WindowEvent.h"

// The pieces the modeless dialogs share. Each text setter does nothing while its dialog is not
// open.
void setDlgItemDecimal(int dialog, int control, int value);  // "%d"
void setDlgItemFloat1(int dialog, int control, float value); // "%3.1f"
void setDlgItemFloat2(int dialog, int control, float value); // "%3.2f"

// The sun's direction as angles in degrees (vertical from level, horizontal around the y axis)
// and back.
void sunDirectionToAngles(float x, float y, float z, double* vertical, double* horizontal);
void sunAnglesToDirection(float* x, float* y, float* z, double vertical, double horizontal);

// The arrow pair of a minimum and a maximum (arrow 1193 the minimum, 1005 the maximum, a step
// of 1.0 a click, neither below 0); a maximum not above the minimum becomes the minimum plus 1.
void adjustMinMaxPair(int arrowId, float* minimum, float* maximum, int step);

// A click in one of the modeless dialogs; true when it was that dialog's.
bool fogAndLightDialogEvent(const WindowEvent& event);
bool waterDialogEvent(const WindowEvent& event);
bool gradeWidthDialogEvent(const WindowEvent& event);
// Hands a modeless dialog's click to the dialog it belongs to.
void modelessDialogEvent(const WindowEvent& event);
