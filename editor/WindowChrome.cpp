/*
 * Sets up the editor's menus, window title, status bar and tool bar, and keeps their checks and
 * icons in step with the editor's state. Everything goes through the platform's CUserInterface;
 * the tables here link control ids, commands, layer bits and icons. The create functions bring a
 * bar up, after which setMenuChecks3D and setLayerChecks2D copy the current flags and layers into
 * what the user sees. Nothing here carries out a command: toolBarPress only tells the caller what
 * a button stands for.
 */
#include "editor/WindowChrome.h"

#include "editor/CMissionWorld.h"
#include "editor/EditorGlobals.h"
#include "platform/CPlatform.h"
#include "terrain/ElevationRamp.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace
{

// Looked up afresh on each call, so gPlatform has to be set before any function here is used.
CUserInterface& ui() { return gPlatform->userInterface(); }

// A button either sends a command or toggles a layer, and one with 0 for both does neither. iconOn
// and iconOff are used only when there is a layer.
struct ToolButton
{
    int control;
    int initialIcon;
    int command;    // sent to the main window, 0 none
    uint32_t layer; // 2D layer toggled, 0 none
    int iconOn;
    int iconOff;
    const char* label;   // shown in place of the icon; empty for a button that does nothing
    const char* tooltip; // what the button does
};

// The values follow the order of the fields above. The layer buttons have their off icon as
// initialIcon too, so they look switched off until setLayerChecks2D is called.
const ToolButton TOOL_BUTTONS[] = {
    {1235, 178, 0, 0, 0, 0, "", ""},
    {1236, 175, CMD_LOAD_MISSION, 0, 0, 0, "Load", "Load a mission"},
    {1237, 177, CMD_SAVE_MISSION, 0, 0, 0, "Save", "Save the mission"},
    {1238, 184, 0, 0x1000, 169, 184, "Elevation", "Show or hide the elevation layer"},
    {1239, 183, 0, 0x2000, 176, 183, "Texture", "Show or hide the texture layer"},
    {1240, 182, 0, 0, 0, 0, "", ""},
    {1241, 179, 0, 0x200, 172, 179, "Pathing", "Show or hide the paths"},
    {1242, 181, 0, 0x100, 173, 181, "Road", "Show or hide the roads"},
    {1243, 180, 0, 0x8000, 174, 180, "Object", "Show or hide the objects"},
};

// The menu items here must be the ids that the "Layers" menu in defineEditorMenus uses. Layer
// 0x400 has an item there but no tool button, so its state shows in the menu alone.
const struct
{
    uint32_t layer;
    int menuItem;
} LAYER_ITEMS[] = {{0x1000, 143}, {0x2000, 144}, {0x8000, 148},
                   {0x100, 146},  {0x200, 147},  {0x400, 40128}};

} // namespace

// Defines one menu each for the 3D view, the object view and the 2D view. The number beside a
// label is the id under which the check functions below address the item, so a change here has to
// be made there too. Some ids occur in two menus, such as 40169 and 40170 for the road polys, and
// stand for the same command in both.
void defineEditorMenus()
{
    CUserInterface& window = ui();
    window.defineMenu(
        MENU_TERRAIN_3D,
        {{"File",
          {{"&Load", CMD_LOAD_MISSION}, {"&Save", CMD_SAVE_MISSION}, {"", 0}, {"E&xit", 40064}}},
         {"Edit", {{"&Undo", 57643}}},
         {"View", {{"&2D Terrain Editor", 40181}, {"&Objects", 40063}}},
         {"Show",
          {{"Terrain Textures", 40163},
           {"Objects", 40193},
           {"Cursor Object", 40194},
           {"Light Sources", 40195},
           {"Spawn Points", 40196},
           {"Obect Origins", 40192},
           {"Paths", 40191},
           {"Lights as Circles", 40198}}},
         {"Mission",
          {{"S&nap to Ground", 40164}, {"Underground", 40207}, {"Instant Action Map", 40208}}},
         {"&Brushes",
          {{"&Select", 40073},
           {"&Elevator", 40054},
           {"&Texture", 40057},
           {"Grid Flip", 40188},
           {"&Fixed Height", 40072},
           {"Pla&ce Pathpoint", 40166},
           {"Place L&ightpoint", 40178},
           {"", 0},
           {"&Brush Parameters", 40058}}},
         {"Texture", {{"&Load", 40047}, {"L&oad From List", 40076}}},
         {"Road", {{"Pl&ace Road Polys", 40170}, {"Remo&ve Road Polys", 40169}}},
         {"AI Mesh", {{"Load...", 40203}, {"Build and Save...", 40202}, {"Show Node", 40200}}},
         {"World",
          {{"&Fog && Light", 40051},
           {"&Change Clipping", 40157},
           {"&Reflection Options", 40180},
           {"Sky Settings...", 40204},
           {"Weather...", 40209},
           {"Mission Name...", 40206},
           {"", 0},
           {"&Apply Filter", 40077},
           {"&Export Terrain Bitmap", 40176}}}});
    window.defineMenu(MENU_OBJECT, {{"File", {{"Load", 40037}, {"Create New", 40050}}},
                                    {"View", {{"&3D Terrain Editor", 40182}}}});
    window.defineMenu(MENU_TERRAIN_2D, {{"View",
                                         {{"&3D Terrain Editor", 40182},
                                          {"", 0},
                                          {"Zoom In       F2", 149},
                                          {"Zoom Out      F1", 150},
                                          {"&Refresh Screen", 40102}}},
                                        {"Layers",
                                         {{"&Elevation", 143},
                                          {"&Texture", 144},
                                          {"&Object", 148},
                                          {"&Road", 146},
                                          {"&Pathing", 147},
                                          {"Elevation &Grid", 40128}}},
                                        {"Terrain",
                                         {{"Select &Area", 40097},
                                          {"&Constant Elevation", 40098},
                                          {"&Smooth", 40101},
                                          {"C&hange Bounds", 40156}}},
                                        {"Texture",
                                         {{"&Texture", 40116},
                                          {"&Load...", 40117},
                                          {"L&oad from List...", 40118},
                                          {"Apply &Texture", 40155},
                                          {"Apply Texture to Selected Angles", 40184}}},
                                        {"Pathing",
                                         {{"&Place Path", 40104},
                                          {"Move &Point", 40107},
                                          {"Delete P&oint", 40112},
                                          {"&Delete Path", 40113},
                                          {"&Edit Label", 40123}}},
                                        {"Road",
                                         {{"&Place Road", 40109},
                                          {"Move &Point", 40111},
                                          {"Move S&lope", 40110},
                                          {"Delete P&oint", 40114},
                                          {"&Delete Road", 40115},
                                          {"&Edit Properties", 40124},
                                          {"Smooth &Road", 40165},
                                          {"", 0},
                                          {"Pl&ace Road Polys", 40170},
                                          {"Remo&ve Road Polys", 40169}}},
                                        {"Camera", {{"&Move", 40154}}},
                                        {"Options", {{"Overlap roads when snapping", 40210}}}});
}

// Object mode takes precedence; the 3D bit of gTerrainViewMode is looked at only without it. The
// mode therefore has to be changed before this is called, or the title shows the old one.
void setWindowTitleForMode(bool objectMode)
{
    const char* mode = "2D Terrain Mode";
    if (objectMode)
    {
        mode = "Object Mode";
    }
    else if ((gTerrainViewMode & TERRAIN_MODE_3D) != 0)
    {
        mode = "3D Terrain Mode";
    }
    ui().setWindowTitle(std::string(EDITOR_TITLE) + " - " + mode);
}

// Asks for the bar only when there is none, so calling it again is harmless. destroyStatusBar
// mirrors this.
void createStatusBar()
{
    if (!ui().chrome().hasStatusBar)
    {
        ui().setStatusBar(true);
    }
}

void destroyStatusBar()
{
    if (ui().chrome().hasStatusBar)
    {
        ui().setStatusBar(false);
    }
}

// Takes a printf format, so the arguments must match it, and text that may contain a percent sign
// belongs in an argument for "%s". Without a status bar it returns before formatting anything.
void setStatusText(const char* format, ...)
{
    if (!ui().chrome().hasStatusBar)
    {
        return;
    }
    char text[STATUS_TEXT_SIZE];
    va_list arguments;
    va_start(arguments, format);
    // Longer text is cut to STATUS_TEXT_SIZE - 1 characters and still ends with a terminator.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    ui().setStatusText(text);
}

void createToolBar()
{
    // Besides avoiding a second bar, this keeps the layer buttons as setLayerChecks2D left them;
    // running the loop again would put their initial icons back.
    if (ui().chrome().hasToolBar)
    {
        return;
    }
    ui().setToolBar(true);
    for (const ToolButton& button : TOOL_BUTTONS)
    {
        ui().setToolButtonIcon(button.control, button.initialIcon);
        // The last value is the on state, so every button starts as off.
        ui().setToolButtonFace(button.control, {button.label, button.tooltip, false});
    }
}

void destroyToolBar() { ui().setToolBar(false); }

// Looks the button up and reports what it stands for, without doing it: 1236 gives
// CMD_LOAD_MISSION and no layer, 1238 gives no command and layer 0x1000. An id that is not in the
// table gives a default result.
ToolBarPress toolBarPress(int controlId)
{
    for (const ToolButton& button : TOOL_BUTTONS)
    {
        if (button.control == controlId)
        {
            return {button.command, button.layer};
        }
    }
    return {};
}

void setToolButtonImage(int controlId, int iconId) { ui().setToolButtonIcon(controlId, iconId); }

void setMenuCheck(int commandId, bool on) { ui().setMenuCheck(commandId, on); }

// Copies the option flags into the menu checks and changes no flag itself, so it has to be called
// again when flags are set by other means than toggleMenuFlag.
void setMenuChecks3D(const CMissionWorld* world)
{
    setMenuCheck(40163, gTerrainTexturesOption != 0);
    setMenuCheck(40164, gSnapToGround != 0);
    setMenuCheck(40191, gShowPaths != 0);
    setMenuCheck(40192, gShowObjectOrigins != 0);
    setMenuCheck(40196, gShowSpawnPoints != 0);
    setMenuCheck(40194, gShowCursorObject != 0);
    setMenuCheck(40193, gShowObjects != 0);
    setMenuCheck(40195, gShowLightSources != 0);
    setMenuCheck(40198, gLightsAsCircles != 0);
    setMenuCheck(40197, gMissionHasAIMesh != 0);
    // These two settings belong to the mission, not to the editor. Without a world their checks
    // stay as they were.
    if (world != nullptr)
    {
        setMenuCheck(40208, world->instantAction != 0);
        setMenuCheck(40207, world->underground != 0);
    }
    setMenuCheck(40200, gShowAIMeshNode != 0);
    setMenuCheck(40210, gOverlapRoadsWhenSnapping != 0);
}

// Flips a flag and its check together. Without a menu neither changes, so the flag cannot drift
// from a check that is not there.
void toggleMenuFlag(int commandId, int32_t* flag)
{
    if (ui().chrome().menuId == 0)
    {
        return;
    }
    // Shows the state the flag is about to take, so it has to come before the flip. Any value
    // other than 0 counts as on: 0 becomes 1, and 1 or 5 becomes 0.
    setMenuCheck(commandId, *flag == 0);
    *flag = *flag == 0 ? 1 : 0;
}

// Takes the full set of visible layers, not just those that changed. With 0x1100 the Elevation and
// Road items are checked and their buttons show icons 169 and 173, while every other layer is
// shown as off.
void setLayerChecks2D(uint32_t layerBits)
{
    for (const auto& item : LAYER_ITEMS)
    {
        setMenuCheck(item.menuItem, (layerBits & item.layer) != 0);
    }
    for (const ToolButton& button : TOOL_BUTTONS)
    {
        // Buttons without a layer have 0 for both icons, so going on with them would replace the
        // icon that createToolBar gave them.
        if (button.layer != 0)
        {
            const bool on = (layerBits & button.layer) != 0;
            setToolButtonImage(button.control, on ? button.iconOn : button.iconOff);
            // The face is set as a whole, so label and tooltip are passed again although only the
            // on state changes.
            ui().setToolButtonFace(button.control, {button.label, button.tooltip, on});
        }
    }
}

void showProgressBox(const char* text) { ui().showProgressBox(text); }

void closeProgressBox() { ui().closeProgressBox(); }
