/*
 * Runs a least-cost search over 16-unit terrain points in slices and turns the parent chain it
 * finds into waypoints for the follower. Between calls the search lives in the follower's two set
 * roots and in the pool the records come from: an unfinished call stores the roots, a finished one
 * clears them and resets the pool. Each round takes the least open record, tests it against the
 * goal, expands it to eight neighbours and merges them into the sets. The chain is traced back to
 * its corners, reversed, thinned along roads and replaced there by lane points.
 */
#include "ai/GridPathSearch.h"

#include "ai/SearchCosts.h"
#include "ai/SearchSets.h"
#include "terrain/CRoad.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int EXPANSIONS_PER_CALL = 200;
constexpr int32_t GRID = 16;
constexpr uint8_t QUADRANT_ROAD = 0x80;
constexpr uint8_t QUADRANT_BLOCKED = 0x60;
constexpr float DIAGONAL = 1.4142135f;
// One grid step squared; the test is strict, so a point exactly 16 units away is not yet reached.
constexpr float GOAL_REACH_SQUARED = 256.0f;
constexpr float LANE_FRACTION = 0.24f;

// Folds a point into one integer: x 32 and z 16 give 1600032. The product has to fit 32 bits,
// which holds while z stays within about 21,400 units of zero.
int32_t gridKey(int32_t x, int32_t z) { return z * 100000 + x; }

// The nearest grid point: v rounded, then to the 16-unit grid, a remainder above 8 going up.
int32_t snapToGrid(float v)
{
    // 24 has remainder 8 and stays at 16, while 25 has remainder 9 and goes up to 32.
    const auto rounded = static_cast<int32_t>(std::lround(v));
    return rounded / GRID * GRID + (rounded % GRID > 8 ? GRID : 0);
}

uint8_t quadrantFlags(float x, float z)
{
    // Without a terrain no bit is set, so a straight step costs the plain 15.
    return gTerrain != nullptr ? gTerrain->getQuadrantFlags(x, z) : 0;
}

// The cost of entering the point from its parent; a road quadrant marks the point on road.
float scoreGridStep(SearchNode& node, const SearchNode& parent)
{
    // Sampled 8 units in on both axes, at the middle of the cell that has the point as its low
    // corner.
    const uint8_t flags = quadrantFlags(float(node.x + 8), float(node.z + 8));
    float cost = 15.0f;
    node.onRoad = 0;
    // Road is tested first, so a quadrant with both road and blocked bits counts as road. Blocked
    // ground is dear but not shut out: a path crosses it when nothing cheaper reaches the goal.
    if ((flags & QUADRANT_ROAD) != 0)
    {
        cost = 0.8f;
        node.onRoad = 1;
    }
    else if ((flags & QUADRANT_BLOCKED) != 0)
    {
        cost = 1000000.0f;
    }
    return node.x != parent.x && node.z != parent.z ? cost * DIAGONAL : cost;
}

bool isDiagonalStep(const SearchNode& node, const SearchNode& parent)
{
    return node.x != parent.x && node.z != parent.z;
}

// One of eight directions from a point to its parent.
int stepDirection(const SearchNode& node)
{
    // Gives 0 to 8, with 4 for no movement: a parent at greater x and equal z gives 1 * 3 + 2 = 5.
    // The node must have a parent.
    const int dx = node.parent->x > node.x ? 1 : (node.parent->x < node.x ? -1 : 0);
    const int dz = node.parent->z > node.z ? 1 : (node.parent->z < node.z ? -1 : 0);
    return (dz + 1) * 3 + (dx + 1);
}

struct RoadPoint
{
    CRoad* road = nullptr;
    int index = 0;
};

// The state of one call. The goal is copied in, and the two sets are worked on here and handed
// back to the follower when the search has to go on.
class CGridPathSearch
{
  public:
    CGridPathSearch(CPathFollower& follower, const CVector3& goal)
        : m_follower(follower), m_goal(goal)
    {
    }

    int run(const CVector3& position, int& expansions)
    {
        m_open = m_follower.openSetRoot;
        m_all = m_follower.nodeSetRoot;
        // Both roots are needed to go on; otherwise a new search starts. Position counts just at
        // that start, so a resumed search keeps the point it first set out from.
        if ((m_open == nullptr || m_all == nullptr) && !begin(position))
        {
            m_follower.waypointCount = 0;
            m_follower.waypointIndex = 0;
            finish();
            return 0;
        }
        int count = 0;
        int result = 1;
        while (m_open != nullptr)
        {
            SearchNode* current = openSetLeast(m_open);
            m_open = openSetRemove(m_open, current);
            const float dx = float(current->x) - m_goal.x;
            const float dz = float(current->z) - m_goal.z;
            // The goal test comes before the limit test, so a goal taken out after the 200th
            // expansion still ends the search in this call.
            if (dx * dx + dz * dz < GOAL_REACH_SQUARED)
            {
                buildGridWaypoints(current);
                finish();
                result = 0;
                break;
            }
            if (count == EXPANSIONS_PER_CALL)
            {
                // The record has left the open set without being expanded; unless it is put back,
                // the next call would lose it and the paths through it.
                m_open = openSetInsert(m_open, current);
                break;
            }
            if (!expand(current))
            {
                // The pool ran out, so the path to the current record is used; the route point is
                // still added at its end.
                buildGridWaypoints(current);
                finish();
                result = 0;
                break;
            }
            merge(current);
            ++count;
        }
        // Stopping at the limit puts a record back first, so an empty set with result 1 means the
        // search ran dry.
        if (result == 1 && m_open == nullptr)
        {
            // Every reachable point was tried: there is no path.
            m_follower.waypointCount = 0;
            m_follower.waypointIndex = 0;
            finish();
            result = 0;
        }
        expansions += count;
        if (result == 1)
        {
            m_follower.expansionTotal += count;
            m_follower.openSetRoot = m_open;
            m_follower.nodeSetRoot = m_all;
        }
        return result;
    }

  private:
    // Expands the start and puts its neighbours in the sets; the start itself goes into neither. A
    // false answer means the pool ran out.
    bool begin(const CVector3& position)
    {
        SearchNode* start = searchNodeAlloc();
        if (start == nullptr)
        {
            return false;
        }
        start->x = snapToGrid(position.x);
        start->z = snapToGrid(position.z);
        start->key = gridKey(start->x, start->z);
        // The start has no parent to be scored against, so its road flag is set here.
        start->onRoad = (quadrantFlags(float(start->x), float(start->z)) & QUADRANT_ROAD) != 0;
        if (!expand(start) || start->successorCount == 0)
        {
            return false;
        }
        for (int i = 0; i < start->successorCount; ++i)
        {
            add(start->successors[i]);
        }
        return true;
    }

    // Makes the eight neighbours, or answers false when the pool runs out partway. The count is
    // stored at the very end, because a count below zero marks a record as unexpanded.
    bool expand(SearchNode* record)
    {
        static constexpr int OFFSETS[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                              {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
        record->secondKind = 0;
        int count = 0;
        for (const auto& offset : OFFSETS)
        {
            SearchNode* successor = searchNodeAlloc();
            if (successor == nullptr)
            {
                return false;
            }
            successor->x = record->x + GRID * offset[0];
            successor->z = record->z + GRID * offset[1];
            successor->key = gridKey(successor->x, successor->z);
            successor->parent = record;
            // g covers the cost up to the parent, and the cost of entering the point itself is
            // kept apart in step. A record with g 1.6 and step 0.8 gives its successors g 2.4.
            successor->g = record->g + record->step;
            successor->step = scoreGridStep(*successor, *record);
            record->successors[count++] = successor;
        }
        record->successorCount = count;
        return true;
    }

    void add(SearchNode* record)
    {
        record->h = gridHeuristic(record->x, record->z, static_cast<int32_t>(m_goal.x),
                                  static_cast<int32_t>(m_goal.z));
        // The record's own step is added because g leaves it out. f is set before the insert, as
        // the open set is asked for its least record.
        record->f = record->g + record->step + record->h;
        m_open = openSetInsert(m_open, record);
        m_all = nodeSetInsert(m_all, record);
    }

    void merge(SearchNode* current)
    {
        // Gives mergeSuccessors its two actions: add enters a record in both sets, propagate
        // offers it current as parent.
        mergeSuccessors(
            current, m_all, [this](SearchNode* record) { add(record); },
            [this, current](SearchNode* record) { propagate(record, current); });
    }

    // Offers record a path through parent and passes a change on to its successors. A record under
    // another parent switches if its total gets strictly smaller; one already under this parent
    // just takes over the parent's new cost.
    void propagate(SearchNode* record, SearchNode* parent)
    {
        // The start has no parent, and giving it one would close the chain into a loop.
        if (record->parent == nullptr)
        {
            return;
        }
        bool reparented = false;
        if (record->parent != parent)
        {
            // The ground entered is the same from either side, so no new terrain lookup is needed,
            // just the diagonal factor put on or taken off: 21.2 becomes 15 when the new parent
            // lies straight beside the record.
            float step = record->step;
            const bool wasDiagonal = isDiagonalStep(*record, *record->parent);
            const bool isDiagonal = isDiagonalStep(*record, *parent);
            if (wasDiagonal && !isDiagonal)
            {
                step *= 0.70710677f;
            }
            else if (!wasDiagonal && isDiagonal)
            {
                step *= DIAGONAL;
            }
            const float g = parent->g + parent->step;
            const float f = g + step + record->h;
            if (f >= record->f)
            {
                return;
            }
            reparent(record, parent, g, step, f);
            reparented = true;
        }
        if (!reparented)
        {
            const float g = parent->g + parent->step;
            reparent(record, parent, g, record->step, g + record->step + record->h);
        }
        // An unexpanded record has a count below zero, so the recursion stops there.
        for (int i = 0; i < record->successorCount; ++i)
        {
            propagate(record->successors[i], record);
        }
    }

    void reparent(SearchNode* record, SearchNode* parent, float g, float step, float f)
    {
        // A count below zero means the record still waits in the open set. It is taken out before
        // its cost changes and put back after, so the set does not hold a record whose rank has
        // shifted under it.
        const bool open = record->successorCount < 0;
        if (open)
        {
            m_open = openSetRemove(m_open, record);
        }
        record->parent = parent;
        record->g = g;
        record->step = step;
        record->f = f;
        if (open)
        {
            m_open = openSetInsert(m_open, record);
        }
    }

    void finish()
    {
        // The path must have been read by now, as its records belong to the pool. With the roots
        // cleared, the next call starts a new search instead of going on with released records.
        resetSearchPool();
        m_follower.expansionTotal = 0;
        m_follower.openSetRoot = nullptr;
        m_follower.nodeSetRoot = nullptr;
    }

    static float kindOf(const SearchNode& node)
    {
        return node.secondKind != 0 ? 2.0f : (node.onRoad != 0 ? 1.0f : 0.0f);
    }

    // The corners of the path from the start to C, the road stretches laid along their roads,
    // and the route point last.
    void buildGridWaypoints(const SearchNode* last)
    {
        std::vector<WaypointInput> points;
        if (last->parent == nullptr)
        {
            points.push_back({float(last->x), float(last->z), kindOf(*last)});
        }
        else if (last->parent->parent == nullptr)
        {
            // Two points leave nothing to thin, and both are taken at their grid position, without
            // the 8-unit shift of longer paths.
            points.push_back(
                {float(last->parent->x), float(last->parent->z), kindOf(*last->parent)});
            points.push_back({float(last->x), float(last->z), kindOf(*last)});
        }
        else
        {
            points = traceGridPath(last);
            std::reverse(points.begin(), points.end());
            points = expandRoadStretches(reduceRoadRuns(points));
        }
        if (points.size() >= CPathFollower::MAX_WAYPOINTS)
        {
            // One place is kept free, so the route point still goes in after a cut.
            points.resize(CPathFollower::MAX_WAYPOINTS - 1);
        }
        points.push_back({m_goal.x, m_goal.z, 0.0f});
        m_follower.setWaypoints(points.data(), static_cast<int>(points.size()));
    }

    // Walks the parent links from the end and keeps both ends, the turns and the points on either
    // side of a kind change. For (0, 0), (16, 0), (32, 0), (32, 16) on plain ground the directions
    // are 1 at the end, then 3 and 3, so (32, 0) is kept as a turn and (16, 0) is dropped.
    static std::vector<WaypointInput> traceGridPath(const SearchNode* last)
    {
        std::vector<WaypointInput> points;
        int lastDirection = -1;
        const SearchNode* before = nullptr;
        for (const SearchNode* node = last; node != nullptr; node = node->parent)
        {
            bool emit = node == last || node->parent == nullptr;
            if (!emit)
            {
                const int direction = stepDirection(*node);
                emit = direction != lastDirection || node->onRoad != before->onRoad ||
                       node->secondKind != before->secondKind ||
                       node->onRoad != node->parent->onRoad ||
                       node->secondKind != node->parent->secondKind;
            }
            if (node->parent != nullptr)
            {
                lastDirection = stepDirection(*node);
            }
            if (emit)
            {
                // The end keeps its grid position; the others move to the middle of their cell, so
                // (32, 0) comes out as (40, 8).
                const float centre = node == last ? 0.0f : 8.0f;
                points.push_back({float(node->x) + centre, float(node->z) + centre, kindOf(*node)});
            }
            before = node;
        }
        return points;
    }

    RoadPoint roadOf(const WaypointInput& point) const
    {
        RoadPoint r;
        findNearestRoadPoint(point.x, 0.0f, point.z, &r.road, &r.index);
        return r;
    }

    // Thins a run of road points to the ends of its stretches on one road. With points 0 to 2 on
    // one road and 3 and 4 on another, the scan back from the end stops at 2, so 0 and 2 are kept;
    // the next round starts at 3, where two points are left and both stay.
    std::vector<WaypointInput> reduceRoadRuns(const std::vector<WaypointInput>& points) const
    {
        const size_t n = points.size();
        std::vector<RoadPoint> roads(n);
        std::vector<bool> looked(n, false);
        auto road = [&](size_t k) -> const RoadPoint&
        {
            // A point's road is looked up at first need and then kept, since the scans below ask
            // for the same points again.
            if (!looked[k])
            {
                roads[k] = roadOf(points[k]);
                looked[k] = true;
            }
            return roads[k];
        };
        auto isRoad = [&](size_t k) { return points[k].kind == 1.0f; };
        std::vector<WaypointInput> out;
        size_t i = 0;
        while (i < n)
        {
            if (!isRoad(i) || i + 1 == n || !isRoad(i + 1))
            {
                out.push_back(points[i++]);
                continue;
            }
            out.push_back(points[i]);
            size_t j = i + 1;
            while (j + 1 < n && isRoad(j + 1))
            {
                ++j;
            }
            if (j == i + 1 || isSameRoad(road(i).road, road(j).road))
            {
                out.push_back(points[j]);
                i = j + 1;
                continue;
            }
            size_t k = j - 1;
            while (k > i && !isSameRoad(road(i).road, road(k).road))
            {
                --k;
            }
            if (k > i)
            {
                out.push_back(points[k]);
                i = k + 1;
            }
            else
            {
                // No later point of the run shares the first one's road, so it stands alone and
                // the next point opens a new run.
                ++i;
            }
        }
        return out;
    }

    std::vector<WaypointInput> expandRoadStretches(const std::vector<WaypointInput>& points) const
    {
        std::vector<WaypointInput> out;
        if (points.empty())
        {
            return out;
        }
        for (size_t i = 0; i + 1 < points.size(); ++i)
        {
            if (points[i].kind == 1.0f && points[i + 1].kind == 1.0f)
            {
                const RoadPoint a = roadOf(points[i]);
                const RoadPoint b = roadOf(points[i + 1]);
                if (a.road != nullptr && isSameRoad(a.road, b.road))
                {
                    followRoad(a, b, out);
                    // Together with the loop's own step this passes both ends of the pair, as the
                    // lane points stand in for them.
                    ++i;
                    continue;
                }
            }
            out.push_back(points[i]);
        }
        // The loop stops short of the last point, so it goes in here, also after a stretch that
        // ended at it.
        out.push_back(points.back());
        return out;
    }

    // Lane points along road a from its point to b's, a quarter lane in from the edge on the
    // driving side.
    static void followRoad(RoadPoint a, const RoadPoint& b, std::vector<WaypointInput>& out)
    {
        const int direction = isSameRoad(a.road, b.road) && b.index > a.index ? 1 : -1;
        const int count = static_cast<int>(std::min(a.road->edgeA.size(), a.road->edgeB.size()));
        while (a.index >= 0 && a.index < count && out.size() < CPathFollower::MAX_WAYPOINTS)
        {
            const CVector3& first = a.road->edgeA[size_t(a.index)];
            const CVector3& second = a.road->edgeB[size_t(a.index)];
            // Measured from edgeA: with edges at x 0 and 10 the lane point is at 2.4 going up the
            // indexes and at 7.6 going down.
            const float t = direction > 0 ? LANE_FRACTION : 1.0f - LANE_FRACTION;
            out.push_back(
                {first.x + (second.x - first.x) * t, first.z + (second.z - first.z) * t, 1.0f});
            // Tested after the push, so the end of the stretch is included.
            if (roadPointsCoincide(a.road, a.index, b.road, b.index))
            {
                return;
            }
            const CVector3 from = second;
            int next = a.index + direction;
            // Passes over points whose edgeB lies within about 0.03 units of the last one, so road
            // points that repeat a position yield one waypoint. Height is left out of the
            // distance.
            while (next >= 0 && next < count &&
                   std::pow(a.road->edgeB[size_t(next)].x - from.x, 2.0f) +
                           std::pow(a.road->edgeB[size_t(next)].z - from.z, 2.0f) <
                       0.001f)
            {
                next += direction;
            }
            if (next < 0 || next >= count)
            {
                return;
            }
            a.index = next;
        }
    }

    CPathFollower& m_follower;
    CVector3 m_goal;
    SearchNode* m_open = nullptr;
    SearchNode* m_all = nullptr;
};
} // namespace

int searchGridPath(CPathFollower& follower, const CVector3& position, int& expansions)
{
    const CVector3* goal = follower.currentRoutePoint();
    if (goal == nullptr)
    {
        follower.waypointCount = 0;
        follower.waypointIndex = 0;
        return 0;
    }
    // The goal is read afresh on each call, so a resumed search tests against the route point of
    // that moment.
    return CGridPathSearch(follower, *goal).run(position, expansions);
}
