// The moving box's pair tests against bounding spheres and detailed geometry: the box's edges
// probe the meshes, and the hits, grouped by normal, become contacts.
#include "core/CEntity.h"
#include "physics/CBoxVolumes.h"
#include "physics/CBspVolume.h"
#include "physics/CContact.h"
#include "physics/CRigidBody.h"
#include "physics/ContactNormalGroups.h"
#include "terrain/SegmentHit.h"

#include <cmath>
#include <memory>

namespace
{

constexpr float MESH_APPROACH_BIAS = 0.15f;
// Compared with the squared length of the summed normals, so a sum shorter than about 0.22 counts
// as cancelled.
constexpr float CANCELLING_SUM_SQUARED = 0.05f;
constexpr float VERTICAL_SLACK = 0.05f;
constexpr float CANCELLING_PUSH = -0.2f;

// The vector must have a length above zero, since the scale divides by it.
CVector3 unit(CVector3 v)
{
    v.scale(0.9999999f / v.length());
    return v;
}

// The mean of every hit of every group in use.
CVector3 meanOfAllHits()
{
    // Every hit weighs the same: groups of 3 and 1 hits are divided by 4. It reads pointSum as a
    // raw sum, so it must not run after run() has replaced the sums by group means, and at least
    // one hit is needed.
    CVector3 sum;
    int32_t count = 0;
    for (int32_t i = 0; i < gContactNormalGroupCount; ++i)
    {
        sum = vectorAdd(sum, gContactNormalGroups[i].pointSum);
        count += gContactNormalGroups[i].count;
    }
    return vectorScale(1.0f / static_cast<float>(count), sum);
}

} // namespace

// The responses of the grouped hits; withBreakaway is false for a volume of plain geometry.
class CGroupedContactResponse
{
  public:
    CGroupedContactResponse(CMovingBoxVolume& box, CCollisionVolume& other, bool withBreakaway)
        : m_box(box), m_other(other), m_withBreakaway(withBreakaway)
    {
    }

    // Picks the response from the sum of the group normals, each group counting once however many
    // hits it has. A clear sum gives one contact per approaching group, or a single horizontal one
    // for a pedestrian; a sum near zero, as from normals (1,0,0) and (-1,0,0), gives one contact
    // towards the previous centre. The first case returns true even when no group was approaching.
    bool run()
    {
        CVector3 sum;
        for (int32_t i = 0; i < gContactNormalGroupCount; ++i)
        {
            sum = vectorAdd(sum, gContactNormalGroups[i].normal);
        }
        const bool pedestrian = m_withBreakaway && m_box.pedestrianFlag;
        if (sum.dot(sum) >= CANCELLING_SUM_SQUARED && !pedestrian)
        {
            for (int32_t i = 0; i < gContactNormalGroupCount; ++i)
            {
                CContactNormalGroup& group = gContactNormalGroups[i];
                group.pointSum =
                    vectorScale(1.0f / static_cast<float>(group.count), group.pointSum);
                auto record = makeRecord(group.pointSum, group.normal);
                if (record->normalVelocity < 0.0f)
                {
                    respond(std::move(record));
                }
            }
            return true;
        }
        if (sum.dot(sum) >= CANCELLING_SUM_SQUARED)
        {
            // A pedestrian is pushed sideways only, and not at all by the floor.
            const CVector3 point = meanOfAllHits();
            // Tested before y is dropped, so past this point x or z exceeds 0.05 and the flattened
            // sum has a length for unit() to divide by.
            if (std::fabs(sum.x) <= VERTICAL_SLACK && std::fabs(sum.z) <= VERTICAL_SLACK)
            {
                return false;
            }
            sum.y = 0.0f;
            auto record = makeRecord(point, unit(sum));
            if (record->normalVelocity >= 0.0f)
            {
                return false;
            }
            contactResponse(std::move(record));
            return true;
        }
        // Normals that nearly cancel: the box is wedged; push it back where it came from.
        const CVector3 point = meanOfAllHits();
        auto record = makeRecord(point, unit(vectorSubtract(m_box.previousCentre, point)));
        if (record->normalVelocity >= 0.0f)
        {
            // Even a box that is not approaching gets a push of 0.2 here. It goes straight to
            // contactResponse, so a breakaway structure receives no onCollision for it.
            record->normalVelocity = CANCELLING_PUSH;
            contactResponse(std::move(record));
        }
        else
        {
            respond(std::move(record));
        }
        return true;
    }

  private:
    std::unique_ptr<CContactPoint> makeRecord(const CVector3& point, const CVector3& normal) const
    {
        auto record = std::make_unique<CContactPoint>(m_box.ownerEntity(), nullptr, point, normal);
        record->normalVelocity -= MESH_APPROACH_BIAS;
        return record;
    }

    // Breakaway needs all three conditions; in every other case the record is handed over to a
    // real contact.
    void respond(std::unique_ptr<CContactPoint> record)
    {
        if (m_withBreakaway && m_other.breakawayFlag && !m_box.pedestrianFlag)
        {
            breakawayResponse(*record);
        }
        else
        {
            contactResponse(std::move(record));
        }
    }

    // The contact takes over the record and lives for this call only. The flag set afterwards
    // makes testBoxOverlap hold this box still for the rest of the update.
    void contactResponse(std::unique_ptr<CContactPoint> record)
    {
        CContact contact(&m_box, &m_other, 0.0f, std::move(record));
        contact.resolve();
        m_box.collidedThisUpdate = true;
    }

    // Reports the hit to the structure instead of resolving a contact, and leaves
    // collidedThisUpdate as it was. computeImpulse has to come first, because the impulse passed
    // on is read from the record.
    void breakawayResponse(CContactPoint& record) const
    {
        record.computeImpulse();
        CEntity* structure = m_other.ownerEntity();
        const CEntity* entity = m_box.ownerEntity();
        if (structure != nullptr && entity != nullptr && entity->rigidBody != nullptr)
        {
            structure->onCollision(record.point, vectorScale(record.impulse, record.normal),
                                   entity->rigidBody->inverseMass);
        }
    }

    CMovingBoxVolume& m_box;
    CCollisionVolume& m_other;
    bool m_withBreakaway;
};

// Works on bounding spheres alone: it builds no contact and only tells the touched entity who
// overlaps it.
bool CMovingBoxVolume::testMovingBox(CCollisionVolume* other)
{
    if (!spheresOverlap(*other))
    {
        return false;
    }
    CEntity* touched = other->ownerEntity();
    if (touched != nullptr)
    {
        touched->collisionHook(ownerEntity());
    }
    return true;
}

bool CMovingBoxVolume::testOrientedBox(CCollisionVolume* other)
{
    if (!boundsOverlap(*other) || ownerEntity() == nullptr)
    {
        return false;
    }
    // The groups are global and shared by the tests, so the count is zeroed before probing;
    // otherwise run() could answer for hits of another pair.
    gContactNormalGroupCount = 0;
    // The cast gives null both for a missing owner and for one that is not a hierarchy node, and
    // either ends the test.
    auto* node = dynamic_cast<CHierarchyNode*>(other->owner);
    if (node == nullptr || !collectMeshContacts(node, *this))
    {
        return false;
    }
    return CGroupedContactResponse(*this, *other, true).run();
}

bool CMovingBoxVolume::testBspVolume(CCollisionVolume* other)
{
    gContactNormalGroupCount = 0;
    const auto* bsp = static_cast<const CBspVolume*>(other);
    const SegmentQuery query = [bsp](const CVector3& p0, const CVector3& p1, SegmentHit& hit)
    { return bsp->intersectSegment(p0, p1, hit); };
    if (ownerEntity() == nullptr || !probeBoxEdges(worldCorners, query, CMatrix43()))
    {
        return false;
    }
    // The result can be dropped: with breakaway off the pedestrian branch, the only one that
    // returns false, is never entered.
    CGroupedContactResponse(*this, *other, false).run();
    return true;
}
