/*
 * Inserts obstacle segments into the planar graph of the AI mesh, so that each piece ends up as an
 * edge that meets the others only at vertices. A segment goes to the face holding its midpoint,
 * which snaps both ends to nearby geometry and then walks from one end to the other. At each step
 * findCrossing names the nearest edge met, locatePoint tells whether that meeting is ambiguous,
 * and the walk either splits the edge and adds a piece or detours through an end of the edge.
 * Faces hold indexes into the edge table of the graph, and a terrain edge is listed by the faces
 * on both its sides, so changes to it must reach both.
 */
#include "ai/build/AIVectorMath.h"
#include "ai/build/CAIMeshGraph.h"

#include <cstdio>

namespace
{
constexpr int MAX_ITERATIONS = 128; // main-loop steps before the snag prompt
constexpr int MAX_EVENT_PASSES = 128;
constexpr int MAX_TARGETS = 32;
// Past a limit the designer may let the insertion go on; it gives the segment up at this many
// times the limit so that a build can never hang on one piece.
constexpr int GIVE_UP_FACTOR = 4;

float distance(const CVector3& a, const CVector3& b) { return std::sqrt(distanceSquared(a, b)); }
} // namespace

const CVector3& AIGraphFace::end0(const CAIMeshGraph& graph, int index) const
{
    return graph.vertices[graph.edges[edges[static_cast<size_t>(index)]].end0].position;
}

const CVector3& AIGraphFace::end1(const CAIMeshGraph& graph, int index) const
{
    return graph.vertices[graph.edges[edges[static_cast<size_t>(index)]].end1].position;
}

// True means that the build is to stop; the insertion passes that on to its own caller as false.
bool CAIMeshGraph::reportSnag(const CVector3& centre) const
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "A segment centered at X = %f, Z = %f  snagged the AI mesh constructor.  Please "
                  "adjust your map.",
                  static_cast<double>(centre.x), static_cast<double>(centre.z));
    return askStop(text);
}

bool CAIMeshGraph::insertSegment(CVector3 a, CVector3 b, bool flag)
{
    // The graph is worked out in the x-z plane; any height left in would disturb the distances and
    // directions.
    a.y = 0.0f;
    b.y = 0.0f;
    if (pointsNear(a, b))
    {
        return true;
    }
    const CVector3 m = midpoint(a, b);
    return faces[static_cast<size_t>(faceAtPoint(m.x, m.z))].insertSegment(a, b, flag, *this);
}

// Walks from A towards the pending targets, one event (an edge crossed or met) at a time. A
// crossing that is ambiguous bends the walk through an end of the crossed edge; once such a detour
// was taken the whole segment is walked a second time taking the other end.
bool AIGraphFace::insertSegment(CVector3 a, CVector3 b, bool flag, CAIMeshGraph& graph)
{
    a.y = 0.0f;
    b.y = 0.0f;
    // Ends are snapped before the walk, so that one lying almost on an edge or vertex does not
    // leave a sliver beside it.
    snapPoint(graph, a, true);
    snapPoint(graph, b, true);
    // Both ends may have been snapped to the same place, which leaves nothing to insert.
    if (distance(a, b) < 0.05f)
    {
        return true;
    }
    const uint32_t flags = flag ? AI_EDGE_BLOCKED : 0u;
    CVector3 targets[MAX_TARGETS];
    targets[0] = b;
    int top = 0;
    CVector3 cur = a;
    CVector3 start = a;
    // Mode 0 is a walk without detours, 1 the first walk once a detour was taken, 2 the second
    // walk, which takes the other ends. targets is a stack with B at the bottom; detour points lie
    // above it and are reached first.
    int mode = 0;
    int iterations = 0;
    for (;;)
    {
        if (mode == 0 && top < 0)
        {
            return true;
        }
        // From step 128 on every further step asks again, and step 512 ends the segment with true,
        // so the build goes on with the pieces laid so far.
        if (++iterations >= MAX_ITERATIONS)
        {
            if (graph.reportSnag(midpoint(cur, targets[top])))
            {
                return false;
            }
            if (iterations >= GIVE_UP_FACTOR * MAX_ITERATIONS)
            {
                return true;
            }
        }
        CVector3 target = targets[top];
        int last = -1;
        int k = -1;
        // Shortens the target to the nearest event until nothing is met before it. k ends as the
        // edge met there, or -1 if the way to the pending target is free.
        for (int passes = 0;; ++passes)
        {
            CVector3 p;
            k = findCrossing(graph, cur, target, p);
            if (k == -1)
            {
                // Nothing lies before the shortened target, so the edge that shortened it is the
                // one to handle.
                k = last;
                break;
            }
            if (pointsVeryNear(p, target))
            {
                break;
            }
            if (passes >= MAX_EVENT_PASSES)
            {
                if (graph.reportSnag(midpoint(cur, target)))
                {
                    return false;
                }
                if (passes >= GIVE_UP_FACTOR * MAX_EVENT_PASSES)
                {
                    return true;
                }
            }
            last = k;
            target = p;
            if (pointsVeryNear(target, cur))
            {
                break;
            }
        }
        if (k == -1)
        {
            insertPiece(cur, targets[top], graph, flags);
            cur = targets[top];
            --top;
        }
        else
        {
            // locatePoint may move the point it is given, so it gets a copy and target stays where
            // the crossing was found.
            CVector3 at = target;
            if (locatePoint(graph, at, k) != -1)
            {
                if (mode == 0)
                {
                    // The second walk starts from the first detour, not from A, as the pieces
                    // before it involved no choice.
                    mode = 1;
                    start = cur;
                }
                // Index 31 is the last slot, so B can have at most 31 detour points stacked above
                // it.
                if (top + 1 >= MAX_TARGETS)
                {
                    // No room for another detour: the segment is given up either way.
                    return !graph.reportSnag(midpoint(cur, target));
                }
                ++top;
                targets[top] = pickDetour(graph, cur, target, k, mode == 1);
                continue;
            }
            // The split puts a vertex at the meeting point. Without it the next search would start
            // inside this edge and report the same edge again.
            splitEdgeAt(graph, k, target);
            insertPiece(cur, target, graph, flags);
            cur = target;
            if (pointsNear(cur, targets[top]))
            {
                --top;
            }
        }
        // B still lies in targets[0], because detours are stored only above it; setting top to 0
        // is enough to walk to it again.
        if (top < 0 && mode == 1)
        {
            mode = 2;
            cur = start;
            top = 0;
        }
        else if (top < 0 && mode == 2)
        {
            // Back in mode 0 with an empty stack, the loop returns at its next turn.
            mode = 0;
        }
    }
}

// Tests each edge of the face against A-B and returns the index of the one met first from A, with
// the point in out; on -1 out is left unchanged. Edges that merely share an end near A or B are
// not events through that end, which lets the walk leave a vertex it has just reached.
int AIGraphFace::findCrossing(const CAIMeshGraph& graph,
                              CVector3 a,
                              CVector3 b,
                              CVector3& out) const
{
    const CVector3 n = scaledTo(sub(b, a), 1.0f);
    const float d = -n.dot(a);
    float best = 1000000.0f;
    int result = -1;
    for (int k = 0; k < static_cast<int>(edges.size()); ++k)
    {
        CVector3 e0 = end0(graph, k);
        CVector3 e1 = end1(graph, k);
        orderPoints(e0, e1);
        const bool nA0 = pointsNear(a, e0);
        const bool nB0 = pointsNear(b, e0);
        const bool nA1 = pointsNear(a, e1);
        const bool nB1 = pointsNear(b, e1);
        // The touching cases, in order: an end of the edge lies on A-B, A lies on the edge, B lies
        // on the edge. A proper crossing is tried only when none of them holds and no ends are
        // near each other.
        const bool c1 = !nB0 && !nA0 && pointOnSegment(a, b, e0);
        const bool c2 = !nB1 && !nA1 && pointOnSegment(a, b, e1);
        const bool c3 = !nA0 && !nA1 && pointOnSegment(e0, e1, a);
        CVector3 o;
        const bool c4 = !nB0 && !nB1 && pointOnSegment(e0, e1, b, &o);
        CVector3 x;
        const bool c5 =
            !(nA0 || nB0 || nA1 || nB1 || c1 || c2 || c3 || c4) && segmentsCross(a, b, e0, e1, &x);
        CVector3 candidate;
        if (c3)
        {
            candidate = a;
        }
        else if (c1 || c2)
        {
            // With both ends on A-B the edge runs along the segment, and the end nearer to A is
            // met first.
            candidate = c1 && c2 ? (distanceSquared(e0, a) < distanceSquared(e1, a) ? e0 : e1)
                                 : (c1 ? e0 : e1);
        }
        else if (c4)
        {
            // The point found on the edge may differ slightly from B; it is dropped if it does not
            // lie nearer to A than B does, since it could not shorten the walk.
            if (!pointsVeryNear(o, b) && distanceSquared(a, b) <= distanceSquared(a, o))
            {
                continue;
            }
            candidate = o;
        }
        else if (c5)
        {
            candidate = x;
        }
        else
        {
            continue;
        }
        // Distance from A measured along the segment; on a tie the edge listed first is kept.
        const float along = n.dot(candidate) + d;
        if (along < best)
        {
            best = along;
            result = k;
            out = candidate;
        }
    }
    return result;
}

// Finds an edge of the face that holds p, the last match winning. With skip -1 it also moves p
// onto that edge, or onto an end near it. With an edge to skip it serves as the ambiguity test.
int AIGraphFace::locatePoint(const CAIMeshGraph& graph, CVector3& p, int skip) const
{
    int result = -1;
    const int count = static_cast<int>(edges.size());
    for (int k = 0; k < count; ++k)
    {
        const CVector3& e0 = end0(graph, k);
        const CVector3& e1 = end1(graph, k);
        if (skip != -1)
        {
            if (pointsNear(p, e0) || pointsNear(p, e1))
            {
                const CVector3& end = pointsNear(p, e0) ? e0 : e1;
                // Lying on a vertex is unambiguous, but lying near one without coinciding is not.
                // This test comes before the skip, so the ends of the skipped edge count as well.
                if (!pointsVeryNear(p, end))
                {
                    result = k;
                }
                continue;
            }
            if (k == skip)
            {
                continue;
            }
        }
        if (pointOnSegment(e0, e1, p, &p))
        {
            result = k;
        }
    }
    if (skip == -1)
    {
        // Runs after the edge pass so that a nearby vertex overrides a point in the middle of an
        // edge.
        for (int k = 0; k < count; ++k)
        {
            if (pointsNear(end0(graph, k), p))
            {
                result = k;
                p = end0(graph, k);
            }
            if (pointsNear(end1(graph, k), p))
            {
                result = k;
                p = end1(graph, k);
            }
        }
    }
    return result;
}

// Moves p onto the geometry of this face. With propagate it settles ambiguity, also against the
// neighbouring faces, and answers true; without it, the answer tells whether p is unambiguous
// here, and the neighbours are not asked, which keeps two faces from calling each other endlessly.
bool AIGraphFace::snapPoint(CAIMeshGraph& graph, CVector3& p, bool propagate)
{
    int k1 = locatePoint(graph, p, -1);
    const int k2 = locatePoint(graph, p, k1);
    if (!propagate)
    {
        return k2 == -1;
    }
    if (k2 != -1)
    {
        // From here on the edge that caused the ambiguity is the one whose neighbours are checked.
        k1 = k2;
        snapToNearerEnd(graph, p, k2);
    }
    if (k1 == -1)
    {
        return true;
    }
    const uint32_t edge = edges[static_cast<size_t>(k1)];
    if ((graph.edges[edge].flags & AI_EDGE_TERRAIN) == 0)
    {
        return true;
    }
    for (int side = 0; side < 2; ++side)
    {
        const int g = graph.faceBesideEdge(edge, side);
        AIGraphFace* other = g >= 0 ? &graph.faces[static_cast<size_t>(g)] : nullptr;
        if (other == nullptr || other == this)
        {
            continue;
        }
        const CVector3 q = p;
        // The face across must find p unambiguous and leave it in place. Otherwise its move is
        // undone and p goes to an end of the shared edge, a vertex both faces have.
        if (!(other->snapPoint(graph, p, false) && pointsVeryNear(p, q)))
        {
            p = q;
            snapToNearerEnd(graph, p, k1);
        }
    }
    return true;
}

void AIGraphFace::snapToNearerEnd(const CAIMeshGraph& graph, CVector3& p, int index) const
{
    const CVector3& e0 = end0(graph, index);
    const CVector3& e1 = end1(graph, index);
    p = distanceSquared(p, e0) < distanceSquared(p, e1) ? e0 : e1;
}

void AIGraphFace::splitEdgeAt(CAIMeshGraph& graph, int index, const CVector3& p)
{
    const uint32_t e = edges[static_cast<size_t>(index)];
    // A copy, because replaceEdge rewrites this entry while its old end and flags are still
    // needed.
    const AIGraphEdge old = graph.edges[e];
    if (pointsVeryNear(p, graph.vertices[old.end0].position) ||
        pointsVeryNear(p, graph.vertices[old.end1].position))
    {
        return;
    }
    const uint32_t v = graph.addVertex(p.x, p.y, p.z);
    if (v == AI_NO_INDEX)
    {
        return;
    }
    // The first half keeps the index, so every face that lists the edge still lists a valid one;
    // only the second half has to be added.
    graph.replaceEdge(e, old.end0, v);
    const uint32_t e2 = graph.addEdge(v, old.end1, old.flags);
    append(e2);
    if (e2 == AI_NO_INDEX || (old.flags & AI_EDGE_TERRAIN) == 0)
    {
        return;
    }
    for (int side = 0; side < 2; ++side)
    {
        const int g = graph.faceBesideEdge(e2, side);
        if (g >= 0 && &graph.faces[static_cast<size_t>(g)] != this)
        {
            graph.faces[static_cast<size_t>(g)].append(e2);
        }
    }
}

void AIGraphFace::insertPiece(const CVector3& p,
                              const CVector3& q,
                              CAIMeshGraph& graph,
                              uint32_t flags)
{
    if (pointsNear(p, q))
    {
        return;
    }
    const int k = findEdgeByEnds(graph, p, q);
    if (k != -1)
    {
        // Flags are only added: an unblocked segment laid over a blocked edge leaves it blocked.
        graph.edges[edges[static_cast<size_t>(k)]].flags |= flags;
        return;
    }
    const uint32_t a = findOrAddVertex(p, graph);
    const uint32_t b = findOrAddVertex(q, graph);
    append(graph.addEdge(a, b, flags));
}

int AIGraphFace::findEdgeByEnds(const CAIMeshGraph& graph,
                                const CVector3& p,
                                const CVector3& q) const
{
    for (int k = 0; k < static_cast<int>(edges.size()); ++k)
    {
        const CVector3& e0 = end0(graph, k);
        const CVector3& e1 = end1(graph, k);
        if ((pointsNear(e1, p) && pointsNear(e0, q)) || (pointsNear(e0, p) && pointsNear(e1, q)))
        {
            return k;
        }
    }
    return -1;
}

// Reuses a vertex of this face that lies near p, so that consecutive pieces share their ends and
// join up.
uint32_t AIGraphFace::findOrAddVertex(const CVector3& p, CAIMeshGraph& graph)
{
    for (uint32_t edge : edges)
    {
        const AIGraphEdge& e = graph.edges[edge];
        for (uint32_t end : {e.end0, e.end1})
        {
            if (pointsNear(graph.vertices[end].position, p))
            {
                return end;
            }
        }
    }
    return graph.addVertex(p.x, p.y, p.z);
}

CVector3 AIGraphFace::pickDetour(const CAIMeshGraph& graph,
                                 const CVector3& from,
                                 const CVector3& to,
                                 int index,
                                 bool firstPass) const
{
    CVector3 e0 = end0(graph, index);
    CVector3 e1 = end1(graph, index);
    if (pointsNear(e0, from))
    {
        return e1;
    }
    if (pointsNear(e1, from))
    {
        return e0;
    }
    orderPoints(e0, e1);
    // The first walk takes the end on the non-negative side of the plane through the path, the
    // second the one on the negative side, so the two walks pass the ambiguous place on both
    // sides.
    const bool negative = verticalPlane(to, from).distance(e0) < 0.0f;
    return negative == firstPass ? e1 : e0;
}
