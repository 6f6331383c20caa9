/*
 * Answers questions about world objects for the AI (kind, mesh obstacle, sight, heading) and sets
 * a car's drive direction. The functions do not call one another and keep no state; the sight test
 * also depends on the global terrain.
 */
#include "ai/AIObjectTests.h"

#include "core/CObjectHeader.h"
#include "objects/CStructure.h"
#include "terrain/CTerrain.h"
#include "terrain/SegmentHit.h"
#include "vehicles/CCar.h"

#include <cmath>

bool isPedestrianObject(const CObjectHeader& object) { return object.isKindOf(typeTag("PEDO")); }

bool isAIMeshObstacle(const CObjectHeader& object)
{
    if (!object.isKindOf(CStructure::TAG) || object.isKindOf(typeTag("ACTR")) ||
        object.isKindOf(typeTag("TREE")))
    {
        return false;
    }
    // A null result counts as no obstacle, so the fields are read just on a real CStructure.
    const auto* structure = dynamic_cast<const CStructure*>(&object);
    return structure != nullptr && structure->breakaway == 0 && structure->aiIgnore == 0;
}

bool hasLineOfSight(const CObjectHeader& a, const CObjectHeader& b)
{
    if (gTerrain == nullptr)
    {
        return true;
    }
    constexpr float EYE_HEIGHT = 0.8f;
    CVector3 from = a.transform.row(3);
    CVector3 to = b.transform.row(3);
    from.y += EYE_HEIGHT;
    to.y += EYE_HEIGHT;
    SegmentHit hit;
    hit.ignoreObject = const_cast<CObjectHeader*>(&a);
    hit.t = 1.0f;
    if (!gTerrain->intersectSegment(from, to, &hit, SEGMENT_FULL))
    {
        return true;
    }
    // The segment ends inside b, so meeting b first still means that it is seen.
    return hit.object == &b;
}

float headingOf(const CObjectHeader& object)
{
    const CVector3 f = object.transform.row(2);
    return std::atan2(f.x, f.z);
}

void setDriveDirection(CActor& actor, float direction)
{
    if (actor.isKindOf(CCar::TAG))
    {
        // The tag test above is what makes this unchecked cast valid.
        static_cast<CCar&>(actor).driveDirection = direction;
    }
}
