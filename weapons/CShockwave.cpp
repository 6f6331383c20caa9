/*
 * Lays a ring of points around a centre, moves them as time passes and draws the ring as a closed
 * band of quads. The constructor picks a row of settings by kind and puts the wave in the world's
 * lists; update then lowers or spreads the points, and draw derives brightness and width from the
 * time left. Waves of one kind share a material through gShockwaveMaterials, which the constructor
 * fills or counts up and the destructor empties with the last wave.
 */
#include "weapons/CShockwave.h"

#include "core/ArchiveStream.h"
#include "display/CCameraView.h"
#include "display/CDisplayManager.h"
#include "display/CMaterial.h"
#include "effects/EffectGlobals.h"
#include "effects/ViewVertex.h"
#include "terrain/CTerrain.h"

#include <cmath>
#include <optional>

CMaterial* gShockwaveMaterials[2] = {nullptr, nullptr};

namespace
{

struct WaveKind
{
    const char* texture;
    int32_t segments;
    float startRadius;
    float spreadSpeed;
    float life;
    float birthHalfWidth;
    float vStep;
    float dropTime; // 0: no drop phase
};

// Row 0 serves UPLINK and row 1 serves every other kind. The drop of row 0 covers about 200 units
// at most: 1.3333334 s at DROP_SPEED 150.
constexpr WaveKind WAVE_KINDS[2] = {
    {"lars_wav.tga", 32, 20.0f, 75.0f, 1.0f, 4.0f, 0.25f, 1.3333334f},
    {"shockwav.tga", 16, 10.0f, 25.0f, 0.5f, 1.0f, 1.0f, 0.0f},
};

constexpr float FULL_TURN = 6.283f;
constexpr float DROP_SPEED = 150.0f; // units per second
constexpr float REST_ABOVE_GROUND = 1.0f;
constexpr float GROUND_PROBE_HEIGHT = 1.0e16f;

} // namespace

CShockwave::CShockwave(const CVector3* where, int32_t waveKind)
    : CHierarchyNode(nullptr, nullptr), centre(*where), kind(waveKind)
{
    const WaveKind& k = WAVE_KINDS[kind == UPLINK ? 0 : 1];
    CMaterial*& shared = gShockwaveMaterials[kind == UPLINK ? 0 : 1];
    // The first live wave of a kind creates the material and keeps the creating reference; later
    // waves add their own. The array itself holds no reference.
    if (shared == nullptr)
    {
        shared = new CMaterial();
        shared->textures[0] =
            gDisplayManager != nullptr ? gDisplayManager->findTexture(k.texture, 1, 0) : -1;
    }
    else
    {
        shared->addRef();
    }
    material = shared;
    segmentCount = k.segments;
    spreadSpeed = k.spreadSpeed;
    life = k.life;
    vStep = k.vStep;
    birthHalfWidth = k.birthHalfWidth;
    dropTimer = k.dropTime;
    phase = k.dropTime > 0.0f ? DROPPING : GROWING;
    points.resize(static_cast<size_t>(segmentCount));
    directions.resize(static_cast<size_t>(segmentCount));
    for (int32_t i = 0; i < segmentCount; ++i)
    {
        // With 32 segments, i = 8 gives an angle of about 1.57, so the direction is close to (1,
        // 0, 0) and an uplink point starts 20 units from the centre along x.
        const float a = static_cast<float>(i) * (FULL_TURN / static_cast<float>(segmentCount));
        const float s = std::sin(a);
        const float c = std::cos(a);
        directions[static_cast<size_t>(i)] = {s, 0.0f, c};
        points[static_cast<size_t>(i)] = {centre.x + k.startRadius * s, centre.y,
                                          centre.z + k.startRadius * c};
    }
    timeLeft = life;
    // Joining comes last, so the lists receive a wave whose points, phase and time are already
    // set.
    joinWorldLists(this, true);
}

CShockwave::~CShockwave()
{
    // The kind selects the slot again here, so it must not change during the wave's life. Clearing
    // the slot at count zero makes the next wave build a new material instead of using a freed
    // one.
    CMaterial*& shared = gShockwaveMaterials[kind == UPLINK ? 0 : 1];
    if (material->release() == 0)
    {
        shared = nullptr;
    }
}

bool CShockwave::isKindOf(uint32_t tag) const
{
    return tag == TAG || CHierarchyNode::isKindOf(tag);
}

void CShockwave::update(float dt)
{
    // While dropping, the ring keeps its radius and timeLeft does not run, so an uplink wave lives
    // for its drop time plus its life.
    if (kind == UPLINK && phase == DROPPING)
    {
        dropTimer -= dt;
        // The step that ends the drop still lowers the points; spreading begins with the next
        // update.
        if (dropTimer < 0.0f)
        {
            phase = GROWING;
        }
        for (CVector3& p : points)
        {
            p.y -= DROP_SPEED * dt;
            const float ground =
                groundHeightAt(p.x, GROUND_PROBE_HEIGHT, p.z, nullptr, nullptr, true);
            // Each point is held above the ground under itself, so the ring takes on the shape of
            // the terrain. Spreading later leaves these heights as they are.
            if (p.y < ground + REST_ABOVE_GROUND)
            {
                p.y = ground + REST_ABOVE_GROUND;
            }
        }
        return;
    }
    // Over a whole life the radius grows from 20 to about 95 for the uplink (75 * 1.0) and from 10
    // to about 22.5 for the explosion (25 * 0.5).
    const float step = spreadSpeed * dt;
    for (size_t i = 0; i < points.size(); ++i)
    {
        points[i].x += directions[i].x * step;
        points[i].z += directions[i].z * step;
    }
    timeLeft -= dt;
    if (timeLeft < 0.0f)
    {
        die();
    }
}

void CShockwave::draw(const CMatrix43&, CView* view)
{
    // The alive test also keeps a wave whose timeLeft has gone below zero from reaching the
    // brightness sum, and the tag test is what permits the cast below.
    if (!isAlive() || view == nullptr || !view->isKindOf(CAMERA_VIEW_TAG))
    {
        return;
    }
    auto& camera = static_cast<CCameraView&>(*view);
    camera.setRenderState(14, material->textures[0], -1, 8);
    const float f = timeLeft / life;
    const auto b = static_cast<uint32_t>(static_cast<int32_t>(f * 255.0f));
    // Multiplying by 0x10101 copies the byte into all three colour channels. At half life b is
    // 127, which gives 0xFF7F7F7F.
    const uint32_t colour = 0xFF000000u + b * 0x10101u;
    // The half width doubles over the life, for the uplink from 4 at f = 1 to 8 at f = 0.
    const float w = (2.0f - f) * birthHalfWidth;
    const auto pairOf = [&](size_t i, CVector3(&pair)[2])
    {
        const CVector3 out = vectorScale(w, directions[i]);
        camera.worldToViewPoint(pair[0], vectorAdd(points[i], out));
        camera.worldToViewPoint(pair[1], vectorSubtract(points[i], out));
    };
    CVector3 previous[2];
    CVector3 current[2];
    // Starting from the last point makes the first quad join it to point 0, which closes the ring.
    pairOf(points.size() - 1, current);
    CVertexPool& pool = *camera.vertexPool;
    for (size_t i = 0; i < points.size(); ++i)
    {
        previous[0] = current[0];
        previous[1] = current[1];
        pairOf(i, current);
        // If the pool has no room for four vertices, the rest of the ring is left out of this
        // frame.
        const std::optional<uint16_t> first = pool.alloc(4);
        if (!first)
        {
            return;
        }
        const float v = static_cast<float>(i) * vStep;
        const float vNext = static_cast<float>(i + 1) * vStep;
        const struct
        {
            const CVector3& p;
            float u;
            float v;
        } corners[4] = {{current[0], 0.0f, v},
                        {current[1], 1.0f, v},
                        {previous[1], 1.0f, vNext},
                        {previous[0], 0.0f, vNext}};
        for (uint16_t c = 0; c < 4; ++c)
        {
            setViewVertex(pool[static_cast<uint16_t>(*first + c)], corners[c].p, colour,
                          corners[c].u, corners[c].v, *camera.clipRect);
        }
        const uint16_t n = *first;
        const PolygonRecord quad = {4,
                                    {n, static_cast<uint16_t>(n + 1), static_cast<uint16_t>(n + 2),
                                     static_cast<uint16_t>(n + 3)}};
        camera.submitPolygons(&quad, 1, true);
        // The quad has been submitted by now, so its vertices can be given up and the next quad
        // can use the pool again.
        pool.reset();
    }
}

// A wave is not restored: its record is a bare 0.
bool CShockwave::save(FILE* stream) { return writeInt(stream, 0); }

// Takes nothing from the stream and reports success.
bool CShockwave::load(FILE*) { return true; }
