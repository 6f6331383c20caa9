#pragma once

#include "editor/CommandSink.h"
#include "editor/tools/CTool2D.h"

class CEditCurve;

// Evens out the terrain along the road nearest a click: heights on the 16-unit grid within the
// smoothing width of the road relax toward their neighbours for a time given by the factor,
// leaving the ground near the road's ends as it is. The road polygons are then placed again
// through the window's command sent to send.
class CSmoothRoadTool : public CTool2D
{
  public:
    CSmoothRoadTool(CTerrainEditorView* view, CommandSink send);
    void apply() override;

    // Asks for the four values; false on Cancel.
    bool askSettings();
    // Smooths the terrain along the road with the tool's values.
    void smoothRoad(const CEditCurve& road);

    double factor = 10.0;
    double width = 26.0;  // world units from the centre line
    double radius = 26.0; // world units around either end left alone
    double bankingSpeed = 0.0;

  private:
    CommandSink m_send;
    int m_previousLeft = 0;
};

// Of the roads with a point picked within 10 map units of the mouse, the one whose picked point is
// closest; null when none.
const CEditCurve* findNearestRoad2D();
