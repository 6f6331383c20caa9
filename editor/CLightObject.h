#pragma once

#include "core/CMatrix43.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class CMissionCursor;

// A coloured point light placed in a mission ("Light_Object_Header" block).
class CLightObject
{
  public:
    void writeText(FILE* file) const;
    // One block; false, the cursor back where it was, when its header or transform does not
    // read. A missing value line keeps that field.
    bool readText(CMissionCursor& in);

    int32_t red = 255;
    int32_t green = 255;
    int32_t blue = 255;
    double radius = 4.0;   // world units
    double distance = 0.0; // stored and written back
    uint8_t prelight = 0;
    CMatrix43 transform; // rows right, up, forward, position
};

// The mission's lights; loads append to it.
extern std::vector<std::unique_ptr<CLightObject>> gLightObjects;

// The nearest light whose sphere holds the point (the earlier of equally near ones), or null.
CLightObject* findLightAt(const CVector3& point);
