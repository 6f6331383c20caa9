#include "editor/EditorWindow.h"

#include "ai/CAIMesh.h"
#include "core/CObjectBuilder.h"
#include "display/CProgressBar.h"
#include "editor/AIMeshCommand.h"
#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/EditorWindowCommands.h"
#include "editor/FileDialogs.h"
#include "editor/MapWalls.h"
#include "editor/MissionChanges.h"
#include "editor/MissionFile.h"
#include "editor/MissionSet.h"
#include "editor/TerrainUtilities.h"
#include "editor/WindowChrome.h"
#include "editor/dialogs/CObjectPropertiesDialog.h"
#include "editor/dialogs/ModelessDialogs.h"
#include "editor/map2d/MapRenderer2D.h"
#include "editor/tools/CBrushSet.h"
#include "editor/tools/CClusterBrushes.h"
#include "editor/tools/CObjectBrush.h"
#include "editor/tools/CPointBrushes.h"
#include "editor/tools/CTerrainUndo.h"
#include "editor/tools/CTextureBrush.h"
#include "editor/tools/CTool2D.h"
#include "platform/CPlatform.h"
#include "platform/Files.h"
#include "terrain/CTerrain.h"
#include "terrain/ElevationRamp.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

bool is3DMode() { return (gTerrainViewMode & TERRAIN_MODE_3D) != 0; }

void toggle2D3DMode()
{
    gTerrainViewMode ^= TERRAIN_MODE_3D;
    setWindowTitleForMode(gCurrentView != nullptr && gCurrentView == gObjectView);
    CBrushKindTool2D::showWindow(!is3DMode());
    if (is3DMode())
    {
        destroyToolBar();
        gTerrainView->activate();
    }
    else
    {
        createToolBar();
        gPlatform->userInterface().setMenu(MENU_TERRAIN_2D);
        setLayerChecks2D(gLayers2D);
        redraw2DView();
    }
    setMenuChecks3D(gTerrainView != nullptr ? gTerrainView->world() : nullptr);
}

void switchViews()
{
    if (!is3DMode())
    {
        sendKey(VK_ESCAPE);
    }
    gCurrentView = gCurrentView == gTerrainView ? static_cast<CEditorView*>(gObjectView)
                                                : static_cast<CEditorView*>(gTerrainView);
    gCurrentView->activate();
    gCurrentView->publishGlobals(true);
}

// The folder where the mission's script was last found (at first the loaded mission's own):
// a mission saved into another folder still compiles the script it came with.
std::string gScriptFolder;

// A command's failure, shown as a message box and counted for the batch run's end.
void reportFailure(const std::string& text, const std::string& caption)
{
    ++gFailedCommands;
    showMessageBox(text, caption, MessageButtons::OK);
}

// The folder of a path, with its '/'; empty for a bare name.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

void loadMission()
{
    if (!offerToSaveChanges(sendCommand))
    {
        return;
    }
    const char* path = chooseMissionToLoad();
    if (path == nullptr)
    {
        return;
    }
    showProgressBox("One Moment - Loading Mission ...");
    MissionLoad load;
    load.view = gTerrainView;
    load.loadObject = [](const char* file) { return loadObject(file); };
    load.paths = &getPathList();
    load.roads = &getRoadList();
    load.surfaces = gTerrainView->surfaceQualities();
    bool read = false;
    {
        const CLoadingScreen screen; // the bar fills as the mission's textures upload
        read = readMissionFile(path, load);
    }
    if (!read)
    {
        closeProgressBox();
        // The mission the editor had stays as it was; the reason names the line.
        rememberUnreadMission(
            {path, load.terrainFile.empty() ? "" : folderOf(path) + load.terrainFile});
        reportFailure(load.error.empty() ? "Error loading file!"
                                         : "Error loading file!\n\n" + load.error,
                      EDITOR_TITLE);
        return;
    }
    forgetUnreadMissions();
    gScriptFolder = folderOf(path);
    // The strokes and the carried object belonged to the mission the load replaced.
    gTerrainUndo.reset();
    clearSelectedObject();
    closePlaceObjectDialog();
    postLoadMapWalls(*gTerrainView, getPathList(), false);
    markWaterClusters(gTerrainView->terrain());
    if (!is3DMode())
    {
        redraw2DView();
    }
    markMissionUnchanged();
    closeProgressBox();
}

// The path split as the save names its files: folder (with its '/') and base name.
void splitPath(const std::string& path, std::string& folder, std::string& base)
{
    const size_t slash = path.find_last_of('/');
    folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    base = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos)
    {
        base.erase(dot);
    }
}

void reportSaveFailure(const std::string& file, const std::string& reason)
{
    std::string text = "There was an error saving this file.  Please check that this file is "
                       "writable.";
    if (!reason.empty())
    {
        text += "\n\n" + reason;
    }
    reportFailure(text, file);
}

// The script source as a file on disk: an absolute name as it is, any other beside the saved
// mission, else where the script was last found, else in the working folder. Empty when it is
// in none of them.
std::string findScript(const std::string& script, const std::string& missionFolder)
{
    std::vector<std::string> places = {script};
    if (script[0] != '/')
    {
        places = {missionFolder + script, gScriptFolder + script, script};
    }
    for (const std::string& place : places)
    {
        std::string onDisk;
        struct stat info;
        // Data names may arrive in another case than the file on disk has.
        if (resolvePath(place, onDisk) && stat(onDisk.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        {
            return onDisk;
        }
    }
    return {};
}

// Compiles the mission's script against the link file just written and offers its log, which
// the compiler writes beside the script. A compiler that cannot start, or reports errors, is a
// failed command like any other.
void compileScript(const std::string& script,
                   const std::string& linkFile,
                   const std::string& missionFolder)
{
    const std::string compiler = gProgramFolder.empty() ? "brannoc" : gProgramFolder + "/brannoc";
    const std::string scriptOnDisk = findScript(script, missionFolder);
    if (scriptOnDisk.empty())
    {
        reportFailure("The script " + script + " is not beside the mission in " +
                          (missionFolder.empty() ? std::string("the data folder") : missionFolder) +
                          (gScriptFolder.empty() || gScriptFolder == missionFolder
                               ? std::string()
                               : " nor in " + gScriptFolder) +
                          ", so it was not compiled.",
                      EDITOR_TITLE);
        return;
    }
    gScriptFolder = folderOf(scriptOnDisk);
    std::string scriptFolder;
    std::string scriptBase;
    splitPath(scriptOnDisk, scriptFolder, scriptBase);
    const std::string logPath = scriptFolder + scriptBase + ".LOG";
    int exitCode = 0;
    if (!gPlatform->processes().runAndWait({compiler, scriptOnDisk, linkFile}, exitCode))
    {
        reportFailure("The script compiler " + compiler + " could not be started, so " +
                          scriptOnDisk + " was not compiled.",
                      EDITOR_TITLE);
        return;
    }
    std::string question = "Do you want to view the LOG file?";
    if (exitCode != 0)
    {
        ++gFailedCommands;
        question = "The script compiler did not compile " + scriptOnDisk + " (exit status " +
                   std::to_string(exitCode) + "); its log is " + logPath + ".\n\n" + question;
        std::fprintf(stderr, "groundsmith: %s did not compile (exit status %d); see %s\n",
                     scriptOnDisk.c_str(), exitCode, logPath.c_str());
    }
    if (showMessageBox(question, "Question", MessageButtons::YES_NO) == MessageAnswer::YES &&
        !gPlatform->processes().openInViewer(logPath))
    {
        reportFailure("No viewer could be started to show " + logPath +
                          " (\"xdg-open\" opens it where it is installed).",
                      EDITOR_TITLE);
    }
}

// What refuses a save before any file is written: a terrain file name longer than the terrain's
// name holds, or a folder the files cannot be written into.
bool canSave(const std::string& folder, const std::string& base, const std::string& terrainFile)
{
    if (terrainFile.size() > CNamedObject::NAME_LENGTH)
    {
        const size_t longest = CNamedObject::NAME_LENGTH - std::strlen(".MRM");
        reportSaveFailure(terrainFile, "The terrain file's name holds at most " +
                                           std::to_string(CNamedObject::NAME_LENGTH) +
                                           " characters, so a mission's name can have at most " +
                                           std::to_string(longest) + " before its extension; \"" +
                                           base + "\" has " + std::to_string(base.size()) + ".");
        return false;
    }
    const std::string where = folder.empty() ? "." : folder;
    const bool there = isDirectory(where);
    if (!there || access(where.c_str(), W_OK) != 0)
    {
        const int reason = there ? errno : ENOENT;
        reportSaveFailure(where, "The folder " + where +
                                     " cannot be written into: " + std::strerror(reason) + ".");
        return false;
    }
    return true;
}

// The terrain's file written beside the mission, not yet in place; the map walls travel in it.
bool writeTerrain(const std::string& folder,
                  const std::string& terrainFile,
                  CPendingFile& pending,
                  std::string& error)
{
    CTerrain* terrain = gTerrainView->terrain();
    if (terrain == nullptr)
    {
        error = "there is no terrain to save";
        return false;
    }
    terrain->setName(terrainFile.c_str());
    postLoadMapWalls(*gTerrainView, getPathList(), true);
    const bool written = terrain->writeFileIn(folder, pending, error);
    postLoadMapWalls(*gTerrainView, getPathList(), false);
    return written;
}

// The name a box about a file of the mission is titled with: the file's name without its folder.
std::string fileNameOf(const std::string& path) { return path.substr(folderOf(path).size()); }

// A mission is a set of files: the link file, the terrain and the mission text. Each is written
// whole and flushed to the disk under a temporary name first, so a failure or a kill while any
// is written leaves the whole previous set. Then they take their places one after the other,
// the mission text last: it is what a user and the game open, and it names the terrain (by the
// same name whatever the save) and the compiled script. A kill between two renames leaves the
// files renamed so far new and the rest old, with the complete new ones beside them under their
// temporary names and a marker naming them all: the next load or save of the mission finishes
// the renames (MissionSet.h). The save holds the lock on the mission's name from before it
// writes until the last rename, so two editors saving one mission take turns.
void saveMission()
{
    const char* chosen = chooseMissionToSave();
    if (chosen == nullptr)
    {
        return;
    }
    const std::string path = chosen;
    std::string folder;
    std::string base;
    splitPath(path, folder, base);
    if (auto* pathBrush =
            static_cast<CPathPointBrush*>(gTerrainView->brushSet()->findByType(BRUSH_PATH_POINT)))
    {
        pathBrush->finishPath(); // a path still being placed is saved with the others
    }
    MissionSave save;
    save.missionPath = path;
    save.scriptPath = gTerrainView->scriptPath;
    save.linkPath = folder + base + ".IXP";
    save.terrainFile = base + ".MRM";
    save.view = gTerrainView;
    save.paths = &getPathList();
    save.roads = &getRoadList();
    save.drawList = &gTerrainView->world()->drawList;
    save.surfaces = gTerrainView->surfaceQualities();
    if (!canSave(folder, base, save.terrainFile) ||
        !confirmReplacingUnread({save.linkPath, folder + save.terrainFile, path}))
    {
        return;
    }
    std::string error;
    CFileLock lock;
    if (lockMissionSet(path, lock, error) != MissionSetLock::HELD)
    {
        reportSaveFailure(fileNameOf(path), error);
        return;
    }
    // The save writes no AI mesh: the block names the file the mission's mesh is read from.
    if (gMissionHasAIMesh != 0)
    {
        save.aiMeshName = gAIMeshFileName;
    }
    CPendingFile link;
    CPendingFile mission;
    const MissionWrite written = writeMissionFiles(save, link, mission, error);
    if (written != MissionWrite::WRITTEN)
    {
        // The box is titled with the file's name; the reason gives its whole path.
        reportSaveFailure(fileNameOf(written == MissionWrite::LINK_FAILED ? save.linkPath : path),
                          error);
        return;
    }
    showProgressBox("One Moment - Saving Terrain...");
    CPendingFile terrain;
    if (!writeTerrain(folder, save.terrainFile, terrain, error))
    {
        reportSaveFailure(save.terrainFile, error);
        return;
    }
    const std::string names[] = {fileNameOf(save.linkPath), save.terrainFile, fileNameOf(path)};
    size_t placed = 0;
    if (!commitPendingSet(path, {&link, &terrain, &mission}, placed, error))
    {
        std::string before;
        for (size_t k = 0; k < placed; ++k)
        {
            before += (before.empty() ? "" : ", ") + names[k];
        }
        reportSaveFailure(names[placed], before.empty() ? error
                                                        : error + "\n\nSaved before it: " + before +
                                                              "; the files after it were not.");
        return;
    }
    lock.release();
    if (!save.scriptPath.empty())
    {
        compileScript(save.scriptPath, save.linkPath, folder);
    }
    markMissionUnchanged();
    closeProgressBox();
}

void loadObjectFile()
{
    const char* path = chooseObjectFile();
    if (path == nullptr || !gObjectView->loadObject(path))
    {
        return;
    }
    if (is3DMode())
    {
        sendCommand(40073); // the Select brush carries the new object onto the terrain
        return;
    }
    // The place-object tool puts the new object down next; the tool in hand is put away.
    setChosenObject2D(gObjectView->currentObject());
    setCurrentTool2D(nullptr);
    if ((gLayers2D & LAYER_OBJECT) == 0)
    {
        setLayerChecks2D(toggleLayer2D(LAYER_OBJECT));
    }
}

// "Create New" asks for mesh files and makes nothing of them; the user is told so rather than
// left to wonder where the chosen file went.
void createNewObject()
{
    if (const char* chosen = chooseSixFiles())
    {
        showMessageBox(std::string("Create New makes no object: ") + chosen +
                           " was not loaded. File > Load opens an object file.",
                       EDITOR_TITLE, MessageButtons::OK);
    }
}

struct OptionFlag
{
    int command;
    int32_t* flag;
};

bool toggleOption(int command)
{
    const OptionFlag OPTIONS[] = {
        {40163, &gTerrainTexturesOption},
        {40193, &gShowObjects},
        {40194, &gShowCursorObject},
        {40195, &gShowLightSources},
        {40196, &gShowSpawnPoints},
        {40192, &gShowObjectOrigins},
        {40191, &gShowPaths},
        {40198, &gLightsAsCircles},
        {40210, &gOverlapRoadsWhenSnapping},
        {40197, &gMissionHasAIMesh},
        {40200, &gShowAIMeshNode},
        {40207, &gTerrainView->world()->underground},
        {40208, &gTerrainView->world()->instantAction},
    };
    for (const OptionFlag& option : OPTIONS)
    {
        if (option.command == command)
        {
            toggleMenuFlag(command, option.flag);
            gShowAIMesh = gShowAIMeshNode != 0;
            if (command == 40207)
            {
                gTerrainView->applyUndergroundFog();
            }
            return true;
        }
    }
    return false;
}

// Turning snapping on takes the brush's height as the height it keeps while snapping is off.
void toggleSnapToGround()
{
    gSnapToGround = gSnapToGround == 1 ? 0 : 1;
    setMenuCheck(40164, gSnapToGround == 1);
    const CTerrainBrush* brush = gTerrainView->currentBrush();
    if (gSnapToGround == 1 && brush != nullptr)
    {
        gCursorHeight = brush->position().y;
    }
}

void cutSelection()
{
    CTerrain* terrain = gTerrainView->terrain();
    gClusterClipboard = terrain->cutSelection();
    terrain->clearSelection();
}

void copySelection() { gClusterClipboard = gTerrainView->terrain()->copySelection(); }

// The 3D brush commands; every kind but Elevation and Select Area first drops the cluster
// selection, and every kind but Paste the paste preview.
void selectBrushCommand(int32_t kind)
{
    CTerrain* terrain = gTerrainView->terrain();
    if (kind != BRUSH_ELEVATION && kind != BRUSH_SELECT_AREA)
    {
        terrain->clearSelection();
    }
    gTerrainView->brushSet()->selectBrush(kind);
    if (kind != BRUSH_PASTE)
    {
        terrain->setEditBrush(nullptr, 0);
    }
}

void showBrushParameters()
{
    if (gCurrentView == gTerrainView && gTerrainView->brushSet()->current() != nullptr)
    {
        gTerrainView->brushSet()->current()->showParameters();
    }
}

// The 3D "Load": the chosen texture's terrain material (made when new) goes to the texture brush.
void loadTextureForBrush()
{
    const char* name = chooseTextureFiles();
    if (name != nullptr)
    {
        auto* brush =
            static_cast<CTextureBrush*>(gTerrainView->brushSet()->findByType(BRUSH_TEXTURE));
        brush->setMaterial(findOrMakeTerrainMaterial(name));
        sendCommand(40057);
    }
}

// Where the terrain view's current brush stands, asked by "Place Object" when it applies.
bool terrainBrushPosition(CVector3* out)
{
    const CTerrainBrush* brush = gTerrainView != nullptr ? gTerrainView->currentBrush() : nullptr;
    if (brush == nullptr)
    {
        return false;
    }
    *out = brush->position();
    return true;
}

// F8: the object shown in object mode joins the terrain world under the cursor.
void placeShownObject()
{
    CObjectHeader* object = gObjectView != nullptr ? gObjectView->currentObject() : nullptr;
    if (gModelessDialogOpen == 0 && gSelectedObject == nullptr && gCurrentView == gTerrainView &&
        object != nullptr)
    {
        gTerrainView->placeObjectAtCursor(object);
        openPlaceObjectDialog(object, gTerrainView->terrain(), terrainBrushPosition);
    }
}

void loadChosenAIMesh()
{
    if (const char* name = chooseAiMeshToLoad())
    {
        gAIMeshFileName = name;
        if (!loadAIMesh(gAIMeshFileName.c_str()))
        {
            ++gFailedCommands; // the mesh has said why
        }
    }
}

void toggleLayerCommand(uint32_t bit) { setLayerChecks2D(toggleLayer2D(bit)); }

void command(int id)
{
    if (toggleOption(id) || handleMapCommand(id, sendCommand))
    {
        return;
    }
    switch (id)
    {
    case 143:
        toggleLayerCommand(0x1000);
        break;
    case 144:
        toggleLayerCommand(0x2000);
        break;
    case 146:
        toggleLayerCommand(0x100);
        break;
    case 147:
        toggleLayerCommand(0x200);
        break;
    case 148:
        toggleLayerCommand(0x8000);
        break;
    case 40128:
        toggleLayerCommand(0x400);
        break;
    case CMD_LOAD_MISSION:
    case 40131:
        loadMission();
        break;
    case CMD_SAVE_MISSION:
    case 40132:
        saveMission();
        break;
    case 40037:
    case 40119:
        loadObjectFile();
        break;
    case 40050:
        createNewObject();
        break;
    case 40202:
        buildAndSaveAIMesh();
        break;
    case 40203:
        loadChosenAIMesh();
        break;
    case 40063:
        sendKey(VK_F1 + 6);
        break;
    case 40064:
        if (offerToSaveChanges(sendCommand))
        {
            gPlatform->userInterface().postEvent({WindowEventKind::QUIT});
        }
        break;
    case 40164:
        toggleSnapToGround();
        break;
    case 40054:
        selectBrushCommand(BRUSH_ELEVATION);
        break;
    case 40055:
        selectBrushCommand(BRUSH_GAUSSIAN);
        break;
    case 40056:
        selectBrushCommand(BRUSH_SMOOTH);
        break;
    case 40072:
        selectBrushCommand(BRUSH_FIXED_HEIGHT);
        break;
    case 40188:
        selectBrushCommand(BRUSH_GRID_FLIP);
        break;
    case 40057:
        selectBrushCommand(BRUSH_TEXTURE);
        break;
    case 40073:
        selectBrushCommand(BRUSH_SELECT);
        break;
    case 40078:
        selectBrushCommand(BRUSH_SELECT_AREA);
        break;
    case 40083:
        static_cast<CPasteBrush*>(gTerrainView->brushSet()->findByType(BRUSH_PASTE))
            ->setClipboard(gClusterClipboard.get());
        selectBrushCommand(BRUSH_PASTE);
        break;
    case 40166:
        selectBrushCommand(BRUSH_PATH_POINT);
        break;
    case 40178:
        selectBrushCommand(BRUSH_LIGHT_POINT);
        break;
    case 40047:
        loadTextureForBrush();
        break;
    case 40058:
        showBrushParameters();
        break;
    case 40089:
        cutSelection();
        redraw2DView();
        break;
    case 57635:
        cutSelection();
        break;
    case 40090:
    case 57634:
        copySelection();
        break;
    case 40082:
        gTerrainView->terrain()->clearSelection();
        break;
    case 40096:
        gTerrainView->terrain()->clearSelection();
        redraw2DView();
        break;
    case 40181:
        sendKey(VK_ESCAPE);
        break;
    case 40159: // 2D "Undo" (key Z)
    case 57643: // 3D "&Undo"
        gTerrainUndo.undo(gTerrainView->terrain());
        break;
    case 40182:
        sendKey(gCurrentView == gTerrainView ? VK_ESCAPE : VK_F1 + 6);
        break;
    default:
        if (id >= 1235 && id <= 1243)
        {
            const ToolBarPress press = toolBarPress(id);
            if (press.command != 0)
            {
                sendCommand(press.command);
            }
            else if (press.layer != 0)
            {
                setLayerChecks2D(toggleLayer2D(press.layer));
            }
        }
        break;
    }
}

void keyDown(int key)
{
    if (handleMapKey(key, sendCommand))
    {
        return;
    }
    switch (key)
    {
    case VK_ADD:
        gMouseButtons |= MOUSE_KEY_PLUS;
        gMouseButtonsLatched |= MOUSE_KEY_PLUS;
        break;
    case VK_SUBTRACT:
        gMouseButtons |= MOUSE_KEY_MINUS;
        gMouseButtonsLatched |= MOUSE_KEY_MINUS;
        break;
    case VK_F1 + 2:
        sendCommand(40118);
        break;
    case VK_F1 + 3:
        sendCommand(40057);
        break;
    case VK_F1 + 4:
        sendCommand(40058);
        break;
    case VK_F1 + 5:
        sendCommand(40163);
        break;
    case VK_F1 + 6:
        switchViews();
        break;
    case VK_F1 + 7:
        placeShownObject();
        break;
    case 'Z': // undo the last terrain edit group; the map shows it when it is on screen
        sendCommand(40159);
        if (!is3DMode())
        {
            redraw2DView();
        }
        break;
    case VK_ESCAPE:
        if (gCurrentView != gTerrainView)
        {
            sendKey(VK_F1 + 6);
        }
        toggle2D3DMode();
        break;
    default:
        break;
    }
}

void keyUp(int key)
{
    if (key == VK_ADD)
    {
        gMouseButtons &= ~MOUSE_KEY_PLUS;
        gMouseButtonsLatched &= ~MOUSE_KEY_PLUS;
    }
    else if (key == VK_SUBTRACT)
    {
        gMouseButtons &= ~MOUSE_KEY_MINUS;
        gMouseButtonsLatched &= ~MOUSE_KEY_MINUS;
    }
}

void setButtons(uint32_t set, uint32_t clear)
{
    gMouseButtons = (gMouseButtons | set) & ~clear;
    gMouseButtonsLatched = (gMouseButtonsLatched | set) & ~clear;
}

void mouseMove(const WindowEvent& event)
{
    setButtons(MOUSE_MOVED, 0);
    // Each coordinate is a signed 16-bit half: moves over the menu bar or past the
    // left edge come in negative and must stay negative.
    gMouseX = static_cast<int16_t>(event.x);
    gMouseY = static_cast<int16_t>(event.y);
    gMouseOffsetX = gMouseX - 320;
    gMouseOffsetY = 240 - gMouseY;
    // Only exactly one held button counts.
    gMouseButtons &= ~(MOUSE_BUTTON_LEFT | MOUSE_BUTTON_RIGHT);
    if (event.buttons == MOUSE_LEFT_FLAG)
    {
        gMouseButtons |= MOUSE_BUTTON_LEFT;
    }
    if (event.buttons == MOUSE_RIGHT_FLAG)
    {
        gMouseButtons |= MOUSE_BUTTON_RIGHT;
    }
}

} // namespace

void editorWindowProc(const WindowEvent& event)
{
    gMouseOffsetX = 0;
    gMouseOffsetY = 0;
    switch (event.kind)
    {
    case WindowEventKind::CREATE:
        gAppActive = 1;
        break;
    case WindowEventKind::ACTIVATE_APP:
        gAppActive = event.code != 0 ? 1 : 0;
        break;
    case WindowEventKind::CLOSE:
        if (offerToSaveChanges(sendCommand))
        {
            editorWindowProc({WindowEventKind::DESTROY});
        }
        break;
    case WindowEventKind::DESTROY:
        destroyStatusBar();
        gPlatform->userInterface().postEvent({WindowEventKind::QUIT});
        break;
    case WindowEventKind::KEY_DOWN:
        keyDown(event.code);
        break;
    case WindowEventKind::KEY_UP:
        keyUp(event.code);
        break;
    case WindowEventKind::MOUSE_MOVE:
        mouseMove(event);
        break;
    case WindowEventKind::LBUTTON_DOWN:
        setButtons(MOUSE_BUTTON_LEFT, MOUSE_MOVED);
        break;
    case WindowEventKind::LBUTTON_UP:
        setButtons(0, MOUSE_BUTTON_LEFT | MOUSE_MOVED);
        break;
    case WindowEventKind::RBUTTON_DOWN:
        setButtons(MOUSE_BUTTON_RIGHT, MOUSE_MOVED);
        break;
    case WindowEventKind::RBUTTON_UP:
        setButtons(0, MOUSE_BUTTON_RIGHT | MOUSE_MOVED);
        break;
    case WindowEventKind::COMMAND:
        command(event.code);
        break;
    case WindowEventKind::DIALOG_ARROW:
    case WindowEventKind::DIALOG_DONE:
    case WindowEventKind::DIALOG_BUTTON:
    case WindowEventKind::DIALOG_RAMP:
        modelessDialogEvent(event);
        break;
    case WindowEventKind::QUIT:
    case WindowEventKind::SIZE:
    case WindowEventKind::OTHER:
        break;
    }
}

void sendCommand(int commandId) { editorWindowProc({WindowEventKind::COMMAND, commandId}); }

void sendKey(int virtualKey) { editorWindowProc({WindowEventKind::KEY_DOWN, virtualKey}); }
