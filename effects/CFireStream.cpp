/*
 * Ages, emits and draws the sprites of a fire jet. A stream update refreshes the path from the
 * node's world transform, steps the sprites and drops the finished ones, notes how far the rest
 * have got, and then emits new ones. Sprites keep a plain pointer to their stream: they read its
 * maxParameter when stepped and call its virtual pointAlong when drawn, so a derived stream can
 * bend the whole jet by overriding that one method. The frame animation is shared between streams
 * by reference count.
 */
#include "effects/CFireStream.h"

#include "core/CRandom.h"
#include "display/CCameraView.h"
#include "display/CDisplayManager.h"
#include "effects/ViewVertex.h"
#include "meshes/CAnimController.h"
#include "meshes/CQuickMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

CAnimSequenceSet* gFireAnimation = nullptr;

namespace
{

constexpr int FIRE_FRAMES = 16;
constexpr float FRAME_SECONDS = 0.04f;
// The most firing time, in seconds, that one update adds: at 0.025 s a sprite, about 40 sprites
// even after a long stall.
constexpr float MAX_EMISSION = 1.0f;
// The frames' texture indices; the animation's keys point at them.
float gFireFrameTextures[FIRE_FRAMES] = {};

// Keys start at 0, 0.04 and so on up to 0.60 s, and the sequence ends at 0.64 s, which gives the
// last frame its full share. The keys point into gFireFrameTextures, so that array has to outlast
// them.
CAnimSequenceSet* makeFireAnimation()
{
    std::vector<VertexKey> keys;
    for (int i = 0; i < FIRE_FRAMES; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof name, "GrdFir%02d.bmp", i + 1);
        gFireFrameTextures[i] = static_cast<float>(
            gDisplayManager != nullptr ? gDisplayManager->findTexture(name, 1, 0) : -1);
        keys.push_back({static_cast<float>(i) * FRAME_SECONDS, &gFireFrameTextures[i]});
    }
    std::vector<std::unique_ptr<CAnimSequence>> all;
    all.push_back(
        std::make_unique<CVertexSequence>(std::move(keys), 0.0f, FRAME_SECONDS * FIRE_FRAMES, 0));
    return new CAnimSequenceSet(std::move(all));
}

float signedDraw() { return static_cast<float>(randomSigned16()) / 33000.0f; }

} // namespace

// The controller is handed the addresses of frame and animFlags, which texture and update read
// later, so a sprite must stay where it was built. Both are declared before animation, so their
// initialisers have run by the time the controller is made.
CFireSprite::CFireSprite(CFireStream* owner,
                         float firstParameter,
                         float secondParameter,
                         float firstSpeed,
                         float secondSpeed,
                         float firstOffset,
                         float secondOffset,
                         CAnimSequenceSet* frames)
    : paramA(firstParameter), paramB(secondParameter), offsetA(firstOffset), offsetB(secondOffset),
      speedA(firstSpeed), speedB(secondSpeed), stream(owner),
      animation(new CVertexAnimController(frames, &frame))
{
    animation->setSequence(0, 0);
    animation->statusWord = &animFlags;
}

CFireSprite::~CFireSprite() { animation->release(); }

int32_t CFireSprite::texture() const
{
    return frame.vertices != nullptr ? static_cast<int32_t>(*frame.vertices) : -1;
}

// One random r sizes both edges, so they flicker together. At a parameter of 0.5 with r = 0 the
// size is 3 * 0.25 = 0.75; at 0.1 the formula gives 0.03, which is raised to 0.08. A false return
// can leave the sprite half stepped, so the caller has to drop it.
bool CFireSprite::update(float dt)
{
    paramB += dt * speedB;
    if (paramB > stream->maxParameter)
    {
        return false;
    }
    paramA += dt * speedA;
    if (paramA > stream->maxParameter)
    {
        return false;
    }
    animation->update(dt);
    if ((animFlags & PLAY_END_REACHED) != 0)
    {
        return false;
    }
    const float r = signedDraw();
    sizeA = std::max(0.08f, (0.3f * r + 1.0f) * 3.0f * paramA * paramA);
    sizeB = std::max(0.08f, (0.3f * r + 1.0f) * 3.0f * paramB * paramB);
    return true;
}

void CFireSprite::draw(CView* target) const
{
    if (target == nullptr || !target->isKindOf(CAMERA_VIEW_TAG))
    {
        return;
    }
    auto& view = static_cast<CCameraView&>(*target);
    CVector3 p0;
    CVector3 p3;
    stream->pointAlong(p0, paramA);
    stream->pointAlong(p3, paramB);
    CVector3 d = vectorSubtract(p3, p0);
    const float span = d.length();
    if (span > 0.0f)
    {
        d.scale(0.9999999f / span);
    }
    // A horizontal direction at right angles to the path. An offset splits an edge's size between
    // up and sideways: 0.01 puts 0.99 of it up and 0.01 across, and a negative offset leans to the
    // other side.
    const CVector3 s{-d.z, 0.0f, d.x};
    const CVector3 p1 = vectorAdd(vectorAdd(p0, {0.0f, (1.0f - std::fabs(offsetA)) * sizeA, 0.0f}),
                                  vectorScale(sizeA * offsetA, s));
    const CVector3 p2 = vectorAdd(vectorAdd(p3, {0.0f, (1.0f - std::fabs(offsetB)) * sizeB, 0.0f}),
                                  vectorScale(sizeB * offsetB, s));
    CVertexPool& pool = *view.vertexPool;
    // Without room for four vertices the sprite is left out of this frame.
    const std::optional<uint16_t> first = pool.alloc(4);
    if (!first)
    {
        return;
    }
    const CVector3 corners[4] = {p0, p1, p2, p3};
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (uint16_t c = 0; c < 4; ++c)
    {
        CVector3 p;
        view.worldToViewPoint(p, corners[c]);
        setViewVertex(pool[static_cast<uint16_t>(*first + c)], p, 0xFFFFFFFFu, uv[c][0], uv[c][1],
                      *view.clipRect);
    }
    const uint16_t f = *first;
    const PolygonRecord quad[2] = {
        {3, {f, static_cast<uint16_t>(f + 1), static_cast<uint16_t>(f + 2)}},
        {3, {f, static_cast<uint16_t>(f + 2), static_cast<uint16_t>(f + 3)}}};
    view.setRenderState(RS_TEXTURE_ADD, texture(), -1, 8);
    view.submitPolygons(quad, 2, true);
    pool.reset();
}

CFireStream::CFireStream(CObjectHeader* streamOwner, float pathLength)
    : CHierarchyNode(nullptr, nullptr), length(pathLength), owner(streamOwner)
{
    if (gFireAnimation == nullptr)
    {
        gFireAnimation = makeFireAnimation();
    }
    else
    {
        gFireAnimation->addRef();
    }
}

CFireStream::~CFireStream()
{
    // The sprites go first, as their controllers were built on the shared set that the release
    // below may end. Clearing the pointer makes the next stream build a new set instead of adding
    // a reference to a dead one.
    sprites.clear();
    if (gFireAnimation->release() == 0)
    {
        gFireAnimation = nullptr;
    }
}

CVector3& CFireStream::pointAlong(CVector3& out, float t) const
{
    out = vectorAdd(origin, vectorScale(t * length, direction));
    return out;
}

void CFireStream::applyBurn(float) {}

void CFireStream::update(float dt)
{
    if (!isAlive())
    {
        return;
    }
    const CMatrix43 world = getWorldTransform(nullptr);
    origin = world.row(3);
    direction = world.row(2);
    farthestParameter = 0.0f;
    std::erase_if(sprites, [dt](const std::unique_ptr<CFireSprite>& s) { return !s->update(dt); });
    for (const auto& sprite : sprites)
    {
        // Sprites emitted further down are not counted until the next update.
        farthestParameter = std::max(farthestParameter, sprite->paramB);
    }
    if (!firing)
    {
        emitAccumulator = 0.0f;
    }
    else
    {
        emitAccumulator += std::min(dt, MAX_EMISSION);
        while (emitAccumulator > 0.0f)
        {
            // What is left after the subtraction is the new sprite's first step, which spreads the
            // sprites of one frame along the path. From 0, a dt of 0.06 gives first steps of
            // 0.035, 0.010 and -0.015, and the last remainder delays the next emission.
            emitAccumulator -= EMIT_INTERVAL;
            // The sign of a picks the edge that starts 0.1 ahead, and that edge is also the faster
            // one: a = 0.5 gives speeds of 1.15 and 1.3, so the quad stretches as it travels. The
            // leading edge gets the random lean b, the trailing one stays nearly upright.
            const float a = signedDraw();
            const float b = static_cast<float>(random15()) * 0.55f / 33000.0f;
            auto sprite = a > 0.0f
                              ? std::make_unique<CFireSprite>(this, 0.0f, 0.1f, 0.3f * a + 1.0f,
                                                              0.4f * a + 1.1f, side * 0.01f,
                                                              side * b, gFireAnimation)
                              : std::make_unique<CFireSprite>(this, 0.1f, 0.0f, 0.4f * a + 1.1f,
                                                              0.3f * a + 1.0f, side * b,
                                                              side * 0.01f, gFireAnimation);
            side = -side;
            if (sprite->update(emitAccumulator))
            {
                sprites.push_back(std::move(sprite));
            }
        }
    }
    CHierarchyNode::update(dt);
}

// The matrix goes unused because pointAlong already gives world positions.
void CFireStream::draw(const CMatrix43&, CView* view)
{
    for (const auto& sprite : sprites)
    {
        sprite->draw(view);
    }
}
