/*
 * Edits the fog above and below ground, the sun and the underground light through a modeless
 * dialog of arrow rows. Two tables tie every arrow and its text control to a value; opening the
 * dialog builds the rows from them and fills the texts. A click takes copies of both fog records
 * and the sun from gTerrainView, changes the value of the matching row, and writes the copies
 * back, while the underground light is changed in the view itself. gModelessDialogOpen is set on
 * opening and cleared by Done, which keeps a second such dialog from opening in between.
 */
#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/dialogs/ModelessDialogs.h"
#include "editor/dialogs/WorldDialogs.h"
#include "platform/CPlatform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

constexpr int FOG_AND_LIGHT_DIALOG = 119;
constexpr double DEGREES_PER_RADIAN = 57.2957878112793;
constexpr float RADIANS_PER_DEGREE = 0.0174533f;

// A fog value, its text and its arrow: the distances and the level step by 1.0 and show whole,
// the intensity (a fraction, 0.80 say) steps by 0.05 and shows two decimals; the distances and
// the intensity never go below 0; colour bytes wrap.
struct FogRow
{
    int textId;
    int arrowId;
    const char* label;
    bool underground;
    // Each row sets exactly one of real and byte and leaves the other null. The functions below
    // test real to choose between float and byte handling, so a row with neither would dereference
    // a null member pointer.
    float FogRecord::*real;
    uint8_t FogRecord::*byte;
    // Read for float rows only. The Level rows leave it false, so a fog altitude may be negative.
    bool notNegative;
    float step; // per click, for a float
};

constexpr float INTENSITY_STEP = 0.05f;

// A click is matched by arrow id alone and is run through both this table and LIGHT_ROWS, so an
// arrow id must appear only once across the two. The order here is also the order of the rows in
// the dialog.
const FogRow FOG_ROWS[] = {
    {1186, 1193, "Min", false, &FogRecord::minimum, nullptr, true, 1.0f},
    {1187, 1005, "Max", false, &FogRecord::maximum, nullptr, true, 1.0f},
    {1188, 1006, "Intensity", false, &FogRecord::intensity, nullptr, true, INTENSITY_STEP},
    {1189, 1007, "Red", false, nullptr, &FogRecord::red, false, 1.0f},
    {1190, 1008, "Green", false, nullptr, &FogRecord::green, false, 1.0f},
    {1191, 1009, "Blue", false, nullptr, &FogRecord::blue, false, 1.0f},
    {1192, 1010, "Alpha", false, nullptr, &FogRecord::alpha, false, 1.0f},
    {1205, 1020, "Level", false, &FogRecord::altitude, nullptr, false, 1.0f},
    {1197, 1204, "Min", true, &FogRecord::minimum, nullptr, true, 1.0f},
    {1198, 1014, "Max", true, &FogRecord::maximum, nullptr, true, 1.0f},
    {1199, 1015, "Intensity", true, &FogRecord::intensity, nullptr, true, INTENSITY_STEP},
    {1200, 1016, "Red", true, nullptr, &FogRecord::red, false, 1.0f},
    {1201, 1017, "Green", true, nullptr, &FogRecord::green, false, 1.0f},
    {1202, 1018, "Blue", true, nullptr, &FogRecord::blue, false, 1.0f},
    {1203, 1019, "Alpha", true, nullptr, &FogRecord::alpha, false, 1.0f},
    {1206, 1021, "Level", true, &FogRecord::altitude, nullptr, false, 1.0f},
};

// The light values: the sun's (ambient, diffuse, two angles, colour) and the underground light's.
enum class LightValue
{
    SUN_AMBIENT,
    SUN_DIFFUSE,
    SUN_HORIZONTAL,
    SUN_VERTICAL,
    SUN_COLOUR,
    UNDERGROUND_AMBIENT,
    UNDERGROUND_DIFFUSE,
    UNDERGROUND_COLOUR,
};

struct LightRow
{
    int textId;
    int arrowId;
    const char* label;
    LightValue value;
    // Index into a colour array: 0 red, 1 green, 2 blue. It is read for the two colour values
    // only; the other rows hold 0.
    int channel;
};

const LightRow LIGHT_ROWS[] = {
    {1228, 1232, "Ambient", LightValue::SUN_AMBIENT, 0},
    {1229, 1233, "Diffuse", LightValue::SUN_DIFFUSE, 0},
    {1230, 1234, "Horizontal", LightValue::SUN_HORIZONTAL, 0},
    {1231, 1235, "Vertical", LightValue::SUN_VERTICAL, 0},
    {1194, 1011, "Red", LightValue::SUN_COLOUR, 0},
    {1195, 1012, "Green", LightValue::SUN_COLOUR, 1},
    {1196, 1013, "Blue", LightValue::SUN_COLOUR, 2},
    {1236, 1240, "Ambient", LightValue::UNDERGROUND_AMBIENT, 0},
    {1237, 1241, "Diffuse", LightValue::UNDERGROUND_DIFFUSE, 0},
    {1207, 1022, "Red", LightValue::UNDERGROUND_COLOUR, 0},
    {1208, 1023, "Green", LightValue::UNDERGROUND_COLOUR, 1},
    {1209, 1024, "Blue", LightValue::UNDERGROUND_COLOUR, 2},
};

// Writes one fog value to its text control. Intensity is recognised by its member pointer, so both
// intensity rows get two decimals. Other floats are cut toward zero for display only: a distance
// of 12.7 shows as 12 but stays 12.7 in the record.
void showFogRow(const FogRow& row, const FogRecord& fog)
{
    if (row.real == &FogRecord::intensity)
    {
        return setDlgItemFloat2(FOG_AND_LIGHT_DIALOG, row.textId, fog.intensity);
    }
    setDlgItemDecimal(FOG_AND_LIGHT_DIALOG, row.textId,
                      row.real != nullptr ? static_cast<int>(fog.*(row.real)) : fog.*(row.byte));
}

// Changes the caller's records, not the view, so the caller must hand them back with setFog and
// setUndergroundFog. An arrow that belongs to a light row matches nothing here and leaves both
// records as they were.
void adjustFogSetting(int arrowId, FogRecord& above, FogRecord& below, int step)
{
    for (const FogRow& row : FOG_ROWS)
    {
        if (row.arrowId != arrowId)
        {
            continue;
        }
        FogRecord& fog = row.underground ? below : above;
        if (row.real != nullptr)
        {
            float& value = fog.*(row.real);
            value += row.step * static_cast<float>(step);
            if (row.step < 1.0f)
            {
                // Fine steps land on hundredths, so many clicks add no drift.
                value = std::round(value * 100.0f) / 100.0f;
            }
            // The floor comes after the step: a minimum of 0.5 lowered by one click becomes -0.5
            // and is then held at 0.
            value = row.notNegative ? std::max(value, 0.0f) : value;
        }
        else
        {
            // The sum is an int and the cast keeps its low eight bits: 255 plus 1 gives 0, and 0
            // minus 1 gives 255.
            fog.*(row.byte) = static_cast<uint8_t>(fog.*(row.byte) + step);
        }
        showFogRow(row, fog);
    }
}

// Shows one light value as the view now holds it. The view keeps the sun as a direction, not as
// angles, so both angles are worked out again on each call.
void showLightRow(const LightRow& row, const CTerrainEditorView& view, bool opening)
{
    double vertical = 0.0;
    double horizontal = 0.0;
    const CVector3& d = view.sun.direction;
    sunDirectionToAngles(d.x, d.y, d.z, &vertical, &horizontal);
    switch (row.value)
    {
    case LightValue::SUN_AMBIENT:
        return setDlgItemFloat2(FOG_AND_LIGHT_DIALOG, row.textId, view.sun.ambient);
    case LightValue::SUN_DIFFUSE:
        return setDlgItemFloat2(FOG_AND_LIGHT_DIALOG, row.textId, view.sun.diffuse);
    case LightValue::SUN_HORIZONTAL:
        return setDlgItemFloat1(FOG_AND_LIGHT_DIALOG, row.textId, static_cast<float>(horizontal));
    case LightValue::SUN_VERTICAL:
        return setDlgItemFloat1(FOG_AND_LIGHT_DIALOG, row.textId, static_cast<float>(vertical));
    case LightValue::SUN_COLOUR:
        // The sun's colour shows with a decimal when the dialog opens, whole after a change.
        return opening ? setDlgItemFloat1(FOG_AND_LIGHT_DIALOG, row.textId,
                                          view.sun.colour[row.channel])
                       : setDlgItemDecimal(FOG_AND_LIGHT_DIALOG, row.textId,
                                           view.sun.colour[row.channel]);
    case LightValue::UNDERGROUND_AMBIENT:
        return setDlgItemFloat2(FOG_AND_LIGHT_DIALOG, row.textId,
                                static_cast<float>(view.undergroundAmbient));
    case LightValue::UNDERGROUND_DIFFUSE:
        return setDlgItemFloat2(FOG_AND_LIGHT_DIALOG, row.textId,
                                static_cast<float>(view.undergroundDiffuse));
    case LightValue::UNDERGROUND_COLOUR:
        return setDlgItemDecimal(FOG_AND_LIGHT_DIALOG, row.textId,
                                 view.undergroundColour[row.channel]);
    }
}

// The sun as the light manager keeps it: a unit direction, intensities within 0 to 1.
void setSun(CTerrainEditorView& view, const SunLight& sun)
{
    view.sun = sun;
    CVector3& d = view.sun.direction;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A zero vector has no direction to keep, so it is left as it is instead of being divided by
    // zero.
    if (length > 0.0f)
    {
        d = CVector3{d.x / length, d.y / length, d.z / length};
    }
    view.sun.ambient = std::clamp(view.sun.ambient, 0.0f, 1.0f);
    view.sun.diffuse = std::clamp(view.sun.diffuse, 0.0f, 1.0f);
}

// Applies one click to a light value. Sun values change in the caller's copy and reach the view
// only through setSun, while underground values are written to the view at once. The sun's
// intensities are limited again by setSun: an ambient of 0.99 becomes 1.01 here and ends as 1.0.
// The underground ones do not pass through it, so their ceiling stays 255.
void adjustLight(int arrowId, int step, CTerrainEditorView& view, SunLight& sun)
{
    for (const LightRow& row : LIGHT_ROWS)
    {
        if (row.arrowId != arrowId)
        {
            continue;
        }
        double vertical = 0.0;
        double horizontal = 0.0;
        // Both angles are needed even though a click changes one, because the direction is rebuilt
        // from the pair and the other angle must keep its value.
        sunDirectionToAngles(sun.direction.x, sun.direction.y, sun.direction.z, &vertical,
                             &horizontal);
        switch (row.value)
        {
        case LightValue::SUN_AMBIENT:
            sun.ambient = std::clamp(sun.ambient + 0.02f * step, 0.0f, 255.0f);
            break;
        case LightValue::SUN_DIFFUSE:
            sun.diffuse = std::clamp(sun.diffuse + 0.05f * step, 0.0f, 255.0f);
            break;
        case LightValue::SUN_HORIZONTAL:
            horizontal += 5.0 * step;
            // Brings the angle back into 0 to 360 by one full turn. A direction read as -90 and
            // raised by 5 is -85, which becomes 275; 180 raised to 185 needs no change.
            horizontal += horizontal < 0.0 ? 360.0 : horizontal >= 360.0 ? -360.0 : 0.0;
            sunAnglesToDirection(&sun.direction.x, &sun.direction.y, &sun.direction.z, vertical,
                                 horizontal);
            break;
        case LightValue::SUN_VERTICAL:
            // The sun stays between level and straight up: 88 plus 5 would be 93 and is held at
            // 90.
            vertical = std::clamp(vertical + 5.0 * step, 0.0, 90.0);
            sunAnglesToDirection(&sun.direction.x, &sun.direction.y, &sun.direction.z, vertical,
                                 horizontal);
            break;
        case LightValue::SUN_COLOUR:
            sun.colour[row.channel] = static_cast<uint8_t>(sun.colour[row.channel] + step);
            break;
        case LightValue::UNDERGROUND_AMBIENT:
            view.undergroundAmbient = std::clamp(view.undergroundAmbient + 0.02 * step, 0.0, 255.0);
            break;
        case LightValue::UNDERGROUND_DIFFUSE:
            view.undergroundDiffuse = std::clamp(view.undergroundDiffuse + 0.05 * step, 0.0, 255.0);
            break;
        case LightValue::UNDERGROUND_COLOUR:
            view.undergroundColour[row.channel] =
                static_cast<uint8_t>(view.undergroundColour[row.channel] + step);
            break;
        }
        return;
    }
}

void fillFogControls(const FogRecord& above, const FogRecord& below)
{
    for (const FogRow& row : FOG_ROWS)
    {
        showFogRow(row, row.underground ? below : above);
    }
}

void fillLightControls(const CTerrainEditorView& view, bool opening)
{
    for (const LightRow& row : LIGHT_ROWS)
    {
        showLightRow(row, view, opening);
    }
}

} // namespace

// Expects a unit vector, since y is taken directly as the sine of the vertical angle. The clamp
// stops a y rounded slightly past 1 from making asin return NaN. The horizontal angle runs from
// -180 to 180, so a direction set with 270 degrees reads back as about -90.
void sunDirectionToAngles(float x, float y, float z, double* vertical, double* horizontal)
{
    *horizontal = std::atan2(z, x) * DEGREES_PER_RADIAN;
    *vertical = std::asin(std::clamp(y, -1.0f, 1.0f)) * DEGREES_PER_RADIAN;
}

// Gives a vector of length 1, within rounding. Vertical 0 and horizontal 90 give about (0, 0, 1),
// and vertical 30 with horizontal 0 gives about (0.866, 0.5, 0).
void sunAnglesToDirection(float* x, float* y, float* z, double vertical, double horizontal)
{
    const float v = static_cast<float>(vertical) * RADIANS_PER_DEGREE;
    const float h = static_cast<float>(horizontal) * RADIANS_PER_DEGREE;
    *x = std::cos(v) * std::cos(h);
    *y = std::sin(v);
    *z = std::cos(v) * std::sin(h);
}

void adjustMinMaxPair(int arrowId, float* minimum, float* maximum, int step)
{
    if (arrowId == 1193)
    {
        *minimum = std::max(*minimum + static_cast<float>(step), 0.0f);
    }
    else if (arrowId == 1005)
    {
        *maximum = std::max(*maximum + static_cast<float>(step), 0.0f);
    }
    // This check runs whichever arrow was clicked, and it is the maximum that gives way. With a
    // minimum of 10, lowering the maximum from 11 to 10 puts it straight back to 11.
    if (*minimum >= *maximum)
    {
        *maximum = *minimum + 1.0f;
    }
}

void openFogAndLightDialog()
{
    if (gModelessDialogOpen != 0)
    {
        return;
    }
    gModelessDialogOpen = 1;
    // Passing the view's own sun normalises its direction and limits its intensities in place, so
    // the angles shown below come from a unit vector.
    setSun(*gTerrainView, gTerrainView->sun);
    ModelessDialog dialog;
    dialog.templateId = FOG_AND_LIGHT_DIALOG;
    dialog.title = "Fog and Light Parameters";
    for (const FogRow& row : FOG_ROWS)
    {
        // The two fogs share their labels, so the prefix tells them apart: "Min" and "Underground
        // Min".
        dialog.rows.push_back({std::string(row.underground ? "Underground " : "") + row.label,
                               row.textId, row.arrowId});
    }
    for (const LightRow& row : LIGHT_ROWS)
    {
        // A light row has no underground flag, so its group is found from its value.
        const bool underground = row.value == LightValue::UNDERGROUND_AMBIENT ||
                                 row.value == LightValue::UNDERGROUND_DIFFUSE ||
                                 row.value == LightValue::UNDERGROUND_COLOUR;
        dialog.rows.push_back({std::string(underground ? "Underground light " : "Sun ") + row.label,
                               row.textId, row.arrowId});
    }
    // The dialog must be open before the texts are filled, because the text setters do nothing for
    // a closed one.
    gPlatform->userInterface().openModelessDialog(dialog);
    FogRecord above;
    FogRecord below;
    gTerrainView->getFog(&above);
    gTerrainView->getUndergroundFog(&below);
    fillFogControls(above, below);
    fillLightControls(*gTerrainView, true);
}

// event.x holds the dialog's id, event.code the arrow and event.y the signed step. False means the
// event belongs to another dialog and lets the dispatcher go on asking.
bool fogAndLightDialogEvent(const WindowEvent& event)
{
    if (event.x != FOG_AND_LIGHT_DIALOG)
    {
        return false;
    }
    // Done has nothing left to apply, since each click has already changed the view.
    if (event.kind == WindowEventKind::DIALOG_DONE)
    {
        gPlatform->userInterface().closeModelessDialog(FOG_AND_LIGHT_DIALOG);
        gModelessDialogOpen = 0;
        return true;
    }
    // Every click applies both fog records and the sun again, changed only by its own arrow.
    FogRecord above;
    FogRecord below;
    gTerrainView->getFog(&above);
    gTerrainView->getUndergroundFog(&below);
    SunLight sun = gTerrainView->sun;
    adjustLight(event.code, event.y, *gTerrainView, sun);
    adjustFogSetting(event.code, above, below, event.y);
    gTerrainView->setFog(&above);
    gTerrainView->setUndergroundFog(&below);
    setSun(*gTerrainView, sun);
    // The light text is written after setSun so that it shows the limited value. The fog text was
    // already written by adjustFogSetting.
    for (const LightRow& row : LIGHT_ROWS)
    {
        if (row.arrowId == event.code)
        {
            showLightRow(row, *gTerrainView, false);
        }
    }
    return true;
}
