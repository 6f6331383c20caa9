#pragma once

#include "core/CNamedHeap.h"
#include "core/CRefCounted.h"

#include <cstdint>
#include <memory>
#include <vector>

extern CNamedHeap gAnimationsHeap; // "Animations": sequences, sets and controllers

struct RotationKey
{
    float time;       // seconds
    float x, y, z, w; // unit quaternion, w last
};

struct VectorKey
{
    float time;
    float x, y, z; // scale factors or translation
};

struct UvKey
{
    float time;
    float uOffset, vOffset, uScale, vScale;
};

struct VertexKey
{
    float time;
    const float* vertices; // not owned
};

// Keys of one animated thing over a play range. Every key array is in ascending time.
class CAnimSequence
{
  public:
    NAMED_HEAP_ALLOCATION(gAnimationsHeap)

    CAnimSequence(float startTime, float endTime, int32_t flags)
        : start(startTime), end(endTime), defaultFlags(flags)
    {
    }
    virtual ~CAnimSequence() = default;

    float start; // seconds
    float end;
    int32_t defaultFlags; // play flags taken when a controller selects with PLAY_DEFAULT_FLAGS
};

// Rotation, scale and translation channels, each with at least one key.
class CSrtSequence : public CAnimSequence
{
  public:
    using CAnimSequence::CAnimSequence;

    std::vector<RotationKey> rotationKeys;
    std::vector<VectorKey> scaleKeys;
    std::vector<VectorKey> translationKeys;
};

// Texture-coordinate animation; defaultFlags bits 0x1000, 0x2000, 0x4000 and 0x8000 hold the
// u offset, v offset, u scale and v scale at each key instead of interpolating them.
class CUvSequence : public CAnimSequence
{
  public:
    using CAnimSequence::CAnimSequence;

    std::vector<UvKey> keys;
};

// Whole vertex arrays stepped through without interpolation.
class CVertexSequence : public CAnimSequence
{
  public:
    CVertexSequence(std::vector<VertexKey> vertexKeys,
                    float startTime,
                    float endTime,
                    int32_t flags)
        : CAnimSequence(startTime, endTime, flags), keys(std::move(vertexKeys))
    {
    }

    std::vector<VertexKey> keys;
    std::vector<float> vertexData; // x, y, z of every key's vertices, when the sequence owns them
};

// The sequences of one animated thing; an entry may be null.
class CAnimSequenceSet : public CRefCounted
{
  public:
    NAMED_HEAP_ALLOCATION(gAnimationsHeap)

    explicit CAnimSequenceSet(std::vector<std::unique_ptr<CAnimSequence>> all)
        : sequences(std::move(all))
    {
    }

    int32_t count() const { return static_cast<int32_t>(sequences.size()); }

    std::vector<std::unique_ptr<CAnimSequence>> sequences;
};
