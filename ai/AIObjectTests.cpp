#include "ai/AIObjectTests.h"

#include "core/CObjectHeader.h"
#include "objects/CStructure.h"

bool isPedestrianObject(const CObjectHeader& object) { return object.isKindOf(typeTag("PEDO")); }

bool isAIMeshObstacle(const CObjectHeader& object)
{
    if (!object.isKindOf(CStructure::TAG) || object.isKindOf(typeTag("ACTR")) ||
        object.isKindOf(typeTag("TREE")))
    {
        return false;
    }
    const auto* structure = dynamic_cast<const CStructure*>(&object);
    return structure != nullptr && structure->breakaway == 0 && structure->aiIgnore == 0;
}
