/*
 * Holds the map view's current answers behind a pointer that starts at defaults and is never null.
 */
#include "editor/map2d/CMapViewQueries2D.h"

namespace
{

const CMapViewQueries2D gNoMapView;
const CMapViewQueries2D* gMapViewQueries = &gNoMapView;

} // namespace

const CMapViewQueries2D& mapViewQueries2D() { return *gMapViewQueries; }

void setMapViewQueries2D(const CMapViewQueries2D& queries) { gMapViewQueries = &queries; }
