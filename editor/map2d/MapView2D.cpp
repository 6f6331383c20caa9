/*
 * Runs the 2D map view: it sets up the shared map state, scrolls and zooms the map, feeds the
 * mouse to the current tool and writes the status line. init2DView must come first, since
 * frame2DView and present2DView do nothing without the surface it creates. Each frame either
 * scrolls the picture or steps the tool and refreshes the overlays. Changes to zoom, layers or
 * tool end in a full redraw, and shutdown2DView takes down the tool and the surface.
 */
#include "editor/map2d/MapView2D.h"

#include "core/CEntity.h"
#include "display/CMaterial.h"
#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/WindowChrome.h"
#include "editor/map2d/CMapViewQueries2D.h"
#include "editor/map2d/CSurfaceLock2D.h"
#include "editor/map2d/MapRenderer2D.h"
#include "editor/map2d/Raster2D.h"
#include "editor/tools/CHeightTools2D.h"
#include "editor/tools/CTerrainBrush.h"
#include "editor/tools/CTerrainUndo.h"
#include "editor/tools/RoadSnapping.h"
#include "input/CInputSystem.h"
#include "platform/CSurface.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

CTerrainEditorView* gView2D = nullptr;

namespace
{

// Owned here: setCurrentTool2D deletes it when another tool, or none, takes its place.
CTool2D* gCurrentTool2D = nullptr;

struct ToolName
{
    int code;
    const char* name;
};

// The status names of the tool types; 4 has none and 8 has no tool.
const ToolName TOOL_NAMES_2D[] = {
    {1, "Paint"},
    {2, "Paint Constant"},
    {3, "Select"},
    {5, "Select Area"},
    {6, "Paste"},
    {7, "Smudge"},
    {8, "Surface Quality"},
    {9, "Path"},
    {10, "Bezier Path"},
    {11, "Point Move"},
    {12, "Slope Move"},
    {13, "Delete Point"},
    {14, "Delete Path"},
    {15, "Terrain"},
    {16, "Place Object"},
    {17, "Move Object"},
    {18, "Label Path"},
    {19, "Label Object"},
    {20, "Apply Grade"},
    {21, "Move Camera"},
    {22, "Road"},
    {23, "Road: Bezier Curve"},
    {24, "Road: Move Point"},
    {25, "Road: Move Slope"},
    {26, "Road: Delete Point"},
    {27, "Road: Delete"},
    {28, "Road: Smooth Times"},
    {29, "Apply Stringed"},
    {30, "Road: Properties"},
    {32, "Road: Smooth Terrain"},
};

// Keyboard state codes of the keys the map scrolls with.
constexpr int KEY_LEFT_CONTROL = 0x1D;
constexpr int KEY_RIGHT_CONTROL = 0x9D;
constexpr int KEY_LEFT = 0xCB;
constexpr int KEY_RIGHT = 0xCD;
constexpr int KEY_UP = 0xC8;
constexpr int KEY_DOWN = 0xD0;

// The top bit of a key's state byte means pressed. Without a keyboard state every key counts as
// up.
bool keyDown(int code) { return gKeyState != nullptr && (gKeyState[code] & 0x80) != 0; }

// Both ends: a map narrower or shorter than the screen is shown from its left or top edge, so
// no zoom can push part of it off the screen where no scrolling brings it back.
void clampScroll()
{
    // The inner max keeps the upper limit from falling below 0, which std::clamp does not allow.
    // At zoom 8 the map is 512 pixels a side, so x is held at 0 (512 - 640 is negative) and y may
    // run from 0 to 32.
    gScrollX2D = std::clamp(gScrollX2D, 0, std::max(gMapWidth2D - MAP_SCREEN_WIDTH, 0));
    gScrollY2D = std::clamp(gScrollY2D, 0, std::max(gMapHeight2D - MAP_SCREEN_HEIGHT, 0));
}

// Moves the picture with the scroll: the part that stays visible is copied shifted from the map
// buffer, and only the uncovered strips are rendered.
void scrollPicture(int oldX, int oldY)
{
    PixelBuffer2D* buffer = gSurfaceLock2D->lock();
    if (buffer == nullptr)
    {
        return;
    }
    std::memcpy(buffer->pixels, gMapBuffer2D, sizeof gMapBuffer2D);
    const int dx = oldX - gScrollX2D;
    const int dy = oldY - gScrollY2D;
    copyShifted2D(buffer->pixels, dx, dy);
    gSurfaceLock2D->unlock();
    const int ady = std::abs(dy);
    const int adx = std::abs(dx);
    // The side strip leaves out the rows that the top or bottom strip covers, so no corner is
    // rendered twice. Scrolling from (100, 50) to (103, 47) gives dx = -3 and dy = 3: first the
    // top 3 rows at full width, then 3 columns from x = 637, y = 3, 477 rows high.
    const int stripTop = dy > 0 ? ady : 0;
    if (dy > 0)
    {
        render2DRegion(0, 0, MAP_SCREEN_WIDTH, ady);
    }
    if (dx != 0)
    {
        render2DRegion(dx > 0 ? 0 : MAP_SCREEN_WIDTH - adx, stripTop, adx, MAP_SCREEN_HEIGHT - ady);
    }
    if (dy < 0)
    {
        render2DRegion(0, MAP_SCREEN_HEIGHT - ady, MAP_SCREEN_WIDTH, ady);
    }
}

void stepTool()
{
    // The tool gets the zoom and scroll before the mouse position, and all of them before apply,
    // so it works with this frame's view even after a scroll or zoom.
    gCurrentTool2D->setZoom(gZoom2D);
    gCurrentTool2D->setScroll(gScrollX2D, gScrollY2D);
    gLeftButton2D = (gMouseButtons & MOUSE_BUTTON_LEFT) != 0 ? 1 : 0;
    gRightButton2D = (gMouseButtons & MOUSE_BUTTON_RIGHT) != 0 ? 1 : 0;
    gCurrentTool2D->setInput(gMouseX, gMouseY, gLeftButton2D, gRightButton2D);
    // Every stroke of the left button is one undo group.
    if (gLeftButton2D == 1 && gStrokeEnded2D == 1)
    {
        // The group opens before apply and closes after it, so the edits of the first step and
        // those of the step that sees the release both belong to the stroke. gStrokeEnded2D keeps
        // a held button from opening a second group.
        gTerrainUndo.beginGroup();
        gStrokeEnded2D = 0;
    }
    gCurrentTool2D->apply();
    if (gLeftButton2D == 0 && gStrokeEnded2D == 0)
    {
        gTerrainUndo.endGroup();
        gStrokeEnded2D = 1;
    }
}

void showStatusLine()
{
    const int x = (gScrollX2D + gMouseX) * gZoom2D;
    const int z = (gScrollY2D + gMouseY) * gZoom2D;
    int height = static_cast<int>(gTerrain2D != nullptr ? gTerrain2D->heightAt(x, z) : 0.0f);
    int quality = 0;
    // Beyond the map's right or bottom edge, which a small map leaves visible on the screen,
    // height and quality show as -1. Exactly 4096 still counts as on the map.
    if (x > MAP_WORLD_SIZE || z > MAP_WORLD_SIZE)
    {
        height = -1;
        quality = -1;
    }
    char text[STATUS_TEXT_SIZE * 2] = "";
    const char* name = gCurrentTool2D != nullptr ? toolName2D(gCurrentTool2D->getType()) : nullptr;
    int used = 0;
    if (name != nullptr)
    {
        used = std::snprintf(text, sizeof text, "%s - ", name);
    }
    // snprintf returns the length the whole text needed, even when it was cut. That is why used is
    // compared with the buffer size before anything more is appended.
    used += std::snprintf(text + used, sizeof text - static_cast<size_t>(used),
                          "X: %d  Y: %d, Height = %d, SQ = %d, CB = %d", x, z, height, quality, 0);
    // While a road point is dragged, the snap frame it would take.
    if (gLeftButton2D != 0 && getCurrentTool2DType() == 24 && used < int(sizeof text))
    {
        SnapResult snap;
        findSnapObject(snap);
        if (snap.node != nullptr)
        {
            const char* object = snap.object->fileName ? snap.object->fileName.get() : "";
            std::snprintf(text + used, sizeof text - static_cast<size_t>(used),
                          " ... Snap To: %s, %s, (%f,%f)", object, snap.node->name, snap.x, snap.z);
        }
    }
    setStatusText("%s", text);
}

// The map view's answers to what its drawing asks.
class CMapViewAnswers2D final : public CMapViewQueries2D
{
  public:
    int currentToolType() const override { return getCurrentTool2DType(); }
    const CEditCurve* curveUnderConstruction() const override { return curveUnderConstruction2D(); }
    bool brushPosition(CVector3* out) const override { return brushPosition2D(out); }
};

const CMapViewAnswers2D gMapViewAnswers2D;

} // namespace

void init2DView(CTerrainEditorView* view, int factor)
{
    // Set before anything else because the setCurrentTool2D calls below already redraw the map.
    setMapViewQueries2D(gMapViewAnswers2D);
    gScrollX2D = 0;
    gScrollY2D = 0;
    // The factor must be at least 1, as computeMapExtent2D divides by the zoom. A factor of 4
    // gives 8 world units per pixel and a map of 512 x 512 pixels.
    gZoom2D = 2 * factor;
    gView2D = view;
    gTerrain2D = view != nullptr ? view->terrain() : nullptr;
    if (gSurfaceLock2D == nullptr)
    {
        gSurfaceLock2D = new CSurfaceLock2D();
    }
    // This also drops the two scroll bits; computeMapExtent2D below sets them again for the new
    // zoom, so it has to run after this line.
    gLayers2D = LAYER_ELEVATION;
    gGroundSampling2D = 0;
    setCurrentTool2D(nullptr);
    gLowerBound2D = 0;
    gUpperBound2D = 500;
    gStrokeEnded2D = 1;
    if (gTerrain2D != nullptr)
    {
        gTerrain = gTerrain2D;
    }
    computeMapExtent2D();
    setCurrentTool2D(new CPaintTool(view != nullptr ? view->terrain() : nullptr, MAP_SCALE_FACTOR));
}

void frame2DView()
{
    if (gSurfaceLock2D == nullptr)
    {
        return;
    }
    // The keyboard's state is read here as the 3D frame reads it; without this the arrow keys
    // would show the state of the last 3D frame.
    if (gInputSystem != nullptr)
    {
        gInputSystem->update();
        gInputSystem->cacheKeyboardState();
    }
    // Half of this is applied per frame: 3 map pixels, or 18 with either Control key held.
    const int step = keyDown(KEY_LEFT_CONTROL) || keyDown(KEY_RIGHT_CONTROL) ? 36 : 6;
    const int oldX = gScrollX2D;
    const int oldY = gScrollY2D;
    if ((gLayers2D & LAYER_SCROLL_X) != 0)
    {
        if (keyDown(KEY_LEFT))
        {
            gScrollX2D += step / 2;
        }
        else if (keyDown(KEY_RIGHT))
        {
            gScrollX2D -= step / 2;
        }
    }
    if ((gLayers2D & LAYER_SCROLL_Y) != 0)
    {
        if (keyDown(KEY_UP))
        {
            gScrollY2D += step / 2;
        }
        else if (keyDown(KEY_DOWN))
        {
            gScrollY2D -= step / 2;
        }
    }
    // Clamping comes before the comparison, so an arrow key held at the edge of the map does not
    // count as scrolling and the tool still gets its step.
    clampScroll();
    if (gScrollX2D != oldX || gScrollY2D != oldY)
    {
        scrollPicture(oldX, oldY);
        // A frame that scrolls ends here: the tool is not stepped and the status line keeps its
        // text until a frame without movement.
        return;
    }
    if (gCurrentTool2D != nullptr)
    {
        stepTool();
    }
    // Comes after the tool's step so that the overlays show what the tool has just changed.
    render2DRegion(0, 0, 0, 0);
    showStatusLine();
}

void present2DView()
{
    if (gSurfaceLock2D != nullptr)
    {
        gSurfaceLock2D->present();
    }
}

void computeMapExtent2D()
{
    gMapWidth2D = MAP_WORLD_SIZE / gZoom2D;
    gMapHeight2D = MAP_WORLD_SIZE / gZoom2D;
    // Once the map has been wider or taller than the screen, scrolling along it stays allowed.
    if (gMapWidth2D > MAP_SCREEN_WIDTH)
    {
        gLayers2D |= LAYER_SCROLL_X;
    }
    if (gMapHeight2D > MAP_SCREEN_HEIGHT)
    {
        gLayers2D |= LAYER_SCROLL_Y;
    }
    if (gCurrentTool2D != nullptr)
    {
        gCurrentTool2D->setZoom(gZoom2D);
    }
}

void changeZoom2D(int delta)
{
    const int old = gZoom2D;
    // Steps of 2 and the floor of 2 keep the zoom even and never zero: from 8, a delta of -4 would
    // give 0 and is held at 2.
    gZoom2D = std::max(gZoom2D + 2 * delta, 2);
    computeMapExtent2D();
    if (gZoom2D == old)
    {
        return;
    }
    // The screen centres on the 3D brush; without one the world point at its centre stays there.
    CVector3 centre{float((gScrollX2D + MAP_SCREEN_WIDTH / 2) * old), 0.0f,
                    float((gScrollY2D + MAP_SCREEN_HEIGHT / 2) * old)};
    // When there is no brush this leaves centre alone, so the screen's centre, worked out with the
    // old zoom, stays in use. From zoom 8 and scroll (0, 32) the centre is (2560, 2176), and zoom
    // 4 then gives scroll (320, 304).
    brushPosition2D(&centre);
    gScrollX2D = int(centre.x) / gZoom2D - MAP_SCREEN_WIDTH / 2;
    gScrollY2D = int(centre.z) / gZoom2D - MAP_SCREEN_HEIGHT / 2;
    clampScroll();
    redraw2DView();
}

uint32_t toggleLayer2D(uint32_t bit)
{
    // Exclusions apply only when a layer is switched on, and only when bit is exactly one layer.
    // From 0x1000, switching on textures drops elevation and adds the grid, giving 0x2400;
    // switching elevation on again gives 0x1000. Switching a layer off touches no other.
    if ((gLayers2D & bit) == 0)
    {
        if (bit == LAYER_GRID)
        {
            gLayers2D &= ~LAYER_ELEVATION;
        }
        else if (bit == LAYER_ELEVATION)
        {
            gLayers2D &= ~(LAYER_TEXTURE | LAYER_GRID);
        }
        else if (bit == LAYER_TEXTURE)
        {
            gLayers2D &= ~LAYER_ELEVATION;
            gLayers2D |= LAYER_GRID;
        }
        gLayers2D |= bit;
    }
    else
    {
        gLayers2D &= ~bit;
    }
    redraw2DView();
    return gLayers2D;
}

void toggleGroundSampling2D()
{
    gGroundSampling2D ^= 1;
    redraw2DView();
}

void setCurrentTool2D(CTool2D* tool)
{
    // The new tool must not be the one already current, since that one is deleted here. Pointers
    // obtained earlier from getCurrentTool2D become invalid.
    delete gCurrentTool2D;
    gCurrentTool2D = tool;
    if (tool != nullptr)
    {
        tool->setScroll(gScrollX2D, gScrollY2D);
    }
    redraw2DView();
}

CTool2D* getCurrentTool2D() { return gCurrentTool2D; }

// Type 0 stands for no tool and has no entry in the name table.
int getCurrentTool2DType() { return gCurrentTool2D != nullptr ? gCurrentTool2D->getType() : 0; }

const CEditCurve* curveUnderConstruction2D()
{
    return gCurrentTool2D != nullptr ? gCurrentTool2D->curveUnderConstruction() : nullptr;
}

// On false, out is left unchanged; changeZoom2D relies on this for its fallback centre.
bool brushPosition2D(CVector3* out)
{
    const CTerrainBrush* brush = gView2D != nullptr ? gView2D->currentBrush() : nullptr;
    if (brush == nullptr)
    {
        return false;
    }
    *out = brush->position();
    return true;
}

const char* toolName2D(int type)
{
    for (const ToolName& entry : TOOL_NAMES_2D)
    {
        if (entry.code == type)
        {
            return entry.name;
        }
    }
    return nullptr;
}

void shutdown2DView()
{
    // The terrain may be gone already: nothing is drawn from here on.
    gView2D = nullptr;
    gTerrain2D = nullptr;
    // This still ends in a redraw, so the view and terrain pointers are cleared before it and the
    // surface is released after it.
    setCurrentTool2D(nullptr);
    gCurrentMaterial2D.reset();
    if (gSurfaceLock2D != nullptr)
    {
        gSurfaceLock2D->release();
        gSurfaceLock2D = nullptr;
    }
}
