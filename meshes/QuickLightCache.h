#pragma once

#include "core/CVector3.h"

#include <cstdint>
#include <vector>

// Static lighting kept between draws: a road piece's own cache, or an object's static-light
// record for one quick mesh of its current mesh. One colour triple per vertex.
struct QuickLightCache
{
    int32_t stamp = -1; // static-light generation it was filled in; -1 never
    std::vector<CVector3> colours;
};
