/*
 * Turns the main window's map commands and function keys into 2D tools, dialogs and terrain edits.
 * The command switch either makes a new tool current, calls a dialog or terrain routine directly,
 * or goes through a helper where several steps must run in a fixed order. The helpers share the
 * current 2D tool, the current 2D material and the terrain view, which they read afresh when they
 * run. Work that belongs to another window command goes out through the sink. An id or key that is
 * not listed gives false, which tells the caller that nothing was done here.
 */
#include "editor/EditorWindowCommands.h"

#include "core/ResourceFiles.h"
#include "display/CDisplayManager.h"
#include "display/CMaterial.h"
#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/FileDialogs.h"
#include "editor/TerrainUtilities.h"
#include "editor/WindowChrome.h"
#include "editor/dialogs/WorldDialogs.h"
#include "editor/map2d/FilterBitmap.h"
#include "editor/map2d/MapRenderer2D.h"
#include "editor/map2d/MapView2D.h"
#include "editor/map2d/SelectionSmoothing.h"
#include "editor/tools/CBrushSet.h"
#include "editor/tools/CClusterTools2D.h"
#include "editor/tools/CCurvePropertyTools2D.h"
#include "editor/tools/CCurveTools2D.h"
#include "editor/tools/CGradeTools2D.h"
#include "editor/tools/CHeightTools2D.h"
#include "editor/tools/CObjectTools2D.h"
#include "editor/tools/CSlopeTools2D.h"
#include "editor/tools/CSmoothRoadTool.h"
#include "editor/tools/CStringedObjectTool.h"
#include "editor/tools/CTextureBrush.h"
#include "editor/tools/RoadPolygons.h"
#include "platform/WindowEvent.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"

namespace
{

// The view mode is a set of bits and just the 3D bit is tested, so the other bits have no say in
// whether the editor counts as being in 2D.
bool is2DMode() { return (gTerrainViewMode & TERRAIN_MODE_3D) == 0; }

// Asks the view again at each call instead of keeping the pointer, so a changed terrain is picked
// up; null when there is no view.
CTerrain* terrain() { return gTerrainView != nullptr ? gTerrainView->terrain() : nullptr; }

// The texture-display switch: the terrain's display word and every cluster's untextured bit.
void switchTextureDisplay()
{
    CTerrain* ground = terrain();
    if (ground == nullptr)
    {
        return;
    }
    // The complement flips the whole byte, so 0 becomes 255 and a second switch brings back the
    // first value. The operator widens to int, hence the cast.
    ground->drawFlag = static_cast<uint8_t>(~ground->drawFlag);
    // The grid has 128 by 128 places, 16384 in all, and a place without a cluster gives null. The
    // bit is flipped, not set: clusters that differed before still differ afterwards, and a second
    // switch restores them.
    for (int i = 0; i < 128 * 128; ++i)
    {
        if (CCluster* cluster = ground->getCluster(i))
        {
            cluster->flags ^= CLUSTER_HEIGHT_TINT;
        }
    }
}

void loadTexture2D()
{
    // A cancelled dialog gives null and leaves the current material alone. The current tool is not
    // changed either way.
    const char* name = chooseTextureFiles();
    if (name != nullptr)
    {
        gCurrentMaterial2D = CRef<CMaterial>(findOrMakeTerrainMaterial(name));
    }
}

// In 2D mode the chosen texture goes to the 2D texture tool, made current first; in 3D mode to
// the texture brush, and the 2D tools keep their own.
void loadTextureFromList()
{
    if (is2DMode())
    {
        // A tool of type 15 that is already current is kept; another one is replaced before the
        // dialog opens, so the choice meets the texture tool.
        if (getCurrentTool2DType() != 15)
        {
            setCurrentTool2D(new CTextureTool(terrain(), MAP_SCALE_FACTOR));
        }
        textureListDialog();
        return;
    }
    // The dialog sets the 2D tool's material; cleared first, any choice shows, also the texture
    // the 2D tool already holds.
    const CRef<CMaterial> kept2D = gCurrentMaterial2D;
    gCurrentMaterial2D = CRef<CMaterial>();
    // Both tests are needed: the dialog must report a choice, and a material must have arrived in
    // the global that was just cleared.
    if (textureListDialog() != 0 && gCurrentMaterial2D.get() != nullptr)
    {
        // Without a view, a brush set or a texture brush in it, the choice is dropped and the 2D
        // material is still put back below.
        CBrushSet* brushes = gTerrainView != nullptr ? gTerrainView->brushSet() : nullptr;
        if (auto* brush = brushes != nullptr
                              ? static_cast<CTextureBrush*>(brushes->findByType(BRUSH_TEXTURE))
                              : nullptr)
        {
            brush->setMaterial(gCurrentMaterial2D.get());
        }
    }
    // Reached after a cancel as well, so clearing the material above leaves no trace in the 2D
    // tools.
    gCurrentMaterial2D = kept2D;
}

void applyFilter()
{
    const char* path = chooseTextureFiles();
    // The follow-up work runs when a file was chosen and the filter reports success. Water marks
    // and road objects depend on the terrain, so they are redone after it has changed; the old
    // road objects go first, or the new ones would be added beside them.
    if (path != nullptr && applyFilterBitmap(path, terrain()))
    {
        markWaterClusters(terrain());
        removeRoadPolygons(terrain());
        placeRoadPolygons(terrain(), getRoadList(), true);
    }
}

// The road objects again, from the current road list.
void replaceRoadPolygons(bool adjustTerrain)
{
    // Removal comes before placing, so repeating the command does not pile up road objects.
    removeRoadPolygons(terrain());
    placeRoadPolygons(terrain(), getRoadList(), adjustTerrain);
    redraw2DView();
}

void exportHeights()
{
    if (const char* path = chooseFilterBitmapToSave())
    {
        exportHeightBitmap(path, terrain());
    }
}

void exportRoads()
{
    if (const char* path = chooseFilterBitmapToSave())
    {
        exportRoadBitmap(path, getRoadList());
    }
}

void changeColourBounds()
{
    // A result of zero means there is nothing to apply: no redraw and no repaint.
    if (colourBoundsDialog() == 0)
    {
        return;
    }
    redraw2DView();
    // The type number is checked before the cast, because the window that is repainted belongs to
    // that one tool class.
    if (getCurrentTool2DType() == 2)
    {
        static_cast<CConstantElevationTool*>(getCurrentTool2D())->repaintValueWindow();
    }
}

void makeConstantElevationTool()
{
    setCurrentTool2D(new CConstantElevationTool(
        gTerrainView != nullptr ? gTerrainView->terrain() : nullptr, MAP_SCALE_FACTOR));
}

void makePasteTool()
{
    auto* tool = new CPasteClustersTool(terrain(), MAP_SCALE_FACTOR);
    // The tool is made current first and gets the clipboard afterwards, through the same pointer.
    // setCurrentTool2D must therefore keep the tool it is given alive.
    setCurrentTool2D(tool);
    tool->setClipboard(gClusterClipboard.get());
}

// A curve tool's layer is switched on when it is off.
void makeCurveTool(CTool2D* tool, uint32_t layer)
{
    setCurrentTool2D(tool);
    // The layer call is a toggle, so the state is tested first: without the test, choosing a
    // second road tool would hide the roads. The toggle's result updates the layer check marks.
    if (isLayerOn2D(layer) == 0)
    {
        setLayerChecks2D(toggleLayer2D(layer));
    }
}

void zoomOrBrush(int zoomDelta, const CommandSink& send)
{
    // The mode decides what the key means. F1 passes 1 and F2 passes -1: in 2D these are zoom
    // steps, in 3D just the sign counts and picks one of two brush commands.
    if (is2DMode())
    {
        changeZoom2D(zoomDelta);
    }
    else
    {
        send(zoomDelta > 0 ? 40054 : 40055); // Elevation or Gaussian brush
    }
}

// Only once object mode has loaded an object file, which the copies come from.
void makePlaceObjectTool()
{
    const CObjectHeader* chosen = gObjectView != nullptr ? gObjectView->currentObject() : nullptr;
    // With no object loaded the current tool stays as it was, though the command still counts as
    // handled.
    if (chosen == nullptr)
    {
        return;
    }
    // The name and folder are taken from the object view now, so the command has to be given again
    // after another object is loaded there.
    setCurrentTool2D(new CPlaceObjectTool(gTerrainView, MAP_SCALE_FACTOR, getSurfaceLock2D(),
                                          chosen->name(), gObjectView->currentFolder()));
    if (isLayerOn2D(LAYER_OBJECT) == 0)
    {
        setLayerChecks2D(toggleLayer2D(LAYER_OBJECT));
    }
}

// The tool's properties come first; it is current whether or not they were confirmed.
void makeStringedObjectTool()
{
    auto* tool = new CStringedObjectTool(terrain(), gTerrainView->world(), MAP_SCALE_FACTOR,
                                         getSurfaceLock2D(), getGuideList());
    // The dialog works on the new tool while the previous one is still current.
    tool->showPropertiesDialog();
    setCurrentTool2D(tool);
}

} // namespace

CMaterial* findOrMakeTerrainMaterial(const std::string& texture)
{
    // A chosen file is read from its folder; the zone is known by the texture's name alone.
    const ChosenFile chosen = splitChosenFile(texture);
    const std::string& textureName = chosen.name;
    // The folder applies for as long as this object lives, so it must stay a named local that
    // outlasts the texture lookup below.
    const CChosenFolder folder(chosen.folder);
    CZoneList& zones = *terrain()->zones;
    // The list keeps its own place for first and next, so nothing inside this loop may start
    // another walk over the same list.
    for (CMaterial* material = zones.materials.first(); material != nullptr;
         material = zones.materials.next())
    {
        // A match is reused, which keeps one zone per name. After "land/grass.bmp", choosing
        // "other/grass.bmp" also looks for "grass.bmp" and gives back the first material; the
        // second file is not read.
        if (zones.textureNameOf(material) == textureName)
        {
            return material;
        }
    }
    auto* material = new CMaterial();
    // Without a display the texture is known by name only, as terrain files name their zones.
    material->textures[ZONE_TEXTURE_SLOT] =
        gDisplayManager != nullptr
            ? gDisplayManager->findTexture(textureName.c_str(), TEXTURE_LOAD | TEXTURE_MIPMAPPED, 0)
            : 0;
    material->flags = MATERIAL_BASE_TEXTURE;
    // The name is stored with the material, and this is what the search above compares, so the
    // next request for the texture finds this zone. The terrain's zone list holds the material
    // from here on.
    zones.addZone(material, textureName);
    return material;
}

// Tools are built anew for each command and handed to setCurrentTool2D, so choosing the same tool
// twice starts it afresh. True means the id was recognised, not that something changed: a
// cancelled dialog or a missing object also gives true.
bool handleMapCommand(int commandId, const CommandSink& send)
{
    CTerrain* ground = terrain();
    switch (commandId)
    {
    case 149:
        changeZoom2D(-1);
        return true;
    case 150:
        changeZoom2D(1);
        return true;
    case 40087:
        setCurrentTool2D(new CSelectClusterTool(ground, MAP_SCALE_FACTOR));
        return true;
    case 40088:
        // Null leaves the map without a current tool.
        setCurrentTool2D(nullptr);
        return true;
    case 40092:
        setCurrentTool2D(new CPaintTool(gTerrainView != nullptr ? gTerrainView->terrain() : nullptr,
                                        MAP_SCALE_FACTOR));
        return true;
    case 40094:
        makePasteTool();
        return true;
    case 40097:
        setCurrentTool2D(new CSelectAreaTool(ground, MAP_SCALE_FACTOR));
        return true;
    case 40120:
        makePlaceObjectTool();
        return true;
    case 40121:
        // The object tools get the address of the world's own object list, so they work on the
        // live list and not on a snapshot.
        setCurrentTool2D(new CMoveObjectTool(ground, MAP_SCALE_FACTOR, getSurfaceLock2D(),
                                             &gTerrainView->world()->objectList));
        return true;
    case 40173:
        makeStringedObjectTool();
        return true;
    case 40125:
        setCurrentTool2D(new CEditObjectPropertiesTool(ground, MAP_SCALE_FACTOR,
                                                       &gTerrainView->world()->objectList));
        return true;
    case 40154:
        setCurrentTool2D(
            new CCameraMoveTool(ground, gTerrainView, MAP_SCALE_FACTOR, getSurfaceLock2D()));
        return true;
    case 40098:
        makeConstantElevationTool();
        return true;
    case 40099:
        setCurrentTool2D(new CSmudgeTool(
            gTerrainView != nullptr ? gTerrainView->terrain() : nullptr, MAP_SCALE_FACTOR));
        return true;
    case 40101:
        // The redraw comes second, so the map shows the smoothed heights.
        smoothSelection2D();
        redraw2DView();
        return true;
    case 40102:
        redraw2DView();
        return true;
    case 40104:
        // Path tools take the path list and the pathing layer, road tools the road list and the
        // road layer. List and layer must match, or the tool would edit curves that may be hidden.
        makeCurveTool(new CPlacePathTool(ground, MAP_SCALE_FACTOR, getPathList(), 0xFFFFFF),
                      LAYER_PATHING);
        return true;
    case 40108:
        makeCurveTool(new CPlaceStraightRoadTool(ground, MAP_SCALE_FACTOR, getRoadList(), 0xAAAAAA),
                      LAYER_ROAD);
        return true;
    case 40109:
        makeCurveTool(
            new CPlaceRoadTool(ground, MAP_SCALE_FACTOR, getRoadList(), 0xAAAAAA, 0xFFFFFF),
            LAYER_ROAD);
        return true;
    case 40105:
        makeCurveTool(
            new CBezierPathTool(ground, MAP_SCALE_FACTOR, getPathList(), 0xFFFFFF, 0xAAAAAA),
            LAYER_PATHING);
        return true;
    case 40106:
        makeCurveTool(new CMoveSlopeTool(ground, MAP_SCALE_FACTOR, getPathList()), LAYER_PATHING);
        return true;
    case 40110:
        makeCurveTool(new CMoveRoadSlopeTool(ground, MAP_SCALE_FACTOR, getRoadList()), LAYER_ROAD);
        return true;
    case 40123:
        makeCurveTool(new CEditPathLabelTool(ground, MAP_SCALE_FACTOR, getPathList()),
                      LAYER_PATHING);
        return true;
    case 40124:
        // Set directly and not through makeCurveTool, so the road layer stays as the user left it.
        setCurrentTool2D(new CEditRoadPropertiesTool(ground, MAP_SCALE_FACTOR, getRoadList()));
        return true;
    case 40107:
        makeCurveTool(new CMovePathPointTool(ground, MAP_SCALE_FACTOR, getPathList()),
                      LAYER_PATHING);
        return true;
    case 40111:
        makeCurveTool(new CMoveRoadPointTool(ground, MAP_SCALE_FACTOR, getRoadList()), LAYER_ROAD);
        return true;
    case 40112:
        makeCurveTool(new CDeletePathPointTool(ground, MAP_SCALE_FACTOR, getPathList()),
                      LAYER_PATHING);
        return true;
    case 40114:
        makeCurveTool(new CDeleteRoadPointTool(ground, MAP_SCALE_FACTOR, getRoadList()),
                      LAYER_ROAD);
        return true;
    case 40113:
        makeCurveTool(new CDeletePathTool(ground, MAP_SCALE_FACTOR, getPathList()), LAYER_PATHING);
        return true;
    case 40115:
        makeCurveTool(new CDeleteRoadTool(ground, MAP_SCALE_FACTOR, getRoadList()), LAYER_ROAD);
        return true;
    case 40170:
        // The road objects are placed again without adjusting the terrain; the next command does
        // the same and adjusts it.
        replaceRoadPolygons(false);
        return true;
    case 40161:
        replaceRoadPolygons(true);
        return true;
    // Two ids share one action: the road objects go, while the road list stays and can produce
    // them again.
    case 40168:
    case 40169:
        removeRoadPolygons(ground);
        redraw2DView();
        return true;
    case 40147:
        // The guide curves reuse the path tool classes with the guide list in place of the path
        // list. They bypass makeCurveTool, so no layer is switched on for them.
        setCurrentTool2D(new CPlacePathTool(ground, MAP_SCALE_FACTOR, getGuideList(), 0xFFF000));
        return true;
    case 40148:
        setCurrentTool2D(
            new CBezierPathTool(ground, MAP_SCALE_FACTOR, getGuideList(), 0xFFF000, 0xAAA000));
        return true;
    case 40149:
        setCurrentTool2D(new CMoveSlopeTool(ground, MAP_SCALE_FACTOR, getGuideList()));
        return true;
    case 40150:
        setCurrentTool2D(new CMovePathPointTool(ground, MAP_SCALE_FACTOR, getGuideList()));
        return true;
    case 40151:
        setCurrentTool2D(new CDeletePathPointTool(ground, MAP_SCALE_FACTOR, getGuideList()));
        return true;
    case 40152:
        setCurrentTool2D(new CDeletePathTool(ground, MAP_SCALE_FACTOR, getGuideList()));
        return true;
    case 40153:
        setCurrentTool2D(new CApplyGradeTool(ground, MAP_SCALE_FACTOR, getGuideList()));
        return true;
    case 40162:
        setCurrentTool2D(new CSmoothAlongRoadTool(ground, MAP_SCALE_FACTOR, getRoadList()));
        return true;
    case 40165:
        // This tool is given the sink as well, so it can send window commands of its own.
        setCurrentTool2D(new CSmoothRoadTool(gTerrainView, send));
        return true;
    case 40116:
        setCurrentTool2D(new CTextureTool(ground, MAP_SCALE_FACTOR));
        return true;
    case 40117:
        loadTexture2D();
        return true;
    case 40118:
        loadTextureFromList();
        return true;
    case 40076:
        // The order matters. The window handles a sent command before the sender goes on, so the
        // first has taken effect when the second runs, and loadTextureFromList reads the view mode
        // at that moment.
        send(40057);
        send(40118);
        return true;
    case 40077:
        applyFilter();
        return true;
    case 40146:
        worldDataDialog();
        return true;
    case 40155:
        applyTextureBySlope(0.0, 90.0);
        return true;
    case 40184:
        applyTextureBySlope(-1.0, -1.0);
        return true;
    case 40156:
        changeColourBounds();
        return true;
    case 40157:
        clipPlaneDialog();
        return true;
    case 40176:
        exportHeights();
        return true;
    case 40179:
        exportRoads();
        return true;
    case 40177:
        openGradeWidthDialog();
        return true;
    case 40180:
        reflectionDialog();
        return true;
    case 40204:
        editSkySettings();
        return true;
    case 40206:
        editMissionDescription();
        return true;
    case 40209:
        editWeather();
        return true;
    case 40051:
        openFogAndLightDialog();
        return true;
    case 40052:
        openWaterDialog();
        return true;
    default:
        // Other commands are left to the caller, and nothing has been changed for them.
        return false;
    }
}

// Works like handleMapCommand, with virtual keys for ids. Function keys have consecutive codes, so
// VK_F1 + 1 is F2 and VK_F1 + 8 is F9.
bool handleMapKey(int virtualKey, const CommandSink& send)
{
    switch (virtualKey)
    {
    case VK_F1:
        zoomOrBrush(1, send);
        return true;
    case VK_F1 + 1:
        zoomOrBrush(-1, send);
        return true;
    case VK_F1 + 8:
        switchTextureDisplay();
        return true;
    case VK_F12:
        // F12 depends on the mode: ground sampling is toggled in 2D, the view is refreshed at the
        // cursor in 3D. In 3D without a view it does nothing but still counts as handled.
        if (is2DMode())
        {
            toggleGroundSampling2D();
        }
        else if (gTerrainView != nullptr)
        {
            gTerrainView->refreshAtCursor();
        }
        return true;
    default:
        return false;
    }
}
