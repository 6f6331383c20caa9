#include "editor/SkyDrawing.h"

#include "display/CCameraView.h"
#include "display/CClipRect.h"
#include "display/CDisplay.h"
#include "display/RenderRequest.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr int32_t RS_DIFFUSE = 3;
constexpr int32_t RS_TEXTURE = 7;
constexpr float TURNS_PER_SKY = 0.25f; // the sky texture repeats four times around
constexpr float FAR_FRACTION = 0.999f; // just inside the far plane
constexpr float EDGE = 0.004f;         // v kept off the edge rows, which wrap to the far side

// A screen rectangle from top to bottom at the far plane; u runs with the heading.
void drawBand(CCameraView& view,
              int32_t state,
              int32_t texture,
              float top,
              float bottom,
              float u0,
              float vTop,
              float vBottom,
              uint32_t colour)
{
    const CClipRect& rect = *view.clipRect;
    top = std::max(top, rect.top);
    bottom = std::min(bottom, rect.bottom + 1.0f);
    if (!(top < bottom))
    {
        return;
    }
    view.setRenderState(state, texture, -1, 0);
    CVertexPool& pool = *view.vertexPool;
    const std::optional<uint16_t> first = pool.alloc(4);
    if (!first)
    {
        return;
    }
    const float left = rect.left;
    const float right = rect.right + 1.0f;
    const float width = right - left;
    const float u1 = u0 + width / (2.0f * view.projScale) * TURNS_PER_SKY;
    const float z = rect.far * FAR_FRACTION;
    const float corners[4][4] = {{left, top, u0, vTop},
                                 {right, top, u1, vTop},
                                 {right, bottom, u1, vBottom},
                                 {left, bottom, u0, vBottom}};
    PolygonRecord quad{4, {}};
    for (uint16_t k = 0; k < 4; ++k)
    {
        Vertex& v = pool[static_cast<uint16_t>(*first + k)];
        v = Vertex{};
        v.x = corners[k][0];
        v.y = corners[k][1];
        v.z = z;
        v.rhw = 1.0f / z;
        v.colour = colour;
        v.state = VERTEX_PROJECTED;
        v.clipCode = 0;
        v.fog = 255;
        v.texCoords[0] = {corners[k][2], corners[k][3]};
        quad.indices[k] = static_cast<uint16_t>(*first + k);
    }
    // The band lies within the view's rectangle (its right and bottom edges one past the last
    // pixel), which the rasterizer keeps to; no screen clipping is wanted.
    view.finishPolygons(&quad, 1, false);
    pool.reset();
}

bool coversDisplay(const CCameraView& view)
{
    const CClipRect& rect = *view.clipRect;
    return rect.left <= 0.0f && rect.top <= 0.0f &&
           rect.right + 1.0f >= static_cast<float>(view.display->width) &&
           rect.bottom + 1.0f >= static_cast<float>(view.display->height);
}

} // namespace

void drawSky(CCameraView& view,
             int32_t skyTexture,
             int32_t horizonTexture,
             float horizonHeight,
             uint32_t fogColour)
{
    if (!view.ownsStorage())
    {
        return;
    }
    // The level ray straight ahead lies tan(pitch) above the view axis at depth 1.
    const CVector3 forward = view.cameraTransform.row(2);
    const float level = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    const float horizon = view.centreY - view.projScale * (-forward.y / std::max(level, 1e-3f));
    const float heading = std::atan2(forward.x, forward.z) / 6.2831853f;
    const float u0 = heading / TURNS_PER_SKY;
    const float band = horizonHeight * view.viewHeight * 0.25f;
    const uint32_t white = 0xFFFFFFFF;
    if (skyTexture >= 0)
    {
        drawBand(view, RS_TEXTURE, skyTexture, view.clipRect->top, horizon - band, u0, EDGE,
                 1.0f - EDGE, white);
    }
    else
    {
        drawBand(view, RS_DIFFUSE, -1, view.clipRect->top, horizon - band, u0, 0, 0, fogColour);
    }
    if (horizonTexture >= 0)
    {
        drawBand(view, RS_TEXTURE, horizonTexture, horizon - band, horizon, u0 * 2.0f, EDGE,
                 1.0f - EDGE, white);
    }
    else
    {
        drawBand(view, RS_DIFFUSE, -1, horizon - band, horizon, u0, 0, 0, fogColour);
    }
    // Below the line the sky is the fog colour at the far plane, which is what a clear to that
    // colour leaves (the cleared depth is the far end too): a view over the whole display asks
    // for that clear rather than filling the pixels the ground is then drawn over.
    if (coversDisplay(view))
    {
        view.display->clearColour = fogColour;
        return;
    }
    drawBand(view, RS_DIFFUSE, -1, horizon, view.clipRect->bottom + 1.0f, u0, 0, 0, fogColour);
}
