#pragma once

// The current water level as a world y coordinate: 0.5 at start, set by the terrain's water
// update. The camera view clips against it and mirrors about it.
extern float gWaterLevel;
