#include "display/CDisplayManager.h"
#include "display/CTexture.h"
#include "terrain/SegmentHit.h"
#include "vehicles/CCar.h"

namespace
{
constexpr uint32_t DAMAGE_IMAGE_FLAGS = TEXTURE_LOAD | TEXTURE_KEEP_PIXELS;
constexpr int STAMP_MODE = 4;
constexpr float BEYOND_SEGMENT = 2.0f;
} // namespace

void CCar::applyPaintDamage(const CVector3& point, const CVector3& halfExtent, CHierarchyNode* node)
{
    if (paintTexture < 0 || node == nullptr || gDisplayManager == nullptr)
    {
        return;
    }
    CTexture* paint = gDisplayManager->texture(paintTexture);
    if (paint == nullptr)
    {
        return;
    }
    SegmentHit hit;
    hit.t = BEYOND_SEGMENT;
    if (!intersectObjectTree(node, vectorSubtract(point, halfExtent), vectorAdd(point, halfExtent),
                             hit))
    {
        return;
    }
    if (paint->pixels == nullptr)
    {
        gDisplayManager->reloadTexturePixels(paintTexture, TEXTURE_KEEP_PIXELS);
    }
    const int x = int(float(paint->width) * hit.u);
    const int y = int(float(paint->height) * hit.v);
    const int stamp = gDisplayManager->findTexture("paintdmg.tga", DAMAGE_IMAGE_FLAGS, 0);
    if (stamp >= 0)
    {
        gDisplayManager->copyTextureRect(stamp, paintTexture, x, y, STAMP_MODE);
    }
}
