/*
 * Shows loading progress by drawing and presenting a whole screen whenever the bar has visibly
 * grown. advance limits the amount and calls draw, which skips the work while the bar stays in the
 * same step and otherwise submits its quads through the camera view's vertex pool. CLoadingScreen
 * owns a bar and installs it as gProgressBar, so that the uploads run by its destructor can fill
 * the second half.
 */
#include "display/CProgressBar.h"

#include "display/CCameraView.h"
#include "display/CDisplayManager.h"
#include "display/CFont.h"
#include "display/CameraGlobals.h"

#include <algorithm>

CProgressBar* gProgressBar = nullptr;

namespace
{

constexpr int32_t LOADING_PRIORITY = 15;
constexpr int32_t RS_TEXTURE_OVERLAY = RENDER_OVERLAY | 7;
constexpr int32_t RS_TEXTURE_CLAMP_OVERLAY = RENDER_OVERLAY | 8;
constexpr int32_t RS_TEXTURE_ADD_OVERLAY = RENDER_OVERLAY | 14;
constexpr int PICTURE_SIZE = 256;

constexpr uint32_t GLOW_COLOUR = 0xFF23FF80;
constexpr uint32_t BAR_COLOUR = 0xFF2380FF;
constexpr uint32_t PICTURE_COLOUR = 0xFFFFFFFF;
constexpr uint32_t BACKGROUND_COLOUR = 0xFF000000;

// Authored for 640 x 480.
constexpr float BAR_LEFT = 147.0f;
constexpr float BAR_LENGTH = 347.0f;
constexpr float BAR_TOP = 214.0f;
constexpr float BAR_BOTTOM = 219.0f;
constexpr float GLOW_CENTRE_Y = 216.0f;

// Scales red, green and blue by brightness / 256 and keeps alpha: a channel of 128 at brightness
// 128 becomes 64. Brightness must stay within 0 to 256, since a larger result would spill into the
// neighbouring channel.
uint32_t scaledColour(uint32_t colour, int32_t brightness)
{
    const auto channel = [&](int shift)
    {
        const int64_t value = (colour >> shift) & 0xFF;
        return static_cast<uint32_t>(value * brightness / 256) << shift;
    };
    return (colour & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

} // namespace

void fillScreenQuad(Vertex* vertices, const ScreenRect& rect, int textureSize)
{
    // For a 256 texel picture h is 1/512, so coordinates run between texel centres. A size of 0
    // gives the full range from 0 to 1.
    const float h = textureSize != 0 ? 1.0f / (2.0f * static_cast<float>(textureSize)) : 0.0f;
    const float corners[4][4] = {{rect.right, rect.top, 1.0f - h, h},
                                 {rect.left, rect.top, h, h},
                                 {rect.left, rect.bottom, h, 1.0f - h},
                                 {rect.right, rect.bottom, 1.0f - h, 1.0f - h}};
    // Only x, y and the first texture pair are written; depth, colour and state are left to the
    // caller.
    for (int k = 0; k < 4; ++k)
    {
        vertices[k].x = corners[k][0];
        vertices[k].y = corners[k][1];
        vertices[k].texCoords[0] = {corners[k][2], corners[k][3]};
    }
}

// A maximum of at least 1 keeps the divisions in draw valid. Construction neither draws the bar
// nor installs it.
CProgressBar::CProgressBar(CCameraView& targetView,
                           CDisplayManager& manager,
                           int32_t maximumValue,
                           int32_t budgetValue)
    : budget(budgetValue), maximum(std::max(maximumValue, 1)), view(targetView),
      displayManager(manager)
{
    leftPicture = manager.findTexture(LOADING_LEFT_PICTURE, TEXTURE_LOAD, 0);
    rightPicture = manager.findTexture(LOADING_RIGHT_PICTURE, TEXTURE_LOAD, 0);
    barTexture = manager.findTexture(LOADING_BAR_TEXTURE, TEXTURE_LOAD, 0);
    glowTexture = manager.findTexture(LOADING_GLOW_TEXTURE, TEXTURE_LOAD, 0);
}

void CProgressBar::advance(int32_t amount)
{
    if (amount <= 0)
    {
        return;
    }
    // With a budget of 300, an amount of 500 adds 300 and leaves 0, after which further calls add
    // nothing.
    if (budget >= 0)
    {
        amount = std::min(amount, budget);
        budget -= amount;
    }
    // The sum is taken in 64 bits so that a huge amount is cut to maximum instead of overflowing.
    current = static_cast<int32_t>(std::min<int64_t>(int64_t{current} + amount, maximum));
    draw(256);
}

void CProgressBar::draw(int32_t brightness)
{
    // With a maximum of 10000, 166 is still step 0 and 167 is step 1. While lastDrawn is 0 the
    // comparison is skipped, so the first calls do draw.
    const auto step = [&](int32_t value) { return int64_t{value} * LOADING_STEPS / maximum; };
    if (lastDrawn > 0 && step(current) == step(lastDrawn))
    {
        return;
    }
    // lastDrawn stays unchanged here, so a later call tries again.
    if (!view.ownsStorage())
    {
        return;
    }
    const float sx = getScreenWidth() / 640.0f;
    const float sy = getScreenHeight() / 480.0f;
    // The tip moves linearly in the 640 x 480 layout: 5000 of 10000 gives 147 + 173.5 = 320.5,
    // before scaling to the screen.
    const float tipX =
        BAR_LEFT + BAR_LENGTH * static_cast<float>(current) / static_cast<float>(maximum);
    const auto scaled = [&](float left, float top, float right, float bottom) {
        return ScreenRect{left * sx, top * sy, right * sx, bottom * sy};
    };
    // The overlay draws one priority's polygons in the reverse order of their submission: the
    // glow, submitted first, lies over everything else.
    view.applyRenderState({1, {{LOADING_PRIORITY, RS_TEXTURE_ADD_OVERLAY, glowTexture}}});
    // Three squares share the tip as their centre and the smallest is submitted twice, so four
    // layers overlap in the middle and the glow fades outward in steps.
    for (const float d : {32.0f, 16.0f, 8.0f})
    {
        drawQuad(scaled(tipX - d, GLOW_CENTRE_Y - d, tipX + d, GLOW_CENTRE_Y + d), 0, GLOW_COLOUR,
                 brightness, d == 8.0f ? 2 : 1);
    }
    view.applyRenderState({1, {{LOADING_PRIORITY, RS_TEXTURE_ADD_OVERLAY, barTexture}}});
    drawQuad(scaled(BAR_LEFT, BAR_TOP, tipX, BAR_BOTTOM), 0, BAR_COLOUR, brightness, 1);
    view.applyRenderState({1, {{LOADING_PRIORITY, RS_TEXTURE_CLAMP_OVERLAY, leftPicture}}});
    drawQuad(scaled(60, 112, 315, 367), PICTURE_SIZE, PICTURE_COLOUR, brightness, 1);
    view.applyRenderState({1, {{LOADING_PRIORITY, RS_TEXTURE_CLAMP_OVERLAY, rightPicture}}});
    drawQuad(scaled(315, 112, 570, 367), PICTURE_SIZE, PICTURE_COLOUR, brightness, 1);
    // Submitted last, the black ground ends up beneath everything else.
    view.applyRenderState({1, {{LOADING_PRIORITY, RS_TEXTURE_OVERLAY, -1}}});
    drawQuad(scaled(0, 0, 640, 480), PICTURE_SIZE, BACKGROUND_COLOUR, brightness, 1);
    for (const int32_t texture : {barTexture, glowTexture, leftPicture, rightPicture})
    {
        displayManager.uploadTexture(texture);
    }
    displayManager.presentAll();
    lastDrawn = current;
}

// Fills and submits one screen quad repeats times (each submission moves its vertices on, so
// each repeat fills them again), then empties the pool.
void CProgressBar::drawQuad(
    const ScreenRect& rect, int textureSize, uint32_t colour, int32_t brightness, int repeats)
{
    CVertexPool& pool = *view.vertexPool;
    const std::optional<uint16_t> first = pool.alloc(4);
    // When the pool has no room for four vertices the quad is left out, and the reset below still
    // runs.
    if (first)
    {
        Vertex* vertices = &pool[*first];
        const PolygonRecord quad{4,
                                 {*first, static_cast<uint16_t>(*first + 1),
                                  static_cast<uint16_t>(*first + 2),
                                  static_cast<uint16_t>(*first + 3)}};
        // The quad lies on the near plane. Its distance must not be 0, because rhw is the
        // reciprocal.
        const float z = view.clipRect->near;
        for (int r = 0; r < repeats; ++r)
        {
            fillScreenQuad(vertices, rect, textureSize);
            for (int k = 0; k < 4; ++k)
            {
                Vertex& v = vertices[k];
                v.colour = scaledColour(colour, brightness);
                v.clipCode = 0;
                v.z = z;
                v.rhw = 1.0f / z;
                v.fog = 255;
                v.state = VERTEX_PROJECTED;
            }
            view.finishPolygons(&quad, 1, false);
        }
    }
    // This releases the view's whole pool, not just these four vertices, so no caller may hold
    // pool vertices across a draw.
    pool.reset();
}

CLoadingScreen::CLoadingScreen()
{
    if (gCameraView != nullptr && gDisplayManager != nullptr)
    {
        // The bar must exist before the scope that points to it. Members are destroyed in reverse,
        // so gProgressBar is put back before the bar is freed.
        m_bar = std::make_unique<CProgressBar>(*gCameraView, *gDisplayManager, MAXIMUM);
        m_scope = std::make_unique<CProgressBarScope>(*m_bar);
    }
}

CLoadingScreen::~CLoadingScreen()
{
    // The bar is still installed while this body runs, which is how the uploads advance it. The
    // display manager has to outlive the loading screen.
    if (m_bar)
    {
        gDisplayManager->uploadDirtyTextures();
    }
}

void CLoadingScreen::step(int32_t amount)
{
    if (m_bar)
    {
        // The loader's steps never reach into the uploads' half.
        m_bar->advance(std::min(amount, LOADING_UPLOAD_SHARE - m_bar->current));
    }
}
