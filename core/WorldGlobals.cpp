#include "core/WorldGlobals.h"

CPtrList<CObjectHeader>* gMissionObjects = nullptr;
CObjectHeader* gViewedObject = nullptr;
CPtrList<CObjectHeader>* gUpdateList = nullptr;
