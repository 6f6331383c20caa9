#pragma once

#include <cstdint>

// Fixed pixels of the 2D map.
constexpr uint16_t MAP_PIXEL_NO_TEXTURE = 0xF0F0; // a quadrant whose material has no texture
constexpr uint16_t MAP_PIXEL_WHITE = 0xFFFF;      // a texture missing on the display
constexpr uint16_t MAP_PIXEL_SELECTION = 0xFF00;  // selection outlines

// Renders a screen rectangle of the map and refreshes everything else from the map buffer;
// (0, 0, 0, 0) only refreshes the overlays. Always 0.
int render2DRegion(int x, int y, int width, int height);
void redraw2DView();

// 0xAARRGGBB of a height on the elevation ramp, or 0 outside the bounds.
uint32_t elevationRampColourInRange(double height, int upper, int lower);
// The same as a 16-bit map pixel (green keeps 5 bits, at bit 6).
uint16_t elevationRampPixelInRange(double height, int upper, int lower);

// Copies the map buffer to the pixels shifted by the scroll change (dx, dy) = old - new.
void copyShifted2D(uint16_t* pixels, int dx, int dy);

void drawObjectLayer2D(uint16_t* pixels);
void drawBrushMarker2D(uint16_t* pixels);
