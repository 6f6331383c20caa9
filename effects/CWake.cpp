/*
 * Draws a flat square at water level that spreads at a steady rate while its alpha rises and falls
 * in a triangle over its life. The constructor fixes heading, lifetime and peak alpha from the
 * travel and speed; update only counts timeLeft down, and corners and currentAlpha derive size and
 * fade from it at each draw. Every square counts one reference on the material of its kind, which
 * the first one creates and the last one clears.
 */
#include "effects/CWake.h"

#include "display/CCameraView.h"
#include "display/CDisplayManager.h"
#include "display/CMaterial.h"
#include "effects/CEmitter.h"
#include "effects/EffectGlobals.h"
#include "terrain/WaterLevel.h"

#include <cmath>
#include <optional>

CMaterial* gRainRingMaterial = nullptr;
CMaterial* gWakeMaterial = nullptr;

namespace
{

constexpr float RAIN_RING_LIFE = 0.4f; // seconds

// Returns the global pointer itself by reference, so callers can both create and clear it.
CMaterial*& materialOf(int32_t kind) { return kind == 0 ? gRainRingMaterial : gWakeMaterial; }

void takeMaterial(int32_t kind)
{
    CMaterial*& material = materialOf(kind);
    if (material != nullptr)
    {
        material->addRef();
        return;
    }
    material = new CMaterial();
    const char* name = kind == 0 ? "wfx_rain.tga" : "wfx_wake.tga";
    material->textures[0] =
        gDisplayManager != nullptr ? gDisplayManager->findTexture(name, 1, 0) : -1;
}

} // namespace

CWake::CWake(const CVector3& at, const CVector3* travel, float speed)
    : CHierarchyNode(nullptr, nullptr), position{at.x, gWaterLevel, at.z}, direction{0.0f, 0.0f,
                                                                                     1.0f},
      wakeKind(travel != nullptr ? 1 : 0)
{
    takeMaterial(wakeKind);
    float b = 1.0f;
    life = RAIN_RING_LIFE;
    if (travel != nullptr)
    {
        b = speed * 0.1f;
        // Speed 5 gives b = 0.5, a life of 1.5 s and a peak alpha of 63; from speed 10 on the peak
        // stays at 127.
        life = speed * 0.2f + 0.5f;
        const float length = std::sqrt(travel->x * travel->x + travel->z * travel->z);
        // A vertical travel has no horizontal heading: the square keeps the default turn.
        if (length > 0.0f)
        {
            direction = {travel->x * 0.9999999f / length, 0.0f, travel->z * 0.9999999f / length};
        }
    }
    timeLeft = life;
    alphaMax = b > 1.0f ? 127 : static_cast<int32_t>(127.0f * b);
    joinWorldLists(this, true);
}

CWake::~CWake()
{
    // wakeKind must not change after construction, as it picks the material to release.
    CMaterial*& material = materialOf(wakeKind);
    if (material->release() == 0)
    {
        material = nullptr;
    }
}

bool CWake::isKindOf(uint32_t tag) const { return tag == TAG || CHierarchyNode::isKindOf(tag); }

bool CWake::load(FILE*) { return true; }

bool CWake::save(FILE* stream) { return saveNothing(stream); }

void CWake::update(float dt)
{
    timeLeft -= dt;
    if (timeLeft < 0.0f)
    {
        die();
    }
}

int32_t CWake::currentAlpha() const
{
    const float t = timeLeft / life;
    // Example: t = 0.75 and t = 0.25 both give f = 0.5, so alphaMax 127 yields 63.
    const float f = t <= 0.5f ? 2.0f * t : 1.0f - (t - 0.5f) * 2.0f;
    return static_cast<int32_t>(static_cast<float>(alphaMax) * f);
}

void CWake::corners(CVector3 out[4]) const
{
    // Half the edge length, growing 2 units per second from 0.02: a rain ring reaches 0.82 at the
    // end of its 0.4 s. With the default direction (0, 0, 1), out[0] is at x - s, z + s, and the
    // edge from out[0] to out[1] leads in the direction of travel.
    const float s = (life - timeLeft) * 2.0f + 0.02f;
    const float a = s * direction.x;
    const float c = s * direction.z;
    const float x = position.x;
    const float y = position.y;
    const float z = position.z;
    out[0] = {x + a - c, y, z + c + a};
    out[1] = {x + a + c, y, z + c - a};
    out[2] = {x - a + c, y, z - c - a};
    out[3] = {x - a - c, y, z - c + a};
}

void CWake::draw(const CMatrix43&, CView* view)
{
    if (view != nullptr && view->isKindOf(CAMERA_VIEW_TAG))
    {
        drawSquare(static_cast<CCameraView&>(*view));
    }
}

void CWake::drawSquare(CCameraView& view)
{
    if (!isAlive())
    {
        return;
    }
    const std::optional<uint16_t> first = view.vertexPool->alloc(4);
    if (!first)
    {
        return;
    }
    CVector3 world[4];
    corners(world);
    const uint32_t colour = static_cast<uint32_t>(currentAlpha()) << 24 | 0x00FFFFFFu;
    const TexCoord uv[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    const CClipRect& clip = *view.clipRect;
    for (uint16_t k = 0; k < 4; ++k)
    {
        CVector3 p;
        view.worldToViewPoint(p, world[k]);
        Vertex& v = (*view.vertexPool)[static_cast<uint16_t>(*first + k)];
        // Clears whatever the pool slot held, so fields not set below have their defaults.
        v = Vertex{};
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
        v.rhw = 1.0f / p.z;
        v.colour = colour;
        v.state = VERTEX_VIEW;
        v.clipCode = p.z < clip.near ? CLIP_NEAR : p.z > clip.far ? CLIP_FAR : 0;
        v.fog = 255;
        v.texCoords[0] = uv[k];
    }
    const uint16_t f = *first;
    const PolygonRecord quad{4,
                             {f, static_cast<uint16_t>(f + 1), static_cast<uint16_t>(f + 2),
                              static_cast<uint16_t>(f + 3)}};
    view.setRenderState(13, materialOf(wakeKind)->textures[0], -1, 8);
    view.submitPolygons(&quad, 1, true);
    view.vertexPool->reset();
}
