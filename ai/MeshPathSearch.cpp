/*
 * Searches a mesh of linked nodes for a path to a goal node, or for a way out of reach of a threat
 * node, and writes the edges crossed on the way as portals. One class serves both kinds: the kind
 * picks the goal test, the estimate and whether a road confines the search. A path search that
 * hits the limit leaves its set roots in the follower and goes on from there at the next call,
 * while an escape keeps nothing to go on from.
 */
#include "ai/CAIMesh.h"
#include "ai/CPathFollower.h"
#include "ai/SearchCosts.h"
#include "ai/SearchSets.h"

#include <vector>

namespace
{

constexpr int EXPANSIONS_PER_CALL = 200;
constexpr float ESCAPE_DISTANCE_SQUARED = 14400.0f;     // 120 units
constexpr float NEAR_ESCAPE_DISTANCE_SQUARED = 3600.0f; // 60 units, from a node with bit 1
// Makes height count for more: 48 units straight up weigh as much as 120 along the ground.
constexpr float ESCAPE_HEIGHT_WEIGHT = 2.5f;

// The state of one call of a mesh search: toward a goal node, or away from a threat node.
class CMeshPathSearch
{
  public:
    enum class Kind
    {
        PATH,
        ESCAPE
    };

    CMeshPathSearch(CAIMesh& mesh, CPathFollower& follower, int32_t target, Kind kind)
        : m_mesh(mesh), m_follower(follower), m_target(target), m_kind(kind)
    {
    }

    // A path search goes on from the sets its last unfinished call saved; an escape starts anew
    // every call. A found goal, an exhausted pool (the path to the record being expanded: the
    // tactics drive it and plan again from there) and a goal that cannot be reached (no path)
    // end the search and free the pool.
    int run(int32_t start)
    {
        // Both roots must be there. A resumed path search does not use start, since its records
        // already lead back to the first one.
        const bool resume = m_kind == Kind::PATH && m_follower.openSetRoot != nullptr &&
                            m_follower.nodeSetRoot != nullptr;
        m_open = resume ? m_follower.openSetRoot : nullptr;
        m_all = resume ? m_follower.nodeSetRoot : nullptr;
        if (!resume && !begin(start))
        {
            finish(nullptr);
            return 0;
        }
        int expansions = 0;
        while (m_open != nullptr)
        {
            SearchNode* current = openSetLeast(m_open);
            m_open = openSetRemove(m_open, current);
            // Tested ahead of the limit, so a goal taken out after the last allowed expansion
            // still ends the search. The escape test comes after the limit.
            if (m_kind == Kind::PATH && isGoal(*current))
            {
                finish(current);
                return 0;
            }
            if (expansions == EXPANSIONS_PER_CALL)
            {
                // Put back because it was taken out but not expanded. A return of 1 leaves the
                // follower's portals and counts as they were.
                m_open = openSetInsert(m_open, current);
                if (m_kind == Kind::PATH)
                {
                    m_follower.openSetRoot = m_open;
                    m_follower.nodeSetRoot = m_all;
                }
                return 1;
            }
            if (m_kind == Kind::ESCAPE && isGoal(*current))
            {
                finish(current);
                return 0;
            }
            if (!expand(current))
            {
                finish(current);
                return 0;
            }
            merge(current);
            ++expansions;
        }
        finish(nullptr);
        return 0;
    }

  private:
    bool begin(int32_t start)
    {
        // The start goes into neither set; its neighbours do. A false answer means the pool ran
        // out or the start has no usable edge.
        SearchNode* record = searchNodeAlloc();
        if (record == nullptr)
        {
            return false;
        }
        record->key = start;
        if (!expand(record) || record->successorCount == 0)
        {
            return false;
        }
        for (int i = 0; i < record->successorCount; ++i)
        {
            add(record->successors[i]);
        }
        return true;
    }

    bool isGoal(const SearchNode& record) const
    {
        if (m_kind == Kind::PATH)
        {
            return record.key == m_target;
        }
        // A node 50 units away along the ground and 20 up gives 2500 + 50 * 50 = 5000. That is
        // past 3600 but not 14400, so it ends the escape if it has the near-escape bit and not
        // otherwise.
        const AIMeshNode& node = m_mesh.nodes[record.key];
        const CVector3& threat = m_mesh.nodes[m_target].centre;
        const float dx = node.centre.x - threat.x;
        const float dy = (node.centre.y - threat.y) * ESCAPE_HEIGHT_WEIGHT;
        const float dz = node.centre.z - threat.z;
        const float d = dx * dx + dy * dy + dz * dz;
        return ((node.surface & AIM_SURFACE_NEAR_ESCAPE) != 0 &&
                d > NEAR_ESCAPE_DISTANCE_SQUARED) ||
               d > ESCAPE_DISTANCE_SQUARED;
    }

    // One successor per edge with a neighbour, in edge order; an escape that stands on a road
    // keeps to the road.
    bool expand(SearchNode* record)
    {
        const AIMeshNode& node = m_mesh.nodes[record->key];
        const bool roadOnly = m_kind == Kind::ESCAPE && (node.surface & AIM_SURFACE_ROAD) != 0;
        int count = 0;
        for (int k = 0; k < node.cornerCount; ++k)
        {
            const int32_t neighbour = node.edges[k].neighbour;
            // A negative neighbour marks an edge with no node to step to.
            if (neighbour < 0 ||
                (roadOnly && (m_mesh.nodes[neighbour].surface & AIM_SURFACE_ROAD) == 0))
            {
                continue;
            }
            SearchNode* successor = searchNodeAlloc();
            if (successor == nullptr)
            {
                return false;
            }
            successor->key = neighbour;
            successor->parent = record;
            // g includes the step into the node itself, so f is just g + h here.
            successor->g = record->g + meshStepCost(node, m_mesh.nodes[neighbour]);
            record->successors[count++] = successor;
        }
        // Stored last: a count below zero marks a record as unexpanded, and propagate relies on
        // that. Zero is a dead end that has been expanded.
        record->successorCount = count;
        return true;
    }

    void add(SearchNode* record)
    {
        const AIMeshNode& node = m_mesh.nodes[record->key];
        // The estimate depends on the node and the target alone, so propagate can keep h when the
        // parent changes.
        record->h = m_kind == Kind::PATH ? meshHeuristic(node, m_mesh.nodes[m_target])
                                         : escapeHeuristic(node, m_mesh.nodes[m_target]);
        record->f = record->g + record->h;
        m_open = openSetInsert(m_open, record);
        m_all = nodeSetInsert(m_all, record);
    }

    void merge(SearchNode* current)
    {
        mergeSuccessors(
            current, m_all, [this](SearchNode* record) { add(record); },
            [this, current](SearchNode* record) { propagate(record, current); });
    }

    // Offers record a path through parent. Under another parent it switches if the total gets
    // strictly smaller, so a tie keeps the old chain; under this parent it takes the new cost
    // without a comparison. Its successors are then offered the record in turn.
    void propagate(SearchNode* record, SearchNode* parent)
    {
        // The start must stay without a parent, or the walk in writePortals would go round in a
        // circle.
        if (record->parent == nullptr)
        {
            return;
        }
        const float g =
            parent->g + meshStepCost(m_mesh.nodes[parent->key], m_mesh.nodes[record->key]);
        if (record->parent != parent)
        {
            if (g + record->h >= record->f)
            {
                return;
            }
            record->parent = parent;
        }
        // An unexpanded record sits in the open set, so it is taken out before f changes and put
        // back after.
        const bool open = record->successorCount < 0;
        if (open)
        {
            m_open = openSetRemove(m_open, record);
        }
        record->g = g;
        record->f = g + record->h;
        if (open)
        {
            m_open = openSetInsert(m_open, record);
        }
        for (int i = 0; i < record->successorCount; ++i)
        {
            propagate(record->successors[i], record);
        }
    }

    void finish(const SearchNode* last)
    {
        // The chain lives in the pool, so the portals are written before the reset. A null last
        // gives an empty chain and a count of zero.
        writePortals(last);
        resetSearchPool();
        m_follower.expansionTotal = 0;
        m_follower.openSetRoot = nullptr;
        m_follower.nodeSetRoot = nullptr;
    }

    // The portals from the start to the last record; a path of n > 3 nodes uses its first n - 3.
    void writePortals(const SearchNode* last)
    {
        std::vector<int32_t> chain;
        for (const SearchNode* record = last; record != nullptr; record = record->parent)
        {
            // Inserted at the front, so the chain reads from start to end although the links run
            // the other way.
            chain.insert(chain.begin(), record->key);
        }
        const int n = static_cast<int>(chain.size());
        m_follower.waypointIndex = 0;
        // Five nodes give four portals written and a count of 2; two or three nodes give a count
        // of 1, a single node 0.
        m_follower.waypointCount = n > 3 ? n - 3 : (n >= 2 ? 1 : 0);
        for (int i = 0; i + 1 < n && i < CPathFollower::MAX_WAYPOINTS; ++i)
        {
            portalBetween(chain[i], chain[i + 1], m_follower.portals[i]);
        }
    }

    void portalBetween(int32_t from, int32_t to, Portal& portal) const
    {
        const AIMeshNode& node = m_mesh.nodes[from];
        // Parent links follow the parent's edges, so a chain pair has a match here; without one
        // the portal would keep its old values.
        for (int k = 0; k < node.cornerCount; ++k)
        {
            if (node.edges[k].neighbour == to)
            {
                const CVector3& a = m_mesh.points[node.edges[k].pointA];
                const CVector3& b = m_mesh.points[node.edges[k].pointB];
                portal = {a.x, a.z, b.x, b.z};
                return;
            }
        }
    }

    CAIMesh& m_mesh;
    CPathFollower& m_follower;
    int32_t m_target; // the goal node, or the threat node of an escape
    Kind m_kind;
    SearchNode* m_open = nullptr;
    SearchNode* m_all = nullptr;
};

} // namespace

int CAIMesh::searchPath(CPathFollower& follower, int32_t start, int32_t goal)
{
    const int32_t count = static_cast<int32_t>(nodes.size());
    // Standing on the goal already needs no portal.
    if (start < 0 || start >= count || goal < 0 || goal >= count || start == goal)
    {
        follower.waypointIndex = 0;
        follower.waypointCount = 0;
        return 0;
    }
    // Both indexes were checked above because the search uses them on nodes without a test of its
    // own.
    return CMeshPathSearch(*this, follower, goal, CMeshPathSearch::Kind::PATH).run(start);
}

int CAIMesh::searchEscape(CPathFollower& follower, int32_t start, int32_t threat)
{
    const int32_t count = static_cast<int32_t>(nodes.size());
    // start may equal threat: the goal test is not applied to the start, so the search just moves
    // outward from there.
    if (start < 0 || start >= count || threat < 0 || threat >= count)
    {
        follower.waypointIndex = 0;
        follower.waypointCount = 0;
        return 0;
    }
    return CMeshPathSearch(*this, follower, threat, CMeshPathSearch::Kind::ESCAPE).run(start);
}
