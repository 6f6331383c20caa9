/*
 * Draws a lamp's glow and its lens-flare ghosts as screen-space quads. drawAt first rejects lamps
 * by view kind, depth, facing, screen bounds and terrain, then stores the viewport's half size and
 * the lamp's offset in gFlareScreen. CFlareSprite::draw reads that shared global, so it must be
 * filled for the current lamp before a sprite is drawn. The setters change sprite sizes and
 * colours ahead of time, while the glow's size and rotation are worked out anew at each draw.
 */
#include "objects/CLightFlare.h"

#include "core/CGameConfig.h"
#include "display/CCameraView.h"
#include "display/CClipRect.h"
#include "display/CMaterial.h"
#include "display/RenderRequest.h"
#include "terrain/CTerrain.h"
#include "terrain/SegmentHit.h"

#include <algorithm>
#include <cmath>

namespace
{
// Each factor multiplies the lamp's offset from the screen centre. For a lamp 100 pixels right of
// the centre, 2.0 places the ghost 200 pixels right and -1.0 mirrors it to 100 pixels left.
constexpr float GHOST_AXIS[FLARE_GHOSTS] = {2.0f, 1.5f, 0.75f, 0.25f, -0.75f, -1.0f, -2.0f};
constexpr float GHOST_SIZE[FLARE_GHOSTS] = {0.25f, 0.5f, 0.67f, 1.0f, 0.5f, 0.5f, 0.25f};
// Which colour channel of each ghost keeps full strength: 0 red, 1 green, 2 blue.
constexpr int GHOST_FULL[FLARE_GHOSTS] = {2, 1, 0, 2, 0, 2, 1};

uint8_t colourByte(float intensity, float component)
{
    // Intensity 0.5 and component 0.35 give 44.625, which rounds to 45; the clamp keeps larger
    // products from wrapping round in the byte.
    return uint8_t(std::clamp(std::lround(intensity * 255.0f * component), 0L, 255L));
}
} // namespace

CFlareScreen gFlareScreen;

void CFlareSprite::draw(CCameraView& view, float intensity) const
{
    // The quad is addressed as four consecutive vertices from this index; when the pool has no
    // room the sprite is left out.
    const std::optional<uint16_t> first = view.vertexPool->alloc(4);
    if (!first)
    {
        return;
    }
    const uint32_t colour = 0xFF000000u | uint32_t(colourByte(intensity, red)) << 16 |
                            uint32_t(colourByte(intensity, green)) << 8 |
                            colourByte(intensity, blue);
    // The offset was taken from the half size, so an axis position of 1 gives back the lamp's own
    // screen point and 0 gives the centre.
    const float x = axisPosition * gFlareScreen.offsetX + gFlareScreen.halfWidth;
    const float y = axisPosition * gFlareScreen.offsetY + gFlareScreen.halfHeight;
    const float a = size * rotationSine * 0.5f;
    const float b = size * rotationCosine * 0.5f;
    // Rotating the half diagonal gives the four corners. With sine 0 and cosine 1, a is 0 and b is
    // half the size, which leaves an upright square with side equal to size.
    const float corners[4][4] = {{x - b + a, y + b + a, 0.0f, 1.0f},
                                 {x - b - a, y - b + a, 0.0f, 0.0f},
                                 {x + b - a, y - b - a, 1.0f, 0.0f},
                                 {x + b + a, y + b - a, 1.0f, 1.0f}};
    const CClipRect& clip = *view.clipRect;
    const float depth = clip.near; // the depth of screen-space drawing
    PolygonRecord quad{4, {}};
    for (int i = 0; i < 4; ++i)
    {
        const uint16_t index = uint16_t(*first + i);
        Vertex& v = (*view.vertexPool)[index];
        v = Vertex{};
        v.x = corners[i][0];
        v.y = corners[i][1];
        v.z = depth;
        v.rhw = 1.0f / depth;
        v.colour = colour;
        v.fog = 255;
        v.state = VERTEX_PROJECTED;
        // One horizontal and one vertical flag are combined, so a corner beyond both the left and
        // top edges carries both, and a corner inside the rectangle carries 0.
        v.clipCode = uint8_t((v.x < clip.left    ? CLIP_LEFT
                              : v.x > clip.right ? CLIP_RIGHT
                                                 : 0) |
                             (v.y < clip.top      ? CLIP_TOP
                              : v.y > clip.bottom ? CLIP_BOTTOM
                                                  : 0));
        v.texCoords[0] = {corners[i][2], corners[i][3]};
        quad.indices[i] = index;
    }
    view.finishPolygons(&quad, 1, true);
    // The pool is emptied after each quad, so the vertices allocated above must not be used past
    // this point.
    view.vertexPool->reset();
}

CLightFlare::CLightFlare(CMaterial* glow, CMaterial* ghost, uint8_t directionalFlag)
    : CHierarchyNode(nullptr, nullptr), glowMaterial(glow), ghostMaterial(ghost),
      directional(directionalFlag)
{
    // A sprite exists only with its material, which is why the drawing code can test the sprite
    // and then use the material.
    if (glowMaterial != nullptr)
    {
        glowMaterial->addRef();
        glowSprite = std::make_unique<CFlareSprite>();
    }
    if (ghostMaterial != nullptr)
    {
        ghostMaterial->addRef();
        ghosts = std::make_unique<CFlareSprite[]>(FLARE_GHOSTS);
        for (int i = 0; i < FLARE_GHOSTS; ++i)
        {
            ghosts[i].axisPosition = GHOST_AXIS[i];
        }
    }
    setScale(glowScale);
    setColour(0.35f, 0.35f, 0.35f);
    // setColour has just dimmed the glow as well; the reset returns it to full white, so only the
    // ghosts start at 0.35. A later setColour tints both.
    if (glowSprite != nullptr)
    {
        *glowSprite = CFlareSprite();
    }
}

CLightFlare::~CLightFlare()
{
    if (glowMaterial != nullptr)
    {
        glowMaterial->release();
    }
    if (ghostMaterial != nullptr)
    {
        ghostMaterial->release();
    }
}

bool CLightFlare::isKindOf(uint32_t tag) const
{
    return tag == TAG || CHierarchyNode::isKindOf(tag);
}

void CLightFlare::update(float) {}

void CLightFlare::setScale(float scale)
{
    // Only ghosts are sized here. The glow takes its size from glowScale at each draw, and this
    // method leaves that field alone.
    if (ghosts == nullptr)
    {
        return;
    }
    for (int i = 0; i < FLARE_GHOSTS; ++i)
    {
        ghosts[i].size = 32.0f * scale * GHOST_SIZE[i];
    }
}

void CLightFlare::setColour(float r, float g, float b)
{
    if (glowSprite != nullptr)
    {
        glowSprite->red = r;
        glowSprite->green = g;
        glowSprite->blue = b;
    }
    if (ghosts == nullptr)
    {
        return;
    }
    for (int i = 0; i < FLARE_GHOSTS; ++i)
    {
        // With the starting colour of 0.35, the first ghost keeps blue at 0.35 while its red and
        // green drop to 0.2625.
        ghosts[i].red = GHOST_FULL[i] == 0 ? r : 0.75f * r;
        ghosts[i].green = GHOST_FULL[i] == 1 ? g : 0.75f * g;
        ghosts[i].blue = GHOST_FULL[i] == 2 ? b : 0.75f * b;
    }
}

bool CLightFlare::drawAt(const CMatrix43& world, CView* baseView)
{
    if (!on || baseView == nullptr || !baseView->isKindOf(CAMERA_VIEW_TAG))
    {
        return false;
    }
    CCameraView& view = *static_cast<CCameraView*>(baseView);
    const CVector3 lamp = world.row(3);
    CVector3 p;
    view.worldToViewPoint(p, lamp);
    if (p.z < FLARE_NEAREST || p.z > FLARE_FARTHEST)
    {
        return false;
    }
    const CVector3 camera = view.cameraTransform.row(3);
    const CVector3 toCamera = vectorSubtract(camera, lamp);
    float intensity = 1.0f;
    if (directional)
    {
        // For a forward row of unit length this ends as the cosine of the angle off the lamp's
        // axis: 1 head on, 0.5 at 60 degrees. Rejecting zero and below first also keeps a camera
        // exactly at the lamp from causing a division by zero.
        intensity = toCamera.dot(world.row(2));
        if (intensity <= 0.0f)
        {
            return false;
        }
        intensity /= toCamera.length();
    }
    float screen[4];
    view.projectPoint(screen, p);
    const CClipRect& clip = *view.clipRect;
    if (screen[0] < clip.left || screen[0] > clip.right || screen[1] < clip.top ||
        screen[1] > clip.bottom)
    {
        return false;
    }
    if (gTerrain != nullptr)
    {
        // The sight line ends at the lamp itself, so the root of its tree is passed as the object
        // to ignore; otherwise the lamp's own carrier could count as the obstacle.
        CHierarchyNode* top = this;
        while (top->parent != nullptr)
        {
            top = top->parent;
        }
        SegmentHit hit;
        hit.ignoreObject = top;
        if (gTerrain->intersectSegment(camera, lamp, &hit, 2))
        {
            return false;
        }
    }
    gFlareScreen.halfWidth = (clip.right - clip.left) * 0.5f;
    gFlareScreen.halfHeight = (clip.bottom - clip.top) * 0.5f;
    gFlareScreen.offsetX = screen[0] - gFlareScreen.halfWidth;
    gFlareScreen.offsetY = screen[1] - gFlareScreen.halfHeight;
    if (glowSprite != nullptr)
    {
        view.setRenderState(FLARE_RENDER_STATE, glowMaterial->textures[MATERIAL_BASE_SLOT], -1,
                            RENDER_NEUTRAL_PRIORITY);
        float size[4];
        // Projecting the world size at the lamp's depth makes the glow shrink with distance,
        // unlike the ghosts, whose pixel sizes are fixed.
        view.projectPointCentred(size, CVector3(glowScale, glowScale, p.z));
        glowSprite->size = size[0];
        // Full strength up to depth 72, then linear down to 0 at 88; at depth 80 the fade is 0.5.
        const float fade = p.z > FLARE_GLOW_FADE
                               ? 1.0f - (p.z - FLARE_GLOW_FADE) / (FLARE_FARTHEST - FLARE_GLOW_FADE)
                               : 1.0f;
        // The glow turns as the lamp crosses the screen: no rotation at the centre, about half a
        // turn at either side edge.
        const float angle = gFlareScreen.offsetX * 3.14f / gFlareScreen.halfWidth;
        glowSprite->rotationSine = std::sin(angle);
        glowSprite->rotationCosine = std::cos(angle);
        glowSprite->draw(view, intensity * fade);
    }
    // Without a configuration the ghosts count as switched on.
    const bool lensFlares = gGameConfig == nullptr || gGameConfig->lensFlares;
    if (lensFlares && ghosts != nullptr && p.z < 2.0f * FLARE_GHOSTS_FADE)
    {
        view.setRenderState(FLARE_RENDER_STATE, ghostMaterial->textures[MATERIAL_BASE_SLOT], -1,
                            RENDER_NEUTRAL_PRIORITY);
        // Full strength up to depth 16, and 0.5 at depth 24; the test above stops the ghosts at
        // 32, before the fade could turn negative.
        const float fade =
            p.z > FLARE_GHOSTS_FADE ? 1.0f - (p.z - FLARE_GHOSTS_FADE) / FLARE_GHOSTS_FADE : 1.0f;
        for (int i = 0; i < FLARE_GHOSTS; ++i)
        {
            ghosts[i].draw(view, intensity * fade);
        }
    }
    // True means the lamp passed the visibility tests, even if the ghosts were switched off or too
    // far away.
    return true;
}
