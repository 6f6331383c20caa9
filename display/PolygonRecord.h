#pragma once

#include <cstdint>

constexpr int POLYGON_MAX_VERTICES = 8; // vertex indices a record holds

// One convex polygon for submission: its vertices, in order around the edge, as indices into the
// view's vertex pool.
struct PolygonRecord
{
    int16_t count;
    uint16_t indices[POLYGON_MAX_VERTICES];
};
