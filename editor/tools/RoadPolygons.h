#pragma once

#include "core/CList.h"
#include "editor/tools/CurveLists.h"

class CEditCurve;
class CEditRoad;
class CRoad;
class CTerrain;

// The road objects of the last placement, in road-list order; each holds one reference for this
// list and one for the world's update list.
extern CList<CRoad> gRoadPolygonList;

// Turns every curve of the road list into a road object, smoothing the terrain under each one
// first when adjustTerrain is set; the terrain's derived data is refreshed once before.
void placeRoadPolygons(CTerrain* terrain, const CurveList& roads, bool adjustTerrain);
// Empties the clusters' road spans and releases the placed road objects.
void removeRoadPolygons(CTerrain* terrain);
// One road object with one reference, its type's texture and lanes when the curve has a type.
CRoad* buildStraightRoadObject(const CEditCurve& curve);
CRoad* buildCurvedRoadObject(const CEditRoad& road);
void clearClusterRoadSpans(CTerrain* terrain);
