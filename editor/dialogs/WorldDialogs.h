#pragma once

#include <cstdint>

// The world and terrain property dialogs of the main window. The modal ones answer 1 for OK and
// 0 for Cancel and change nothing on Cancel.

// The road grade width: terrain samples along each axis that the curve tools reshape around a
// point.
extern int32_t gRoadGradeWidth;

// "Select Texture From List": 1 when OK chose a texture, which becomes the 2D texture tool's;
// Add loads one for the 2D tool at once, as the 2D loader does.
int textureListDialog();
int worldDataDialog();         // "World Data": the mission's script file name
int colourBoundsDialog();      // the 2D height ramp's bounds
int clipPlaneDialog();         // the clipping distances above and below ground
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
// The modeless "Grade Width": OK takes the width typed, Cancel keeps the old one. It does not open
// while another modeless dialog is open or while it is open itself, and holds no other back.
void openGradeWidthDialog();
