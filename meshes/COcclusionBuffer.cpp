/*
 * Derives the scale from viewport pixels to cells: width 1280 gives 320 / 1280 = 0.25.
 */
#include "meshes/COcclusionBuffer.h"

void COcclusionBuffer::setViewportSize(float width, float height)
{
    m_scaleX = OCCLUSION_WIDTH / width;
    m_scaleY = OCCLUSION_HEIGHT / height;
}
