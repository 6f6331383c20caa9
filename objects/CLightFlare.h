#pragma once

#include "core/CHierarchyNode.h"

#include <memory>

class CCameraView;
class CMaterial;
class CView;

// One sprite of a flare: colour, size in pixels, place on the line from the screen centre (0)
// through the lamp (1), and rotation.
struct CFlareSprite
{
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    float size = 0.0f;
    float axisPosition = 1.0f;
    float rotationSine = 0.0f;
    float rotationCosine = 1.0f;

    // One screen-space quad about its place on the flare's line, coloured by intensity (0..1).
    void draw(CCameraView& view, float intensity) const;
};

// What one flare's drawing shares with its sprites: half the viewport's width and height and the
// lamp's screen offset from the viewport's centre, in pixels.
struct CFlareScreen
{
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};
extern CFlareScreen gFlareScreen;

constexpr int FLARE_GHOSTS = 7;
constexpr float FLARE_NEAREST = 2.0f; // view depths at which a flare is drawn
constexpr float FLARE_FARTHEST = 88.0f;
constexpr float FLARE_GLOW_FADE = 72.0f;   // the glow fades out from here to the farthest depth
constexpr float FLARE_GHOSTS_FADE = 16.0f; // the ghosts fade out from here to twice as far
constexpr int32_t FLARE_RENDER_STATE = 14;

// The glow of a lamp with its chain of lens-flare ghosts; a node of its owner's tree.
class CLightFlare : public CHierarchyNode
{
  public:
    static constexpr uint32_t TAG = typeTag("LFLA");

    // Takes its own reference on each material given.
    CLightFlare(CMaterial* glow, CMaterial* ghost, uint8_t directionalFlag);
    ~CLightFlare() override;

    bool isKindOf(uint32_t tag) const override;
    void update(float dt) override;

    // Draws the glow and, with lens flares on, the ghosts of a lamp at the world transform (its
    // forward row the lamp's axis): true when the flare was on, in range, facing the camera, on
    // the screen and not hidden by the terrain.
    bool drawAt(const CMatrix43& world, CView* view) override;
    void setScale(float scale);
    void setColour(float r, float g, float b);

    CMaterial* glowMaterial = nullptr;  // counted
    CMaterial* ghostMaterial = nullptr; // counted
    std::unique_ptr<CFlareSprite> glowSprite;
    std::unique_ptr<CFlareSprite[]> ghosts;
    float glowScale = 1.0f; // world units
    uint8_t on = 1;
    uint8_t directional = 0;
};
