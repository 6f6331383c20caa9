#include "core/WorldGlobals.h"

CPtrList<CObjectHeader>* gMissionObjects = nullptr;
CObjectHeader* gViewedObject = nullptr;
