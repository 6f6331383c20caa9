#pragma once

#include "core/CRefCounted.h"
#include "core/CVector3.h"

#include <cstdint>

class CMaterial;
class CObjectHeader;
class CSurfaceLock2D;
class CTerrain;
class CEntityList;

// Layer bits of the 2D map.
constexpr uint32_t LAYER_SCROLL_X = 0x1;     // the map is wider than the screen
constexpr uint32_t LAYER_SCROLL_Y = 0x2;     // the map is taller than the screen
constexpr uint32_t LAYER_ROAD = 0x100;       // road curves
constexpr uint32_t LAYER_PATHING = 0x200;    // path curves
constexpr uint32_t LAYER_GRID = 0x400;       // elevation grid
constexpr uint32_t LAYER_ELEVATION = 0x1000; // elevation colours and the guide curves
constexpr uint32_t LAYER_TEXTURE = 0x2000;   // terrain textures
constexpr uint32_t LAYER_OBJECT = 0x8000;    // objects and their snap nodes

constexpr int MAP_WORLD_SIZE = 4096; // world units along each side of the map
constexpr int MAP_SCALE_FACTOR = 4;  // the factor the program starts the map with

// The one 2D map of the program.
extern uint16_t gMapBuffer2D[640 * 480]; // the last finished picture
extern uint32_t gLayers2D;
extern uint32_t gGroundSampling2D; // bit 0: sample the ground surface, not the height grid
extern int gZoom2D;                // world units per map pixel; even, at least 2
extern int gMapWidth2D;
extern int gMapHeight2D;
extern int gScrollX2D; // map pixel at the screen's top-left corner
extern int gScrollY2D;
extern int gRenderedScrollX2D; // scroll of the last finished render
extern int gRenderedScrollY2D;
extern CTerrain* gTerrain2D;
extern CSurfaceLock2D* gSurfaceLock2D;
extern CRef<CMaterial> gCurrentMaterial2D; // what the 2D texture tools paint
extern int gUpperBound2D;                  // heights mapped onto the colour ramp
extern int gLowerBound2D;
extern int gLeftButton2D;
extern int gRightButton2D;
extern int gStrokeEnded2D; // 0 while the left button is held in the view

int isLayerOn2D(uint32_t bit);
CSurfaceLock2D* getSurfaceLock2D();
CEntityList* getWorldObjectList();
CObjectHeader* getChosenObject2D();
void setChosenObject2D(CObjectHeader* object);
int getUpperColourBound2D();
void setUpperColourBound2D(int bound);
int getLowerColourBound2D();
void setLowerColourBound2D(int bound);
int getZoom2D();

void worldToMap2D(const CVector3* world, int out[2]);
void worldToMap2DF(const CVector3* world, CVector3* out);
CVector3 worldToMapVec2D(const CVector3* world);
CVector3 mapToWorld2D(const float map[2]);
