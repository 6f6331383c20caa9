#pragma once

#include "core/CVector3.h"

// The simulation's gravity: (0, -g, 0) and g; "Gravity_Scale" sets g = scale x 9.8.
extern CVector3 gGravity;
extern float gGravityMagnitude;
