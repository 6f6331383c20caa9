/*
 * Defines the shared world object pointers, which all start null.
 */
#include "core/WorldGlobals.h"

CPtrList<CObjectHeader>* gMissionObjects = nullptr;
CObjectHeader* gViewedObject = nullptr;
CList<CObjectHeader>* gUpdateList = nullptr;
CList<CObjectHeader>* gDrawList = nullptr;
