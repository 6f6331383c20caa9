/*
 * Relaxes terrain heights along a road clicked on the 2D map. When the left button comes up, apply
 * finds the nearest road, lets the user edit the settings and, unless that is cancelled, has
 * smoothRoad collect height samples into a table of cells. The relaxation steps run on that table
 * alone; the terrain is written once after the last step, and then the command goes out through
 * m_send.
 */
#include "editor/tools/CSmoothRoadTool.h"

#include "editor/CDialogObject.h"
#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/map2d/MapRenderer2D.h"
#include "editor/map2d/MapState2D.h"
#include "editor/tools/CCurveTools2D.h"
#include "editor/tools/CEditRoad.h"
#include "editor/tools/CurveLists.h"
#include "editor/tools/RoadTypes.h"
#include "platform/CPlatform.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace
{

// The four edits of "Smooth Selected Road", each checked against its range in order.
class CSmoothRoadDialog : public CDialogObject
{
  public:
    explicit CSmoothRoadDialog(CSmoothRoadTool& tool) : m_tool(tool) {}

    int templateId() const override { return 208; }

    void describe(DialogDescription& dialog) override
    {
        dialog.title = "Smooth Selected Road";
        add(dialog, 1007, "Road Smoothing Factor", &m_tool.factor, 1000.0);
        add(dialog, 1289, "Smoothing Width", &m_tool.width, 200.0);
        add(dialog, 1290, "Exclusion Radius", &m_tool.radius, 200.0);
        add(dialog, 1292, "Banking Speed", &m_tool.bankingSpeed, 200.0);
    }

    // Empty because the fields' validators exchange the values with the tool themselves.
    void accept(DialogDescription&) override {}

  private:
    void add(DialogDescription& dialog, int id, const char* name, double* value, double maximum)
    {
        DialogField& field = dialog.addEdit(id, name, "");
        exchangeDlgDouble(field, nullptr, value, nullptr, nullptr);
        // The captures are copies because the validator runs after add has returned. The value
        // pointer stays good, as the tool outlives the dialog, which is a local of askSettings.
        field.validator = [name, value, maximum](DialogField& entry)
        {
            static const double MINIMUM = 0.0;
            return exchangeDlgDouble(entry, name, value, &MINIMUM, &maximum) != 0;
        };
    }

    CSmoothRoadTool& m_tool;
};

} // namespace

const CEditCurve* findNearestRoad2D()
{
    const double mx = gMouseX + gScrollX2D;
    const double mz = gMouseY + gScrollY2D;
    const CEditCurve* best = nullptr;
    double bestDistance = 1000000.0;
    for (const auto& road : getRoadList())
    {
        const CVector3* p = findCurvePoint2D(*road, float(mx), float(mz));
        // The curve's point is divided by the zoom to compare with the mouse in map units: at zoom
        // 4, a world x of 400 becomes 100. Of two equally near roads the first in the list stays.
        const double d = p != nullptr ? distance2D(mx, mz, p->x / gZoom2D, p->z / gZoom2D) : 0.0;
        if (p != nullptr && d < bestDistance)
        {
            bestDistance = d;
            best = road.get();
        }
    }
    return best;
}

CSmoothRoadTool::CSmoothRoadTool(CTerrainEditorView* view, CommandSink send)
    : CTool2D(view != nullptr ? view->terrain() : nullptr, MAP_SCALE_FACTOR),
      m_send(std::move(send))
{
    m_type = 32;
}

bool CSmoothRoadTool::askSettings()
{
    // The dialog edits the tool's values directly; Cancel puts the old ones back.
    const double kept[4] = {factor, width, radius, bankingSpeed};
    CSmoothRoadDialog dialog(*this);
    if (dialog.runModal() != 0)
    {
        return true;
    }
    factor = kept[0];
    width = kept[1];
    radius = kept[2];
    bankingSpeed = kept[3];
    return false;
}

void CSmoothRoadTool::smoothRoad(const CEditCurve& road)
{
    const CVector3* first = nullptr;
    const CVector3* last = nullptr;
    road.getEndpoints(&first, &last);
    if (m_terrain == nullptr || first == nullptr)
    {
        return;
    }
    RoadSmoothTable cells;
    // The last argument is true only for a banking speed above 0.00001, so the default of 0 leaves
    // it off.
    road.collectSmoothingSamples(*m_terrain, cells, width, bankingSpeed > 0.00001);
    const float dt = 0.01f;
    // A factor of 10 runs about 1000 steps of 0.01. A factor of 0 runs none, and the sampled
    // heights are still written back.
    for (double t = 0.0; t < factor; t += dt)
    {
        for (auto& [key, cell] : cells)
        {
            // Keys 65536 apart are neighbours along one grid axis, keys 1 apart along the other. A
            // neighbour that is not in the table adds nothing, so ground outside the strip has no
            // pull on its edge.
            for (const int64_t neighbour : {key - 65536, key + 65536, key - 1, key + 1})
            {
                const auto found = cells.find(neighbour);
                if (found != cells.end())
                {
                    cell.change += found->second.weight * (cell.height - found->second.height);
                }
            }
        }
        // A second pass, so that the sums above all use heights of the same step, whatever the
        // order of the cells. A cell at 10 with one neighbour at 6 of weight 1 has a change of 4
        // and drops to 9.96.
        for (auto& [key, cell] : cells)
        {
            // Cells closer than the radius to either end keep their height but still pull on their
            // neighbours.
            if (distance2D(cell.x, cell.z, first->x, first->z) >= radius &&
                distance2D(cell.x, cell.z, last->x, last->z) >= radius)
            {
                cell.height -= dt * cell.change;
            }
            // Reset for the held cells too, or their sums would run on from step to step.
            cell.change = 0.0;
        }
    }
    for (const auto& [key, cell] : cells)
    {
        m_terrain->setHeightAt(float(cell.x), float(cell.z), static_cast<float>(cell.height));
    }
    m_send(40170); // places the road polygons again, refreshing the whole terrain
}

void CSmoothRoadTool::apply()
{
    // Acts on the one call where the button goes from down to up; m_previousLeft must therefore be
    // updated at the end of each call.
    if (m_previousLeft != 0 && m_left == 0)
    {
        const CEditCurve* road = findNearestRoad2D();
        if (road != nullptr && askSettings())
        {
            smoothRoad(*road);
            redraw2DView();
            showMessageBox("terrain adjusted", "", MessageButtons::OK);
        }
    }
    m_previousLeft = m_left;
}
