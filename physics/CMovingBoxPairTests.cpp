// The moving box's pair tests against other moving boxes, segments and boxes swept over a step.
#include "core/CEntity.h"
#include "core/CObjectHeader.h"
#include "physics/BoxClipping.h"
#include "physics/CBoxVolumes.h"
#include "physics/CBspVolume.h"
#include "physics/CContact.h"
#include "physics/CRigidBody.h"
#include "physics/CShapeVolumes.h"
#include "physics/SweptSegment.h"

#include <memory>

namespace
{

// Biases that keep slow contacts from sticking: a resolved contact needs an approach of more
// than 0.4, a registered overlap always pushes at least 0.3 apart.
constexpr float APPROACH_BIAS = 0.4f;
// Both values apply after APPROACH_BIAS has been taken off the normal velocity.
constexpr float OVERLAP_SLACK = -0.05f;
constexpr float OVERLAP_PUSH = -0.3f;
constexpr float EDGE_RESTITUTION = 0.5f;
// Just above the largest fraction a crossing can have, so one at the end of the step counts.
constexpr float NO_EVENT = 1.00001f;

// Pairs of corner indices, one for each edge of a box. Every corner ends exactly three edges, so
// the table has to change together with the corner numbering of worldCorners.
constexpr int SWEPT_EDGES[12][2] = {{0, 1}, {0, 2}, {0, 3}, {2, 6}, {3, 6}, {6, 7},
                                    {5, 7}, {4, 7}, {1, 4}, {1, 5}, {3, 5}, {2, 4}};

CVector3 unit(CVector3 v)
{
    v.scale(0.9999999f / v.length());
    return v;
}

// Component 0 is x, 1 is y and any other index is z.
float axisValue(const CVector3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

// The row of the frame along which an edge of the given direction code runs (1 z, 2 y, 3 x).
CVector3 edgeAxis(const CMatrix43& frame, int code) { return frame.row(3 - code); }

// Points into a box's frame about its centre: rotation only, by the transposed rotation.
void intoBoxFrame(CVector3* out,
                  const CVector3* points,
                  const CVector3& centre,
                  const CMatrix43& frame)
{
    for (int i = 0; i < COrientedBoxVolume::CORNER_COUNT; ++i)
    {
        frame.inverseRotateVector(out[i], vectorSubtract(points[i], centre));
    }
}

// Makes a contact that lives for the call only, resolves it and drops it.
void resolveNow(CCollisionVolume* a, CCollisionVolume* b, std::unique_ptr<CContactPoint> point)
{
    // The contact takes over the point, so a caller must read what it needs from the point before
    // the call.
    CContact contact(a, b, 0.0f, std::move(point));
    contact.resolve();
}

// The earliest corner crossing found so far: the face as an axis and a side, the index of the
// corner, and the fraction of the step at which it reaches the face. It is written only when
// findFaceEvent returns true.
struct FaceEvent
{
    int axis = -1;
    float sign = 0.0f;
    int corner = -1;
    float fraction = 0.0f;
};

// Corners that cross a face of the box of half extents h between their start (P) and end (C)
// positions, faces +x, -x, +z, -z, +y, -y, corners 0 to 7; an event replaces the best one only
// when strictly earlier.
bool findFaceEvent(
    const CVector3* start, const CVector3* end, const CVector3& h, float& best, FaceEvent& event)
{
    // Two faces share each axis; the even one of a pair is the positive side.
    static constexpr int AXES[6] = {0, 0, 2, 2, 1, 1};
    bool found = false;
    for (int face = 0; face < 6; ++face)
    {
        const int a = AXES[face];
        const float sign = (face % 2) == 0 ? 1.0f : -1.0f;
        const float plane = sign * axisValue(h, a);
        for (int k = 0; k < COrientedBoxVolume::CORNER_COUNT; ++k)
        {
            // Multiplying by the sign lets one test serve both sides. For the -x face with h.x =
            // 2, a corner going from -3 to -1 gives p = 3 and c = 1, a crossing inwards. A corner
            // that starts on or behind the face plane, or that moves outwards, gives none.
            const float p = sign * axisValue(start[k], a);
            const float c = sign * axisValue(end[k], a);
            if (!(p > axisValue(h, a) && c <= axisValue(h, a)))
            {
                continue;
            }
            // The crossing test has put the start strictly outside the plane and the end on or
            // inside it, so the divisor is not zero. Start 3, end 1 and plane 2 give (3 - 2) / (3
            // - 1) = 0.5.
            const float t =
                (axisValue(start[k], a) - plane) / (axisValue(start[k], a) - axisValue(end[k], a));
            // Written as a negation so that a t that is not a number is dropped as well; on a tie
            // the earlier event stays.
            if (!(t < best))
            {
                continue;
            }
            const CVector3 at =
                vectorAdd(start[k], vectorScale(t, vectorSubtract(end[k], start[k])));
            bool inside = true;
            for (int j = 0; j < 3; ++j)
            {
                // The face's own axis is left out, because there the point lies on the plane and
                // rounding could put it just outside.
                if (j != a && std::fabs(axisValue(at, j)) > axisValue(h, j))
                {
                    inside = false;
                }
            }
            if (inside)
            {
                // best belongs to the caller, so later searches given the same variable have to
                // beat this event.
                best = t;
                event = {a, sign, k, t};
                found = true;
            }
        }
    }
    return found;
}

} // namespace

bool CMovingBoxVolume::collide(CCollisionVolume* other)
{
    // Volumes of one owner are never tested against each other.
    if (other == this || other->owner == owner)
    {
        return false;
    }
    // The tests cast other to a concrete class without checking it, so each case must match the
    // class its test expects.
    switch (other->getType())
    {
    case CMovingBoxVolume::TYPE:
        return testBoxOverlap(other);
    case COrientedBoxVolume::TYPE:
        return testSweptBox(other);
    case CSegmentVolume::TYPE:
        return testSegmentVolume(other);
    case CBspVolume::TYPE:
        return testBspVolume(other);
    case CFixedBoxVolume::TYPE:
    case CSphereVolume::TYPE:
        return testMovingBox(other);
    default:
        return false;
    }
}

// Finds the points where the edges of each box run through the other, takes their mean as the
// contact point and registers a contact in the table. Nothing is resolved here and
// collidedThisUpdate is only read, unlike in the swept tests below.
bool CMovingBoxVolume::testBoxOverlap(CCollisionVolume* other)
{
    if (!boundsOverlap(*other))
    {
        return false;
    }
    auto* that = static_cast<CMovingBoxVolume*>(other);
    gClipPointCount = 0;
    const CMatrix43& thisFrame = worldFrame();
    const CMatrix43& thatFrame = that->worldFrame();
    CVector3 local[CORNER_COUNT];
    intoBoxFrame(local, that->worldCorners, currentCentre, thisFrame);
    clipBoxEdges(halfExtents(), local);
    // Points before this index are in this box's frame, those from it on in the other's; the loop
    // below relies on the split to turn each one back to world space.
    const int32_t firstPass = gClipPointCount;
    intoBoxFrame(local, worldCorners, that->currentCentre, thatFrame);
    clipBoxEdges(that->halfExtents(), local);
    if (gClipPointCount == 0)
    {
        return false;
    }
    CVector3 sum;
    for (int32_t i = 0; i < gClipPointCount; ++i)
    {
        const bool first = i < firstPass;
        CVector3 world;
        (first ? thisFrame : thatFrame).rotateVector(world, gClipPoints[i]);
        sum = vectorAdd(sum, vectorAdd(world, first ? currentCentre : that->currentCentre));
    }
    const CVector3 p = vectorScale(1.0f / static_cast<float>(gClipPointCount), sum);
    const CVector3 toThis = unit(vectorSubtract(currentCentre, p));
    const CVector3 toThat = unit(vectorSubtract(that->currentCentre, p));
    // The normal runs from this box towards the other. With the point at the origin, this centre
    // at x = -1 and the other at x = 1, the difference is (2, 0, 0) and n is (1, 0, 0).
    CVector3 n = unit(vectorSubtract(toThat, toThis));
    // Makes sure that n points away from this box, since the contacts below expect a normal
    // towards their first entity.
    if (n.dot(toThis) > 0.0f)
    {
        n = vectorScale(-1.0f, n);
    }
    // A box that already resolved a contact in this update is held still.
    CCollisionVolume* volumeA = that;
    CCollisionVolume* volumeB = this;
    std::unique_ptr<CContactPoint> point;
    if (!that->collidedThisUpdate)
    {
        point = std::make_unique<CContactPoint>(that->ownerEntity(),
                                                collidedThisUpdate ? nullptr : ownerEntity(), p, n);
    }
    else if (!collidedThisUpdate)
    {
        // The roles are swapped here, so the normal is turned round to point towards this box,
        // which is now the first entity.
        point = std::make_unique<CContactPoint>(ownerEntity(), nullptr, p, vectorScale(-1.0f, n));
        volumeA = this;
        volumeB = that;
    }
    else
    {
        return false;
    }
    point->normalVelocity -= APPROACH_BIAS;
    // With the bias already off, the replacement starts at an original velocity of 0.35: 0.5
    // becomes 0.1 and then -0.3, while 0 becomes -0.4 and stays.
    if (point->normalVelocity >= OVERLAP_SLACK)
    {
        point->normalVelocity = OVERLAP_PUSH;
    }
    // Both boxes have to agree that no earlier contact stands against time 0 before the table gets
    // this one.
    if (gContactTable == nullptr || !hasNoEarlierContact(0.0f) || !that->hasNoEarlierContact(0.0f))
    {
        return false;
    }
    return gContactTable->add(
               std::make_unique<CContact>(volumeA, volumeB, 0.0f, std::move(point))) != nullptr;
}

// Sweeps the box over the step against a segment that stays still in the world. The segment is
// expressed in the box's frame at the start and at the end, so that the box appears at rest and
// the segment moves.
bool CMovingBoxVolume::testSegmentVolume(CCollisionVolume* other)
{
    if (!boundsOverlap(*other))
    {
        return false;
    }
    const auto* segment = static_cast<CSegmentVolume*>(other);
    CEntity* entity = ownerEntity();
    CMatrix43 start;
    if (entity == nullptr || !getStartFrame(start))
    {
        return false;
    }
    // The box frames: the owner's axes about the box's centre, now and at the start of the step.
    CMatrix43 now = owner->transform;
    now.setRow(3, localCentre.transformPoint(owner->transform));
    // Keeps the owner's original start frame, which is needed to place the box's centre; the next
    // line then moves the origin of start to that centre.
    const CMatrix43 startAxes = start;
    start.setRow(3, localCentre.transformPoint(startAxes));
    CMatrix43 toNow;
    CMatrix43 toStart;
    now.inverse(toNow);
    start.inverse(toStart);
    float t = NO_EVENT;
    float u = 0.0f;
    const int crossed = sweepSegmentAgainstBoxEdges(
        segment->endA.transformPoint(toStart), segment->endB.transformPoint(toStart),
        segment->endA.transformPoint(toNow), segment->endB.transformPoint(toNow), halfExtents(), t,
        u);
    if (crossed == 0)
    {
        return false;
    }
    const CVector3 along = vectorSubtract(segment->endB, segment->endA);
    // Perpendicular to both the segment and the box edge it met. The edge's direction is taken
    // from the start of the step, and code 1, 2 or 3 selects row 2, 1 or 0.
    CVector3 n =
        vectorCross(vectorSubtract(segment->endA, segment->endB), edgeAxis(startAxes, crossed));
    // A cross product can point either way; this picks the side on which the box's centre was
    // before.
    if (n.dot(vectorSubtract(previousCentre, segment->endA)) < 0.0f)
    {
        n = vectorScale(-1.0f, n);
    }
    // u is the fraction along the segment from endA, so 0.25 lies a quarter of the way to endB.
    const CVector3 p = vectorAdd(segment->endA, vectorScale(u, along));
    auto point = std::make_unique<CContactPoint>(entity, nullptr, p, unit(n));
    point->normalVelocity -= APPROACH_BIAS;
    // A normal velocity of 0.3 has become -0.1 and goes on; one of 0.5 has become 0.1 and ends the
    // test without a contact.
    if (point->normalVelocity >= 0.0f)
    {
        return false;
    }
    // Set ahead of the branch, so that it is in place both for computeImpulse and for the resolved
    // contact.
    point->restitution = EDGE_RESTITUTION;
    if (segment->breakawayFlag && !pedestrianFlag)
    {
        point->computeImpulse();
        CEntity* structure = segment->ownerEntity();
        if (structure != nullptr && entity->rigidBody != nullptr)
        {
            structure->onCollision(p, vectorScale(point->impulse, point->normal),
                                   entity->rigidBody->inverseMass);
        }
        // The hit counts even if there was no structure or rigid body to report it, but no contact
        // is resolved and collidedThisUpdate is not set.
        return true;
    }
    resolveNow(this, other, std::move(point));
    collidedThisUpdate = true;
    return true;
}

// Looks for the earliest touch in three searches: the other box's corners on this box's faces,
// edges on edges, then this box's corners on the other's faces. They share best, so a later search
// has to find an earlier crossing to replace the result. Only the winner is resolved, as one
// contact.
bool CMovingBoxVolume::testSweptBox(CCollisionVolume* other)
{
    if (!boundsOverlap(*other))
    {
        return false;
    }
    const auto* that = static_cast<COrientedBoxVolume*>(other);
    CEntity* entity = ownerEntity();
    if (entity == nullptr || entity->rigidBody == nullptr)
    {
        return false;
    }
    enum Kind
    {
        NONE,
        CORNER_OF_OTHER,
        EDGE_ON_EDGE,
        OWN_CORNER
    };
    float best = NO_EVENT;
    Kind kind = NONE;
    CVector3 point;
    CVector3 normal;

    // Phase 1: the other box's corners against this box's faces, in this box's frame.
    const CMatrix43& current = owner->transform;
    CMatrix43 previous;
    entity->rigidBody->getPreviousTransform(previous);
    CVector3 startLocal[CORNER_COUNT];
    CVector3 endLocal[CORNER_COUNT];
    // Both calls use the other box's present corners, so this search sees only the motion of this
    // box, from its previous pose to its current one.
    intoBoxFrame(endLocal, that->worldCorners, currentCentre, current);
    intoBoxFrame(startLocal, that->worldCorners, previousCentre, previous);
    FaceEvent face;
    if (findFaceEvent(startLocal, endLocal, halfExtents(), best, face))
    {
        kind = CORNER_OF_OTHER;
        point = that->worldCorners[face.corner];
        // Points out of this box, the opposite of what the contact needs; it is reversed when the
        // record is made.
        normal = vectorScale(face.sign, current.row(face.axis));
    }
    int crossed = 0;
    int edgeStart = 0;
    int edgeEnd = 0;
    float u = 0.0f;
    for (const auto& edge : SWEPT_EDGES)
    {
        // best and u are passed on from edge to edge, so the last nonzero answer is the one kept.
        // It also displaces the corner event, which requires that a nonzero answer mean a crossing
        // earlier than best.
        const int answer =
            sweepSegmentAgainstBoxEdges(startLocal[edge[0]], startLocal[edge[1]], endLocal[edge[0]],
                                        endLocal[edge[1]], halfExtents(), best, u);
        if (answer != 0)
        {
            crossed = answer;
            edgeStart = edge[0];
            edgeEnd = edge[1];
        }
    }
    if (crossed != 0)
    {
        kind = EDGE_ON_EDGE;
        const CVector3& wa = that->worldCorners[edgeStart];
        const CVector3& wb = that->worldCorners[edgeEnd];
        point = vectorAdd(wa, vectorScale(u, vectorSubtract(wb, wa)));
        normal = vectorCross(vectorSubtract(wa, wb), edgeAxis(previous, crossed));
        // Turned away from the other box's previous centre, so that it pushes this box off.
        if (normal.dot(vectorSubtract(that->previousCentre, wa)) > 0.0f)
        {
            normal = vectorScale(-1.0f, normal);
        }
        normal = unit(normal);
    }

    // Phase 2: this box's corners against the other box's faces, in the other box's frame.
    const CMatrix43& otherFrame = that->worldFrame();
    // Here this box's corners do move, from startCorners to worldCorners, while the other box is
    // taken at its current pose for both ends. face can be reused because phase 1 has already
    // copied its result into point and normal.
    intoBoxFrame(endLocal, worldCorners, that->currentCentre, otherFrame);
    intoBoxFrame(startLocal, startCorners, that->currentCentre, otherFrame);
    if (findFaceEvent(startLocal, endLocal, that->halfExtents(), best, face))
    {
        kind = OWN_CORNER;
        const CVector3& s = startCorners[face.corner];
        // The corner's world position at the moment of the crossing, not at the end of the step.
        point =
            vectorAdd(s, vectorScale(face.fraction, vectorSubtract(worldCorners[face.corner], s)));
        normal = vectorScale(face.sign, otherFrame.row(face.axis));
    }

    if (kind == NONE)
    {
        return false;
    }
    // Whatever the kind, the normal handed over points towards this box, the only entity in the
    // record.
    auto record = std::make_unique<CContactPoint>(
        entity, nullptr, point, kind == CORNER_OF_OTHER ? vectorScale(-1.0f, normal) : normal);
    record->normalVelocity -= APPROACH_BIAS;
    if (record->normalVelocity >= 0.0f)
    {
        return false;
    }
    if (kind == EDGE_ON_EDGE)
    {
        record->restitution = EDGE_RESTITUTION;
    }
    resolveNow(this, other, std::move(record));
    collidedThisUpdate = true;
    return true;
}
