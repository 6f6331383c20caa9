#pragma once

#include "core/CHierarchyNode.h"
#include "meshes/CAnimSequence.h"

#include <cstdint>
#include <memory>
#include <vector>

class CAnimSequenceSet;
class CFireStream;
class CVertexAnimController;

// One short-lived quad of a fire stream: its two edges travel along the stream's path at their
// own speeds, it grows as it goes and plays the 16 fire frames once.
class CFireSprite
{
  public:
    CFireSprite(CFireStream* owner,
                float firstParameter,
                float secondParameter,
                float firstSpeed,
                float secondSpeed,
                float firstOffset,
                float secondOffset,
                CAnimSequenceSet* frames);
    ~CFireSprite();
    CFireSprite(const CFireSprite&) = delete;
    CFireSprite& operator=(const CFireSprite&) = delete;

    // False when the sprite has passed the end of the path or of its animation.
    bool update(float dt);
    void draw(CView* view) const;
    // The texture of the current frame, or -1 before the first.
    int32_t texture() const;

    float paramA;
    float paramB;
    float sizeA = 0.08f;
    float sizeB = 0.08f;
    float offsetA;
    float offsetB;
    float speedA;
    float speedB;
    CFireStream* stream;
    VertexKey frame{0.0f, nullptr};
    int32_t animFlags = 0;
    CVertexAnimController* animation; // counted
};

// A jet of fire along its node's forward axis: while firing it emits 40 sprites a second,
// alternating sides of the path.
class CFireStream : public CHierarchyNode
{
  public:
    static constexpr float EMIT_INTERVAL = 0.025f;

    CFireStream(CObjectHeader* streamOwner, float pathLength);
    ~CFireStream() override;
    CFireStream(const CFireStream&) = delete;
    CFireStream& operator=(const CFireStream&) = delete;

    void update(float dt) override;
    void draw(const CMatrix43& objectToWorld, CView* view) override;
    // The point at path parameter t: straight along the node's forward axis here.
    virtual CVector3& pointAlong(CVector3& out, float t) const;
    virtual void applyBurn(float dt);

    CVector3 origin;
    CVector3 direction;
    float length;
    float side = 1.0f;
    float emitAccumulator = 0.0f;
    std::vector<std::unique_ptr<CFireSprite>> sprites;
    CObjectHeader* owner; // not counted
    float maxParameter = 1.0f;
    float farthestParameter = 0.0f;
    bool firing = false;
};

// The 16 frames of fire shared by every stream, made by the first and cleared with the last.
extern CAnimSequenceSet* gFireAnimation;
