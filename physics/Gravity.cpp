/*
 * Holds gravity as a vector and its magnitude, both starting at 19.6.
 */
#include "physics/Gravity.h"

CVector3 gGravity{0.0f, -19.6f, 0.0f};
float gGravityMagnitude = 19.6f;
