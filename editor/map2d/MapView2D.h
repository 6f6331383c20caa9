#pragma once

#include "core/CVector3.h"
#include "editor/map2d/MapState2D.h"

#include <cstdint>

class CEditCurve;
class CTerrainEditorView;
class CTool2D;

// The terrain view the map shows, whose 3D brush it marks.
extern CTerrainEditorView* gView2D;

void init2DView(CTerrainEditorView* view, int factor);
// One pass of the main loop in 2D terrain mode: scrolling, the tool's step, the status line.
void frame2DView();
// Shows what frame2DView drew.
void present2DView();
void computeMapExtent2D();
// Zooms out by delta steps of 2 (negative zooms in).
void changeZoom2D(int delta);
// Switches a layer (with the layers it excludes) and returns the new layer bits; 0 only redraws.
uint32_t toggleLayer2D(uint32_t bit);
void toggleGroundSampling2D();
// Deletes the previous tool and makes this one (or none) current.
void setCurrentTool2D(CTool2D* tool);
CTool2D* getCurrentTool2D();
int getCurrentTool2DType();
// The curve the current tool is placing, or null.
const CEditCurve* curveUnderConstruction2D();
// The position of the terrain view's current 3D brush; false without a terrain view or a brush.
bool brushPosition2D(CVector3* out);
// The status name of a tool type, null when the table has none.
const char* toolName2D(int type);

void shutdown2DView();
