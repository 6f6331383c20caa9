#pragma once

#include "core/CList.h"
#include "core/CVector3.h"
#include "editor/tools/CurveLists.h"

class CObjectHeader;
class CTerrainEditorView;

// Map walls live in the terrain's map-wall set only while the terrain file is written or read;
// the designer edits them as paths named "mapwall". Before a save (beforeSave true) the mapwall
// paths become walls oriented by the user entity; after a load or save the walls become paths
// again and the set is emptied. Always true.
bool postLoadMapWalls(CTerrainEditorView& view, CurveList& paths, bool beforeSave);

// Takes every path named "mapwall" (any case) out of the list.
void removeMapWallPaths(CurveList& paths);
// True for a curve without points, or whose first point is exactly a point of a listed curve.
bool isDuplicateWall(const CurveList& paths, const CEditCurve& curve);
// Winding-angle test in the x-z plane; false for a point on a corner.
bool isInsideWall(const CVector3& point, const CVector3* points, int count);
// Where the object of the "User_Header" block stands; (-1000000, 0, -1000000) without one.
CVector3 findUserEntityPosition(CList<CObjectHeader>& drawList);
