#pragma once

#include <vector>

class CDebugListing;

// Each pass replaces every entry by the mean of the entries within 12 of it; the listing gets one
// line per entry and pass when given.
void movingAveragePasses(std::vector<double>& values, int passes, CDebugListing* listing);
