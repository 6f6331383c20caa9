/*
 * Holds the state that the 2D map's view, tools and drawing share, and converts between world
 * positions and screen pixels. World x and z divided by the zoom give a map pixel, and subtracting
 * the scroll gives the screen pixel. All conversions read the current globals, so their results
 * are only valid until the zoom or scroll changes.
 */
#include "editor/map2d/MapState2D.h"

#include "core/CEntity.h"
#include "display/CMaterial.h"

uint16_t gMapBuffer2D[640 * 480];
uint32_t gLayers2D = LAYER_ELEVATION;
uint32_t gGroundSampling2D = 0;
int gZoom2D = 2 * MAP_SCALE_FACTOR;
int gMapWidth2D = MAP_WORLD_SIZE / (2 * MAP_SCALE_FACTOR);
int gMapHeight2D = MAP_WORLD_SIZE / (2 * MAP_SCALE_FACTOR);
int gScrollX2D = 0;
int gScrollY2D = 0;
int gRenderedScrollX2D = 0;
int gRenderedScrollY2D = 0;
CTerrain* gTerrain2D = nullptr;
CSurfaceLock2D* gSurfaceLock2D = nullptr;
CRef<CMaterial> gCurrentMaterial2D;
int gUpperBound2D = 500;
int gLowerBound2D = 0;
int gLeftButton2D = 0;
int gRightButton2D = 0;
int gStrokeEnded2D = 1;

namespace
{

CObjectHeader* gChosenObject2D = nullptr;

} // namespace

int isLayerOn2D(uint32_t bit) { return (gLayers2D & bit) != 0 ? 1 : 0; }

CSurfaceLock2D* getSurfaceLock2D() { return gSurfaceLock2D; }

CEntityList* getWorldObjectList() { return gWorldObjects; }

CObjectHeader* getChosenObject2D() { return gChosenObject2D; }

void setChosenObject2D(CObjectHeader* object) { gChosenObject2D = object; }

int getUpperColourBound2D() { return gUpperBound2D; }

void setUpperColourBound2D(int bound) { gUpperBound2D = bound; }

int getLowerColourBound2D() { return gLowerBound2D; }

void setLowerColourBound2D(int bound) { gLowerBound2D = bound; }

int getZoom2D() { return gZoom2D; }

void worldToMap2D(const CVector3* world, int out[2])
{
    // The division is truncated before the scroll is taken off, so a world point keeps its map
    // pixel at every scroll. At zoom 8 and scroll 100, x = 1003 gives 125 - 100 = 25, where
    // worldToMap2DF gives 25.375.
    out[0] = static_cast<int>(world->x / gZoom2D) - gScrollX2D;
    out[1] = static_cast<int>(world->z / gZoom2D) - gScrollY2D;
}

void worldToMap2DF(const CVector3* world, CVector3* out)
{
    *out = CVector3{world->x / gZoom2D - gScrollX2D, world->z / gZoom2D - gScrollY2D, 0.0f};
}

CVector3 worldToMapVec2D(const CVector3* world)
{
    CVector3 map;
    worldToMap2DF(world, &map);
    return map;
}

CVector3 mapToWorld2D(const float map[2])
{
    // Undoes worldToMap2DF for x and z; the height is not recoverable and comes back as 0.
    return CVector3{(gScrollX2D + map[0]) * gZoom2D, 0.0f, (gScrollY2D + map[1]) * gZoom2D};
}
