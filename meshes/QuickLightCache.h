#pragma once

#include "core/CNamedHeap.h"
#include "core/CVector3.h"

#include <cstdint>
#include <vector>

extern CNamedHeap gStaticLightDataHeap; // "Static Light Data"

// Static lighting kept between draws: a road piece's own cache, or an object's static-light
// record for one quick mesh of its current mesh. One colour triple per vertex.
struct QuickLightCache
{
    int32_t stamp = -1; // static-light generation it was filled in; -1 never
    CNamedHeapVector<CVector3, gStaticLightDataHeap> colours; // on the "Static Light Data" heap
};
