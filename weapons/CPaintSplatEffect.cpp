/*
 * Reacts to an object reported inside a paint marker. Combat vehicles get their splat time set,
 * and the viewed one also has a blot copied onto the windshield texture at a random spot, with the
 * global splat alpha raised to its fresh value.
 */
#include "weapons/CPaintSplatEffect.h"

#include "core/CRandom.h"
#include "core/WorldGlobals.h"
#include "display/CDisplayManager.h"
#include "vehicles/CCombatVehicle.h"

namespace
{
constexpr uint32_t WINDSHIELD_TEXTURE_FLAGS = TEXTURE_LOAD | TEXTURE_KEEP_PIXELS;
} // namespace

CPaintSplatEffect::CPaintSplatEffect(const CVector3* position, float effectRadius)
    : CAttachedEffect(KIND_PAINT, position, effectRadius)
{
}

bool CPaintSplatEffect::isKindOf(uint32_t tag) const
{
    return tag == TAG || CAttachedEffect::isKindOf(tag);
}

void CPaintSplatEffect::onTouched(CHierarchyNode* object)
{
    auto* vehicle = dynamic_cast<CCombatVehicle*>(object);
    if (vehicle == nullptr || !object->isKindOf(CCombatVehicle::TAG))
    {
        return;
    }
    if (object == gViewedObject && gDisplayManager != nullptr)
    {
        const int windshield =
            gDisplayManager->findTexture("vp_wndsh.tga", WINDSHIELD_TEXTURE_FLAGS, 0);
        if (windshield >= 0)
        {
            const int x = crtRand() % STAMP_RANGE;
            const int y = crtRand() % STAMP_RANGE;
            // Without the blot's texture the copy does nothing.
            const int splat =
                gDisplayManager->findTexture("splat1.tga", WINDSHIELD_TEXTURE_FLAGS, 0);
            gDisplayManager->copyTextureRect(splat, windshield, x, y, STAMP_COPY_MODE);
            gWindshieldSplatAlpha = FRESH_SPLAT_ALPHA;
        }
    }
    // Set outside the branch above, so a vehicle that is not viewed, or one whose windshield
    // texture was not found, still gets its eight seconds.
    vehicle->setWindshieldSplat(SPLAT_SECONDS);
}
