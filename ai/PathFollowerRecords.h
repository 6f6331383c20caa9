#pragma once

#include "ai/CPathFollower.h"

#include <cstdint>
#include <cstdio>

// Five values of the vehicle AI controller saved beside its follower.
struct AIStateRecord
{
    int32_t values[4] = {};
    float scalar = 0.0f;
};

// One serializer per record: it writes when writing is true and reads otherwise, the same
// values in the same order, so the two directions cannot drift apart. A read stops at the first
// value that fails and answers false.
bool serializeWaypoint(FILE* stream, Waypoint& waypoint, bool writing, bool text);
bool serializePortal(FILE* stream, Portal& portal, bool writing, bool text);
bool serializeAIStateRecord(FILE* stream, AIStateRecord& record, bool writing, bool text);
// A pool record by its index, -1 for none; an index that names no record fails the read.
bool serializeSearchRoot(FILE* stream, SearchNode*& root, bool writing, bool text);
// A route of the world's table by its index, -1 for none. A reference that cannot be read or
// names no route reads as none, and the read goes on.
bool serializeRouteRef(FILE* stream, AIRoute*& route, bool writing, bool text);
bool serializeRoute(FILE* stream, AIRoute& route, bool writing, bool text);
