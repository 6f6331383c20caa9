#pragma once

#include "core/CVector3.h"

class CColourQuantiser;

// Counts the direction of an upward normal into the quantiser's histogram.
void addNormalToHistogram(CVector3 normal, CColourQuantiser& quantiser);
// The palette entry with the largest positive dot product (the first of equals); 0 when none is
// positive.
int nearestPaletteEntry(const CVector3& normal, int count, const CVector3* palette);
