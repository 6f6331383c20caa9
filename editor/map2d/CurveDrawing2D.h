#pragma once

#include <cstdint>

class CEditCurve;

// Draws a curve on the 2D map with XOR lines in its colour, clipped to the rectangle: a path
// joins its points, a road follows its Bezier segments; each point gets a box marker, and while
// a slope tool is current each road knot its handle bar. World points are placed with the map's
// scroll and zoom.
void drawCurve2D(
    uint16_t* pixels, const CEditCurve& curve, int left, int top, int width, int height);
// Every curve of the path list, the road list or the guide-curve list.
void drawPathLayer2D(uint16_t* pixels, int left, int top, int width, int height);
void drawRoadLayer2D(uint16_t* pixels, int left, int top, int width, int height);
void drawGuideCurveLayer2D(uint16_t* pixels, int left, int top, int width, int height);
