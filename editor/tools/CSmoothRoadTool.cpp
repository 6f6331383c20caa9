#include "editor/tools/CSmoothRoadTool.h"

#include "editor/CDialogObject.h"
#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/EditorWindow.h"
#include "editor/map2d/MapRenderer2D.h"
#include "editor/map2d/MapView2D.h"
#include "editor/tools/CCurveTools2D.h"
#include "editor/tools/CEditRoad.h"
#include "editor/tools/CurveLists.h"
#include "editor/tools/RoadTypes.h"
#include "platform/CPlatform.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace
{

constexpr int GRID = 16; // world units between samples

struct SmoothCell
{
    float x;
    float z;
    double height;
    double weight;
    double change = 0.0;
};

// The road's centre line as points: a path's own points, a Bezier road sampled 20 times a span.
std::vector<CVector3> centreLine(const CEditCurve& road)
{
    std::vector<CVector3> line;
    if (road.kind == CEditCurve::KIND_ROAD)
    {
        const std::vector<RoadKnot>* knots = static_cast<const CEditRoad&>(road).getKnots();
        for (size_t i = 0; knots != nullptr && i < knots->size(); ++i)
        {
            for (int step = 0; step < 20 && i + 1 < knots->size(); ++step)
            {
                line.push_back(bezierPoint((*knots)[i], (*knots)[i + 1], step * 0.05));
            }
            if (i + 1 == knots->size())
            {
                line.push_back((*knots)[i].pos);
            }
        }
    }
    else if (road.getPointList() != nullptr)
    {
        line = *road.getPointList();
    }
    return line;
}

double distanceToSegment(double x, double z, const CVector3& a, const CVector3& b)
{
    const double dx = b.x - a.x;
    const double dz = b.z - a.z;
    const double length = dx * dx + dz * dz;
    const double t =
        length > 0.0 ? std::clamp(((x - a.x) * dx + (z - a.z) * dz) / length, 0.0, 1.0) : 0.0;
    return distance2D(x, z, a.x + t * dx, a.z + t * dz);
}

// The grid points within width of the centre line, weighted 1 on the line down to 0 at width.
std::map<int64_t, SmoothCell>
collectSamples(const CTerrain& terrain, const std::vector<CVector3>& line, double width)
{
    std::map<int64_t, SmoothCell> cells;
    for (size_t i = 0; i < line.size(); ++i)
    {
        const CVector3& a = line[i];
        const CVector3& b = line[i + 1 < line.size() ? i + 1 : i];
        const int x0 = std::max(0, int((std::min(a.x, b.x) - width) / GRID));
        const int x1 = std::min(255, int((std::max(a.x, b.x) + width) / GRID) + 1);
        const int z0 = std::max(0, int((std::min(a.z, b.z) - width) / GRID));
        const int z1 = std::min(255, int((std::max(a.z, b.z) + width) / GRID) + 1);
        for (int row = z0; row <= z1; ++row)
        {
            for (int column = x0; column <= x1; ++column)
            {
                const float x = float(column * GRID);
                const float z = float(row * GRID);
                const double d = distanceToSegment(x, z, a, b);
                if (d >= width)
                {
                    continue;
                }
                const int64_t key = column + 65536LL * row;
                const double weight = 1.0 - d / width;
                auto found = cells.find(key);
                if (found == cells.end())
                {
                    cells.emplace(key, SmoothCell{x, z, terrain.heightAt(x, z), weight});
                }
                else
                {
                    found->second.weight = std::max(found->second.weight, weight);
                }
            }
        }
    }
    return cells;
}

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

    void accept(DialogDescription&) override {}

  private:
    void add(DialogDescription& dialog, int id, const char* name, double* value, double maximum)
    {
        DialogField& field = dialog.addEdit(id, name, "");
        exchangeDlgDouble(field, nullptr, value, nullptr, nullptr);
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
        const double d = p != nullptr ? distance2D(mx, mz, p->x / gZoom2D, p->z / gZoom2D) : 0.0;
        if (p != nullptr && d < bestDistance)
        {
            bestDistance = d;
            best = road.get();
        }
    }
    return best;
}

CSmoothRoadTool::CSmoothRoadTool(CTerrainEditorView* view)
    : CTool2D(view != nullptr ? view->terrain() : nullptr, MAP_SCALE_FACTOR)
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
    const std::vector<CVector3> line = centreLine(road);
    if (m_terrain == nullptr || line.empty())
    {
        return;
    }
    std::map<int64_t, SmoothCell> cells = collectSamples(*m_terrain, line, width);
    const CVector3& first = line.front();
    const CVector3& last = line.back();
    const float dt = 0.01f;
    for (double t = 0.0; t < factor; t += dt)
    {
        for (auto& [key, cell] : cells)
        {
            for (const int64_t neighbour : {key - 65536, key + 65536, key - 1, key + 1})
            {
                const auto found = cells.find(neighbour);
                if (found != cells.end())
                {
                    cell.change += found->second.weight * (cell.height - found->second.height);
                }
            }
        }
        for (auto& [key, cell] : cells)
        {
            if (distance2D(cell.x, cell.z, first.x, first.z) >= radius &&
                distance2D(cell.x, cell.z, last.x, last.z) >= radius)
            {
                cell.height -= dt * cell.change;
            }
            cell.change = 0.0;
        }
    }
    for (const auto& [key, cell] : cells)
    {
        m_terrain->setHeightAt(cell.x, cell.z, static_cast<float>(cell.height));
    }
    sendCommand(40170);
}

void CSmoothRoadTool::apply()
{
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
