#pragma once

#include "core/CMatrix43.h"

#include <functional>

class CEntity;
struct MeshFrame;

// The frames of an object's mesh where a road may join it, in the order they are searched.
constexpr const char* SNAP_NODE_NAMES[] = {"NULL_NW", "NULL_NN", "NULL_NE", "NULL_WW", "NULL_EE",
                                           "NULL_SW", "NULL_SS", "NULL_SE", "NULL_1",  "NULL_2"};

// Calls visit(frame, world matrix) for each snap frame the object's mesh holds, in search order,
// until it answers false.
void forEachSnapNode(CEntity& object,
                     const std::function<bool(const MeshFrame&, const CMatrix43&)>& visit);
