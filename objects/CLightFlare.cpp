#include "objects/CLightFlare.h"

#include "display/CMaterial.h"

namespace
{
constexpr float GHOST_AXIS[FLARE_GHOSTS] = {2.0f, 1.5f, 0.75f, 0.25f, -0.75f, -1.0f, -2.0f};
constexpr float GHOST_SIZE[FLARE_GHOSTS] = {0.25f, 0.5f, 0.67f, 1.0f, 0.5f, 0.5f, 0.25f};
// Which colour channel of each ghost keeps full strength: 0 red, 1 green, 2 blue.
constexpr int GHOST_FULL[FLARE_GHOSTS] = {2, 1, 0, 2, 0, 2, 1};
} // namespace

CLightFlare::CLightFlare(CMaterial* glow, CMaterial* ghost, uint8_t directionalFlag)
    : CHierarchyNode(nullptr, nullptr), glowMaterial(glow), ghostMaterial(ghost),
      directional(directionalFlag)
{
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
        ghosts[i].red = GHOST_FULL[i] == 0 ? r : 0.75f * r;
        ghosts[i].green = GHOST_FULL[i] == 1 ? g : 0.75f * g;
        ghosts[i].blue = GHOST_FULL[i] == 2 ? b : 0.75f * b;
    }
}
