#pragma once

#include "core/CHierarchyNode.h"

#include <memory>

class CMaterial;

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
};

constexpr int FLARE_GHOSTS = 7;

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
