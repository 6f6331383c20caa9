/*
 * Places copies of an object file along a guide road clicked on the 2D map. apply hands the picked
 * guide to stringRoad once per press; stringRoad walks the Bezier segments in fine steps and calls
 * putDown whenever the walk has gone beyond the spacing. putDown loads an object, enters it in the
 * world's lists and turns it toward the next position. File name, folder, spacing and angle stay
 * in the tool between clicks.
 */
#include "editor/tools/CStringedObjectTool.h"

#include "core/CEntity.h"
#include "core/CObjectBuilder.h"
#include "core/ResourceFiles.h"
#include "editor/CDialogObject.h"
#include "editor/CMissionWorld.h"
#include "editor/FileDialogs.h"
#include "editor/map2d/MapRenderer2D.h"
#include "editor/tools/CCurveTools2D.h"
#include "editor/tools/CEditRoad.h"
#include "objects/CTree.h"
#include "objects/CTreeManager.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// The height from which groundAt probes, far above the terrain.
constexpr float GROUND_PROBE = 1.0e16f;
// Gives about 10000 steps a segment. One 1000 units long is sampled every 0.1 units on average,
// which limits how far a position overshoots the spacing.
constexpr float STEP = 0.0001f; // of t along a segment

class CStringedObjectDialog : public CDialogObject
{
  public:
    explicit CStringedObjectDialog(CStringedObjectTool& tool) : m_tool(tool) {}
    int templateId() const override { return 197; }
    void describe(DialogDescription& dialog) override
    {
        dialog.title = "Stringed Object Properties";
        dialog.addEdit(1272, "Spacing", std::to_string(m_tool.spacing));
        dialog.addEdit(1271, "Geometry Filename:", m_tool.geometryFile());
        dialog.addEdit(1273, "Angle of Orientation:", std::to_string(int(m_tool.angle)));
    }
    void accept(DialogDescription& dialog) override
    {
        m_tool.spacing = std::atoi(dialog.text(1272, 31).c_str());
        m_tool.angle = std::atoi(dialog.text(1273, 31).c_str());
        // A name that is refused leaves the old one in place, while the spacing and angle above
        // are taken all the same.
        m_tool.setGeometryFile(dialog.text(1271, 259).c_str());
    }

  private:
    CStringedObjectTool& m_tool;
};

// The cubic Bezier between two knots, with a's out-handle and b's in-handle as inner control
// points. Height stays 0 because the caller asks the terrain for it. For x values 0, 10, 20 and
// 30, t = 0.5 gives 3.75 + 7.5 + 3.75 = 15.
CVector3 bezierXZ(const RoadKnot& a, const RoadKnot& b, double t)
{
    const double u = 1.0 - t;
    const auto at = [&](double p0, double p1, double p2, double p3)
    { return p0 * u * u * u + 3.0 * p1 * t * u * u + 3.0 * p2 * t * t * u + p3 * t * t * t; };
    return {float(at(a.pos.x, a.handleOut.x, b.handleIn.x, b.pos.x)), 0.0f,
            float(at(a.pos.z, a.handleOut.z, b.handleIn.z, b.pos.z))};
}

} // namespace

CStringedObjectTool::CStringedObjectTool(
    CTerrain* terrain, CMissionWorld* world, int zoom, CSurfaceLock2D* lock, CurveList& guides)
    : CTool2D(terrain, zoom), m_guides(guides), m_lock(lock), m_world(world)
{
    m_type = 29;
}

bool CStringedObjectTool::setGeometryFile(const char* name)
{
    if (name == nullptr || std::strlen(name) >= GEOMETRY_NAME_SIZE)
    {
        return false;
    }
    std::snprintf(m_geometryFile, sizeof m_geometryFile, "%s", name);
    return true;
}

void CStringedObjectTool::showPropertiesDialog()
{
    if (const char* path = chooseObjectFile())
    {
        const ChosenFile chosen = splitChosenFile(path);
        if (setGeometryFile(chosen.name.c_str()))
        {
            // The folder is taken only along with an accepted name, so a refused choice changes
            // neither.
            m_geometryFolder = chosen.folder;
        }
    }
    CStringedObjectDialog(*this).runModal();
}

void CStringedObjectTool::apply()
{
    if (m_left == 0)
    {
        m_clickLatch = false;
        return;
    }
    // The latch holds until a call sees the button up, so a held button strings the road only
    // once.
    if (m_clickLatch)
    {
        return;
    }
    const CEditCurve* picked =
        pickCurve2D(m_guides, float(m_cursorX + m_scrollX), float(m_cursorY + m_scrollY));
    if (picked != nullptr && picked->kind == CEditCurve::KIND_ROAD)
    {
        stringRoad(*picked);
    }
    m_left = 0;
    redraw2DView();
    // This must come after stringRoad, since picked points to a curve owned by this list.
    std::erase_if(m_guides, [](const std::unique_ptr<CEditCurve>& c) { return c->isEmpty(); });
    m_clickLatch = true;
}

int CStringedObjectTool::stringRoad(const CEditCurve& curve)
{
    const auto* road = dynamic_cast<const CEditRoad*>(&curve);
    const std::vector<RoadKnot>* knots = road != nullptr ? road->getKnots() : nullptr;
    if (knots == nullptr || knots->empty() || m_geometryFile[0] == '\0')
    {
        return 0;
    }
    const auto ground = [&](float x, float z)
    { return m_terrain->groundAt(x, GROUND_PROBE, z, nullptr, nullptr, true); };
    // The positions reached so far, beginning with the first knot. The newest one has no object
    // yet: its heading is known only once the next position is found.
    std::vector<CVector3> table{(*knots)[0].pos};
    table.reserve(MAX_POSITIONS);
    int placed = 0;
    for (size_t k = 0; k + 1 < knots->size(); ++k)
    {
        for (float t = STEP; t < 1.0f; t += STEP)
        {
            // The start counts as a position, so a full table of 1000 means 999 objects. Returning
            // here ends the remaining segments as well.
            if (table.size() >= size_t(MAX_POSITIONS))
            {
                return placed;
            }
            const CVector3 q = bezierXZ((*knots)[k], (*knots)[k + 1], t);
            const CVector3 e = table.back();
            // Both heights come from the ground, so climbing counts toward the spacing. A move of
            // 6 across and 8 up is a distance of 10, which does not yet exceed a spacing of 10.
            const float gE = ground(e.x, e.z);
            const float gQ = ground(q.x, q.z);
            CVector3 d{q.x - e.x, gQ - gE, q.z - e.z};
            const float distance = d.length();
            if (float(spacing) < distance)
            {
                // Brought to unit length, since putDown uses it as a row of the object's matrix,
                // where another length would stretch the object.
                d.scale(0.99999988f / distance);
                table.push_back({q.x, gQ, q.z});
                putDown(e.x, e.z, d);
                ++placed;
            }
        }
    }
    return placed;
}

void CStringedObjectTool::putDown(float x, float z, const CVector3& d)
{
    CObjectHeader* object = nullptr;
    {
        // The inner scope keeps the folder object alive for the load only.
        const CChosenFolder folder(m_geometryFolder);
        object = loadObject(m_geometryFile);
    }
    if (object == nullptr || m_world == nullptr)
    {
        if (object != nullptr)
        {
            // Without a world nothing takes the object over, so the loader's reference is given
            // back here.
            object->release();
        }
        return;
    }
    if (gTreeManager != nullptr && object->isKindOf(CTree::TAG))
    {
        gTreeManager->addTree(static_cast<CTree*>(object));
    }
    if (object->isKindOf(CEntity::TAG))
    {
        static_cast<CEntity*>(object)->activate();
    }
    CMissionWorld::appendCounted(m_world->objectList, object);
    CMissionWorld::appendCounted(m_world->drawList, object);
    // The direction turned a quarter about the vertical: (0, 0, 1) gives (1, 0, 0), and up then
    // comes out as (0, 1, 0). A straight vertical direction has no level part and falls back on
    // the x axis.
    CVector3 right{d.z, 0.0f, -d.x};
    const float across = right.length();
    right = across > 0.0f ? vectorScale(1.0f / across, right) : CVector3{1.0f, 0.0f, 0.0f};
    const CVector3 up{d.y * right.z - d.z * right.y, d.z * right.x - d.x * right.z,
                      d.x * right.y - d.y * right.x};
    CMatrix43 frame;
    frame.setRow(0, right);
    frame.setRow(1, up);
    frame.setRow(2, d);
    frame.setRow(3, {x, m_terrain->groundAt(x, GROUND_PROBE, z, nullptr, nullptr, true), z});
    CMatrix43 turn;
    // The factor turns degrees into radians, so 90 becomes about 1.5708. The turn is the first
    // operand below, so it applies in the object's own axes before the frame places it.
    turn.setRotationY(float(angle * 0.0174533));
    matrixMultiply(object->transform, turn, frame);
    object->setPosition(object->transform.row(3));
    m_template = CRef<CObjectHeader>::adopt(object); // the loader's reference moves here
}
