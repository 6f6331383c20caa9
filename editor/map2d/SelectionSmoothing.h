#pragma once

// Softens the heights inside the selected clusters' rectangle with a 3 x 3 kernel and smooths
// the finer grids of the detail clusters; the selection stays.
void smoothSelection2D();
// Paints the current 2D material on every quadrant of the selection whose ground slopes between
// the two angles (degrees from level); a negative lower angle asks for them first. The selection
// is cleared afterwards; nothing happens without a material.
void applyTextureBySlope(double lowerDegrees, double upperDegrees);
// Asks for the two angles; 1 on OK (the smaller first), 0 on Cancel.
int askSlopeAngles(double* lower, double* upper);
