#pragma once

#include <cstdint>

// The line kit of the 2D map: every pixel write is an exclusive-or with the colour's low 16 bits,
// so drawing a figure twice restores the pixels under it. Buffers are 640 x 480 16-bit pixels,
// 640 pixels a row; no pitch is passed.
constexpr int MAP_SCREEN_WIDTH = 640;
constexpr int MAP_SCREEN_HEIGHT = 480;

// Bounds are inclusive.
struct ClipRect2D
{
    int32_t top;
    int32_t left;
    int32_t bottom;
    int32_t right;
};

extern const ClipRect2D gClipRect2D; // the whole screen

// Cuts the segment to the rectangle in place; 1 when a part remains, 0 when it lies outside.
int clipLine2D(int* x0, int* y0, int* x1, int* y1, const ClipRect2D* clip);
void plotLine2D(
    uint16_t* buffer, int x0, int y0, int x1, int y1, const ClipRect2D* clip, uint32_t colour);
void drawLine2D(uint16_t* buffer, int x0, int y0, int x1, int y1, uint32_t colour);
void drawLineInRect2D(uint16_t* buffer,
                      int left,
                      int top,
                      int width,
                      int height,
                      int x0,
                      int y0,
                      int x1,
                      int y1,
                      uint32_t colour);
void drawLineInRect2DF(uint16_t* buffer,
                       int left,
                       int top,
                       int width,
                       int height,
                       const float p0[2],
                       const float p1[2],
                       uint32_t colour);
void drawLine2DF(uint16_t* buffer, const float p0[2], const float p1[2], uint32_t colour);
// A 7 x 7 square outline centred on the point; its corners are crossed twice and keep their value.
void drawBoxMarker2D(uint16_t* buffer, int x, int y, uint32_t colour);
void drawBoxMarker2DF(uint16_t* buffer, const float p[2], uint32_t colour);
// An object's footprint: a rectangle of width x depth world units turned by the angle (degrees)
// and a heading chevron, scaled for the zoom (world units per map pixel).
void drawRotatedFootprint2D(uint16_t* buffer,
                            int cx,
                            int cy,
                            uint32_t colour,
                            double angle,
                            double width,
                            double depth,
                            int zoom);
