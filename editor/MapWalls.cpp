/*
 * Converts map walls between two forms: editable paths named "mapwall" and the terrain's wall set.
 * Before a save the paths become walls, with their point order set by where the user entity
 * stands, and the paths are removed. Otherwise the walls become paths and the set is emptied. A
 * wall thus lives in one form at a time, and after a save a second call is needed to get the
 * editable curves back. The inside test and the user entity search support the choice of order.
 */
#include "editor/MapWalls.h"

#include "core/CObjectHeader.h"
#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/tools/CEditPath.h"
#include "platform/CPlatform.h"
#include "terrain/CMapWallSet.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double WALL_PI = 3.1415927410125732; // the float value of pi, widened
constexpr uint32_t WALL_COLOUR = 0xFFFFFF;

// Which side of the first segment the probe normal points to decides the order: the normal
// ends up on the side whose inside or outside status is the user entity's.
void orientWall(std::vector<CVector3>& points, const CVector3& user)
{
    const CVector3& p0 = points[0];
    const CVector3& p1 = points[1];
    // The segment turned by a quarter in the ground plane. For corners (0,0), (10,0), (10,10),
    // (0,10) in x and z, the first side gives a normal along +z and a probe at (5, 0.05), which is
    // inside. A user inside keeps the order. For a user outside it is reversed, and the new first
    // side, from (0,10) to (10,10), has its normal pointing out.
    CVector3 normal{-(p1.z - p0.z), 0.0f, p1.x - p0.x};
    const float length = normal.length();
    // Two equal first points give no direction; the test avoids dividing by zero, and the probe is
    // then the point itself.
    if (length > 0.0f)
    {
        normal.scale(0.9999999f / length);
    }
    normal.scale(0.05f);
    const CVector3 probe{(p0.x + p1.x) / 2 + normal.x, (p0.y + p1.y) / 2 + normal.y,
                         (p0.z + p1.z) / 2 + normal.z};
    const int count = static_cast<int>(points.size());
    // Reversing changes what p0 and p1 refer to, so it has to come after their last use.
    if (isInsideWall(user, points.data(), count) != isInsideWall(probe, points.data(), count))
    {
        std::reverse(points.begin(), points.end());
    }
}

void pathsToWalls(CTerrainEditorView& view, CurveList& paths, CMapWallSet& walls)
{
    walls.clear();
    bool warn = false;
    for (const std::unique_ptr<CEditCurve>& path : paths)
    {
        const std::vector<CVector3>* list = path->getPointList();
        // Fewer than three points enclose no area, so they make no wall.
        if (!path->isMapWall() || list == nullptr || list->size() < 3)
        {
            continue;
        }
        // Works on a copy, because flattening and reversing must not alter the path's own points.
        std::vector<CVector3> points = *list;
        for (CVector3& point : points)
        {
            point.y = 0.0f;
        }
        const CVector3 user = findUserEntityPosition(view.world()->drawList);
        // A missing user entity is reported as a position with a negative x, which is what this
        // tests. The flag is kept so that the message appears once, however many walls there are.
        warn = warn || user.x < 0.0f;
        orientWall(points, user);
        walls.addWall(points.data(), static_cast<int>(points.size()));
    }
    if (warn)
    {
        showMessageBox("Error: this map contains map walls, but no user entity has been placed.  "
                       "There is no way to tell the insides from the outsides of these walls.",
                       "Error", MessageButtons::OK);
    }
    // The paths go after the loop that walks them, and the cell index is built when the last wall
    // has been added.
    removeMapWallPaths(paths);
    walls.buildCellIndex(view.terrain());
}

void wallsToPaths(CurveList& paths, CMapWallSet& walls)
{
    // Old wall paths go first, or the duplicate test below would find them and drop the walls
    // being brought back.
    removeMapWallPaths(paths);
    for (int index = 0; const CMapWall* wall = walls.getWall(index); ++index)
    {
        // The smaller of the stored count and the real number of points, so the loop cannot read
        // past the end.
        const int count = std::min<int>(wall->pointCount, static_cast<int>(wall->points.size()));
        if (count < 1)
        {
            continue;
        }
        auto path = std::make_unique<CEditPath>(WALL_COLOUR);
        path->setName("mapwall");
        path->init();
        path->setScrollFromPoint(wall->points[0]);
        for (int i = 0; i < count; ++i)
        {
            path->addPointIfMoved(wall->points[size_t(i)]);
        }
        if (!isDuplicateWall(paths, *path))
        {
            paths.push_back(std::move(path));
        }
    }
    walls.clear();
}

} // namespace

bool postLoadMapWalls(CTerrainEditorView& view, CurveList& paths, bool beforeSave)
{
    CTerrain* terrain = view.terrain();
    if (terrain == nullptr || terrain->mapWalls == nullptr)
    {
        return true;
    }
    if (beforeSave)
    {
        pathsToWalls(view, paths, *terrain->mapWalls);
    }
    else
    {
        wallsToPaths(paths, *terrain->mapWalls);
    }
    return true;
}

void removeMapWallPaths(CurveList& paths)
{
    // The list owns its curves, so this destroys them; pointers borrowed from it must not be used
    // afterwards.
    std::erase_if(paths, [](const std::unique_ptr<CEditCurve>& path) { return path->isMapWall(); });
}

bool isDuplicateWall(const CurveList& paths, const CEditCurve& curve)
{
    const std::vector<CVector3>* points = curve.getPointList();
    if (points == nullptr || points->empty())
    {
        // A curve without points counts as a duplicate, which keeps empty walls out of the list.
        return true;
    }
    const CVector3& first = points->front();
    for (const std::unique_ptr<CEditCurve>& other : paths)
    {
        const std::vector<CVector3>* list = other->getPointList();
        // The curve's first point is compared with all points of the other curve, so a wall is
        // still recognised when its points start elsewhere or run the other way.
        if (list != nullptr && std::find(list->begin(), list->end(), first) != list->end())
        {
            return true;
        }
    }
    return false;
}

// Adds up the turns made when looking from the point to one corner after another. Around a point
// inside they make a full turn, about 6.28 either way; for a point outside they cancel to about 0.
bool isInsideWall(const CVector3& point, const CVector3* points, int count)
{
    if (count <= 0)
    {
        return false;
    }
    std::vector<double> angles(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k)
    {
        const CVector3 d{points[k].x - point.x, points[k].y - point.y, points[k].z - point.z};
        // From a corner itself there is no direction to measure, so the point counts as outside.
        if (d.length() == 0.0f)
        {
            return false;
        }
        // Directions are taken in the x-z plane, so height has no part in the angle.
        angles[size_t(k)] = std::atan2(-double(d.z), double(d.x));
    }
    double sum = 0.0;
    for (int k = 0; k < count; ++k)
    {
        // For the first corner the index wraps to the last one, which closes the outline.
        double difference = angles[size_t(k)] - angles[size_t((k + count - 1) % count)];
        // Brings the step to the shorter way round: from 135 to -135 degrees the raw difference is
        // -270, which becomes 90.
        while (difference >= WALL_PI)
        {
            difference -= 2.0 * WALL_PI;
        }
        while (difference < -WALL_PI)
        {
            difference += 2.0 * WALL_PI;
        }
        sum += difference;
    }
    // The limit lies halfway between no turn and a full one, which leaves room for rounding. The
    // sign is dropped, so the direction of the outline does not matter.
    return std::fabs(sum) > WALL_PI;
}

CVector3 findUserEntityPosition(CList<CObjectHeader>& drawList)
{
    for (CObjectHeader* object = drawList.first(); object != nullptr; object = drawList.next())
    {
        if (object->isHeaderType("User_Header"))
        {
            // The first user entity in list order decides; row 3 of its transform is the position.
            return object->transform.row(3);
        }
    }
    // Stands for "none found": far from the map, and with the negative x that pathsToWalls checks.
    return CVector3{-1000000.0f, 0.0f, -1000000.0f};
}
