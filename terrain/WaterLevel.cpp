/*
 * Defines the one water level variable that other code shares through the header.
 */
#include "terrain/WaterLevel.h"

float gWaterLevel = 0.5f;
