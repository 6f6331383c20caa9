#pragma once

#include <cstdint>

class CCameraView;

// The sky behind everything: the sky texture above the horizon line, the horizon texture in a
// band standing on it (horizonHeight quarters of the screen height), both turning with the
// camera's heading, and the fog colour below the line, all at the far plane so that anything
// drawn comes in front. Textures are indices, -1 for none (the band is then left out and the sky
// is the fog colour).
void drawSky(CCameraView& view,
             int32_t skyTexture,
             int32_t horizonTexture,
             float horizonHeight,
             uint32_t fogColour);
