#include "ai/AIObjectTests.h"

#include "core/CObjectHeader.h"

bool isPedestrianObject(const CObjectHeader& object) { return object.isKindOf(typeTag("PEDO")); }
