/*
 * Keeps a car's paint texture: it puts a named paint on the car's meshes and stamps damage marks
 * into it where the body is hit. Textures are looked up in a group keyed by the car's own address,
 * so the lookups stay tied to this car. A swap finds the old and new textures, repoints the
 * materials, releases the old one and adopts the new. Adopting drops the pixel copy, so stamping
 * reloads it on demand.
 */
#include "core/CRecord.h"
#include "display/CDisplayManager.h"
#include "display/CTexture.h"
#include "meshes/CMesh.h"
#include "meshes/CMeshFile.h"
#include "meshes/MeshFrame.h"
#include "platform/CPlatform.h"
#include "terrain/SegmentHit.h"
#include "vehicles/CCar.h"

#include <cstdio>
#include <vector>

namespace
{
constexpr uint32_t DAMAGE_IMAGE_FLAGS = TEXTURE_LOAD | TEXTURE_KEEP_PIXELS;
constexpr int STAMP_MODE = 4;
constexpr float BEYOND_SEGMENT = 2.0f;
constexpr uint32_t PAINT_LOAD_FLAGS = TEXTURE_LOAD | TEXTURE_MIPMAPPED | TEXTURE_UNUSED;

// Every material of the frame tree's meshes showing texture `from` shows `to` instead; the
// drawn parts of a mesh point at its faces' materials, so they follow.
void retexture(const MeshFrame* root, int32_t from, int32_t to)
{
    // An explicit stack walks the tree instead of recursion. The root is dereferenced without a
    // test, so callers must pass a non-null one.
    std::vector<const MeshFrame*> pending{root};
    while (!pending.empty())
    {
        const MeshFrame* frame = pending.back();
        pending.pop_back();
        if (frame->mesh)
        {
            for (MeshFace& face : frame->mesh->faces)
            {
                if (face.material && face.material->textures[MATERIAL_BASE_SLOT] == from)
                {
                    face.material->textures[MATERIAL_BASE_SLOT] = to;
                }
            }
        }
        for (const MeshFrame* child = frame->firstChild; child != nullptr;
             child = child->nextSibling)
        {
            pending.push_back(child);
        }
    }
}
} // namespace

// The index is recorded even when no texture stands behind it; -1 is a valid argument and turns
// paint damage off. Otherwise the whole surface is marked dirty and the texture is tied to this
// car through its address.
void CCar::adoptPaintTexture(int32_t index)
{
    paintTexture = index;
    CTexture* paint = gDisplayManager != nullptr ? gDisplayManager->texture(index) : nullptr;
    if (paint == nullptr)
    {
        return;
    }
    paint->markDirty(0, 0, paint->width, paint->height);
    paint->owner = reinterpret_cast<uintptr_t>(this);
    freeTextureRgba(paint->pixels); // the next paint damage reads the file again
    paint->pixels = nullptr;
}

void CCar::releasePaintTexture(int32_t index)
{
    CTexture* paint = gDisplayManager != nullptr ? gDisplayManager->texture(index) : nullptr;
    if (paint != nullptr)
    {
        paint->owner = 0;
        freeTextureRgba(paint->pixels);
        paint->pixels = nullptr;
    }
}

// Without a display manager the name is still kept and the index becomes -1. Names longer than the
// buffer are cut.
void CCar::setStockPaint(const char* paint)
{
    std::snprintf(stockPaint, sizeof stockPaint, "%s", paint);
    adoptPaintTexture(gDisplayManager != nullptr
                          ? gDisplayManager->findTextureInGroup(
                                paint, reinterpret_cast<uintptr_t>(this), PAINT_LOAD_FLAGS, 0)
                          : -1);
}

// Returns false when the new paint's record cannot be loaded, and in that case nothing has changed
// yet.
bool CCar::swapPaintTexture(const MeshFrame* root, const char* current, const char* paint)
{
    // The record is loaded and released at once, purely to learn whether it exists.
    if (loadRecord(paint) == nullptr)
    {
        return false;
    }
    releaseRecord(paint);
    if (gDisplayManager == nullptr)
    {
        return true; // nothing is drawn, so nothing shows the paint
    }
    const auto group = reinterpret_cast<uintptr_t>(this);
    const int32_t fresh = gDisplayManager->findTextureInGroup(paint, group, PAINT_LOAD_FLAGS, 0);
    const int32_t old = gDisplayManager->findTextureInGroup(current, group, 0, 0);
    if (old < 0)
    {
        // Without the old texture no material can be told from an untextured one: the new
        // paint is the car's, but nothing is retextured.
        char text[2 * STOCK_PAINT_SIZE + 256];
        std::snprintf(text, sizeof text,
                      "The stock paintjob %s listed in\nthe CDF file for %s is not correct",
                      current, name());
        showMessageBox(text, "Loader problem");
        adoptPaintTexture(fresh);
        return true;
    }
    if (root != nullptr)
    {
        retexture(root, old, fresh);
    }
    if (old != fresh) // a repaint in the same colour keeps the car's own copy
    {
        releasePaintTexture(old);
    }
    adoptPaintTexture(fresh);
    return true;
}

// stockPaint is overwritten after the swap succeeds, because the swap needs the former name to
// find the texture being replaced.
bool CCar::applyPaintJob(const char* paint)
{
    if (!swapPaintTexture(geometry ? geometry->root() : nullptr, stockPaint, paint))
    {
        return false;
    }
    std::snprintf(stockPaint, sizeof stockPaint, "%s", paint);
    return true;
}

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
    // The segment runs from point - halfExtent to point + halfExtent: a point at y 1 with a half
    // extent of 1 upward is searched from y 0 to y 2.
    if (!intersectObjectTree(node, vectorSubtract(point, halfExtent), vectorAdd(point, halfExtent),
                             hit))
    {
        return;
    }
    stampPaintDamage(hit.u, hit.v);
}

void CCar::stampPaintDamage(float u, float v)
{
    CTexture* paint = paintTexture >= 0 && gDisplayManager != nullptr
                          ? gDisplayManager->texture(paintTexture)
                          : nullptr;
    if (paint == nullptr)
    {
        return;
    }
    // Adopting the paint freed its pixels, so the first stamp afterwards has to bring them back
    // before anything is copied in.
    if (paint->pixels == nullptr)
    {
        gDisplayManager->reloadTexturePixels(paintTexture, TEXTURE_KEEP_PIXELS);
    }
    // Texture coordinates become pixels by scaling: u 0.25 on a paint 256 wide gives x 64.
    const int x = int(float(paint->width) * u);
    const int y = int(float(paint->height) * v);
    const int stamp = gDisplayManager->findTexture("paintdmg.tga", DAMAGE_IMAGE_FLAGS, 0);
    if (stamp >= 0)
    {
        gDisplayManager->copyTextureRect(stamp, paintTexture, x, y, STAMP_MODE);
    }
}
