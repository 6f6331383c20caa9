/*
 * Draws flat ribbons between two points in the world, turned to face the camera, and keeps the
 * list of those to draw. An item shows for a single draw: drawing clears its visible flag, so it
 * has to be set again for the next one. The list holds one counted reference per entry and gives
 * it back on removal, when the item is found dead, or when the list itself goes. An item's saved
 * record holds its ends, width, flag and colour but not its texture.
 */
#include "ai/DebugOverlay.h"

#include "core/ArchiveStream.h"
#include "display/CCameraView.h"
#include "display/CDisplayManager.h"
#include "display/CTexture.h"
#include "display/DebugDrawing.h"

#include <algorithm>

DebugOverlayList* gDebugOverlays = nullptr;

namespace
{

// (a x b) scaled to length 0.9999999, or nothing when it has no length.
bool sideVector(const CVector3& a, const CVector3& b, CVector3& out)
{
    // The cross product is at right angles to both inputs: (0, 0, 2) x (0, 3, 0) gives (-6, 0, 0),
    // scaled to about (-1, 0, 0). It has no length when the inputs are parallel or one is zero.
    out = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    const float length = out.length();
    // Written as a negated test so that a NaN length is refused as well.
    if (!(length > 0.0f))
    {
        return false;
    }
    out.scale(0.9999999f / length);
    return true;
}

} // namespace

DebugOverlayItem::DebugOverlayItem() : CNamedObject("") {}

DebugOverlayItem::~DebugOverlayItem() { setTexture(-1); }

// The new texture is counted before the old one is released, so setting the same index again
// cannot drop the last reference in between. An index that yields no texture is stored as -1. Only
// the index is kept, so the old texture is looked up again to release it.
void DebugOverlayItem::setTexture(int32_t index)
{
    CTexture* next =
        index >= 0 && gDisplayManager != nullptr ? gDisplayManager->texture(index) : nullptr;
    if (next != nullptr)
    {
        next->addRef();
    }
    if (CTexture* old = m_texture >= 0 && gDisplayManager != nullptr
                            ? gDisplayManager->texture(m_texture)
                            : nullptr)
    {
        old->release();
    }
    m_texture = next != nullptr ? index : -1;
}

void DebugOverlayItem::draw(CCameraView& view)
{
    // Row 3 of the camera transform is its position.
    const CVector3 eye = view.cameraTransform.row(3);
    CVector3 s0;
    CVector3 s1;
    // The second call takes the ribbon's direction reversed, so s1 points opposite to s0. That
    // makes the four corners run around the outline instead of crossing. With ends (0, 0, 0) and
    // (0, 0, 10), the eye at (0, 5, 0) and half width 1, they are about (-1, 0, 0), (1, 0, 0), (1,
    // 0, 10), (-1, 0, 10). Nothing is drawn when the ends coincide or the eye lies on their line.
    if (sideVector(vectorSubtract(second, first), vectorSubtract(eye, first), s0) &&
        sideVector(vectorSubtract(first, second), vectorSubtract(eye, second), s1))
    {
        const CVector3 corners[4] = {
            vectorAdd(first, vectorScale(halfWidth, s0)),
            vectorAdd(first, vectorScale(-halfWidth, s0)),
            vectorAdd(second, vectorScale(halfWidth, s1)),
            vectorAdd(second, vectorScale(-halfWidth, s1)),
        };
        // A (1, 0), B (0, 0), C (0, 1), D (1, 1): the texture runs along the ribbon.
        static const TexCoord uvs[4] = {{1.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
        // The colour is packed from alpha in the top byte down to blue: 255, 255, 128, 0 gives
        // 0xFFFF8000.
        drawDebugPolygon(view, corners, 4,
                         uint32_t(alpha) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | blue,
                         m_texture, uvs);
    }
    visible = 0;
}

bool DebugOverlayItem::serialize(FILE* stream, bool writing, bool text)
{
    // The values pass through local copies, filled from the item for a save and overwritten by a
    // load.
    float a[3] = {first.x, first.y, first.z};
    float b[3] = {second.x, second.y, second.z};
    char colour[4] = {char(alpha), char(red), char(green), char(blue)};
    float width = halfWidth;
    uint8_t shown = visible;
    const bool done = serializeMatrixRow(stream, a, writing, text) &&
                      serializeMatrixRow(stream, b, writing, text) &&
                      serializeFloat(stream, width, writing, text) &&
                      serializeBool(stream, shown, writing, text) &&
                      serializeChar(stream, colour[0], writing, text) &&
                      serializeChar(stream, colour[1], writing, text) &&
                      serializeChar(stream, colour[2], writing, text) &&
                      serializeChar(stream, colour[3], writing, text);
    if (done && !writing) // a load changes nothing unless every value read
    {
        first = {a[0], a[1], a[2]};
        second = {b[0], b[1], b[2]};
        halfWidth = width;
        visible = shown;
        alpha = uint8_t(colour[0]);
        red = uint8_t(colour[1]);
        green = uint8_t(colour[2]);
        blue = uint8_t(colour[3]);
    }
    return done;
}

bool DebugOverlayItem::save(FILE* stream, bool text) { return serialize(stream, true, text); }

bool DebugOverlayItem::load(FILE* stream, bool text) { return serialize(stream, false, text); }

DebugOverlayList::DebugOverlayList() : CObjectHeader("DebugOverlays") {}

DebugOverlayList::~DebugOverlayList()
{
    for (DebugOverlayItem* item : m_items)
    {
        item->release();
    }
}

void DebugOverlayList::push(DebugOverlayItem* item)
{
    item->addRef();
    m_items.insert(m_items.begin(), item);
}

void DebugOverlayList::remove(DebugOverlayItem* item)
{
    // An item that is not in the list is ignored. If it was pushed twice, only the newest entry
    // goes, with one reference.
    const auto found = std::find(m_items.begin(), m_items.end(), item);
    if (found != m_items.end())
    {
        // Erased before the release, so the list never holds a pointer whose reference has been
        // given back.
        m_items.erase(found);
        item->release();
    }
}

void DebugOverlayList::dropDeadItems()
{
    // The release sits inside the predicate, which works because erase_if tests each element
    // exactly once.
    std::erase_if(m_items,
                  [](DebugOverlayItem* item)
                  {
                      if (item->isAlive())
                      {
                          return false;
                      }
                      item->release();
                      return true;
                  });
}

void DebugOverlayList::draw(const CMatrix43&, CView* view)
{
    // Runs before the view test, so dead items are let go even when there is nothing to draw on.
    dropDeadItems();
    if (view == nullptr)
    {
        return;
    }
    for (DebugOverlayItem* item : m_items)
    {
        if (item->visible != 0)
        {
            // The cast is unchecked: a view passed here has to be a CCameraView.
            item->draw(*static_cast<CCameraView*>(view));
        }
    }
}
