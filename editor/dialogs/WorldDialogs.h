#pragma once

#include <cstdint>

// The world and terrain property dialogs of the main window. The modal ones answer 1 for OK and
// 0 for Cancel and change nothing on Cancel.

// The road grade width: terrain samples along each axis that the curve tools reshape around a
// point.
extern int32_t gRoadGradeWidth;

int textureListDialog();       // "Select Texture From List"
int worldDataDialog();         // "World Data": the mission's script file name
int colourBoundsDialog();      // the 2D height ramp's bounds
int clipPlaneDialog();         // the clipping distances above and below ground
int gradeWidthDialog();        // "Grade Width"
int reflectionDialog();        // "Change Reflection Options"
void editSkySettings();        // "Sky Settings"
void editWeather();            // "Weather"
void editMissionDescription(); // "Mission Name..."
// A one-line text editor of a 256-byte buffer under a label; the buffer changes only on OK.
void editTextDialog(char* text, const char* label);

// The modeless fog-and-light and water dialogs: each applies every arrow click at once and
// closes with Done; neither opens while a modeless dialog is open.
void openFogAndLightDialog();
void openWaterDialog();
