#pragma once

#include <cstdint>

// A rectangle of terrain clusters, all bounds inclusive; (-1, -1, -2, -2) is none.
struct ClusterRect
{
    int32_t firstColumn = -1;
    int32_t firstRow = -1;
    int32_t lastColumn = -2;
    int32_t lastRow = -2;

    bool operator==(const ClusterRect&) const = default;
};
