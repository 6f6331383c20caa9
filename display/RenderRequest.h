#pragma once

#include <cstdint>

constexpr int RENDER_REQUEST_ENTRIES = 8;
constexpr int32_t RENDER_STATE_CODES = 34; // render-state codes 0 to 33
constexpr int32_t RENDER_SECOND_PASS = 17; // code c + 17 is the second pass of code c
constexpr int32_t RENDER_OVERLAY = 0x400;  // the request goes to the overlay sorter
constexpr int32_t RENDER_FIRST = 0x800;    // the sorters draw these lists first
constexpr int32_t RENDER_NEUTRAL_PRIORITY = 8;

// One pass over the submitted polygons.
struct RenderRequestEntry
{
    int32_t priority;  // first entry only: 0 to 15, 8 neutral (depth bias, overlay bucket)
    int32_t stateCode; // low byte the render-state code 0 to 33, flags above it
    int32_t texture;   // index in the display manager's table, -1 none
};

// What a submitter asks for its next polygons: one to eight passes.
struct RenderRequest
{
    int32_t entryCount;
    RenderRequestEntry entries[RENDER_REQUEST_ENTRIES];
};
