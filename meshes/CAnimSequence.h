#pragma once

#include "core/CNamedHeap.h"
#include "core/CRefCounted.h"

#include <cstdint>
#include <memory>
#include <vector>

extern CNamedHeap gAnimationsHeap; // "Animations": sequences, sets and controllers

struct RotationKey
{
    float time = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f; // unit quaternion, w last
};

struct VectorKey
{
    float time = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Keys of one animated thing over a play range in seconds.
class CAnimSequence
{
  public:
    NAMED_HEAP_ALLOCATION(gAnimationsHeap)

    CAnimSequence(float startTime, float endTime, int32_t flags)
        : start(startTime), end(endTime), defaultFlags(flags)
    {
    }
    virtual ~CAnimSequence() = default;

    float start;
    float end;
    int32_t defaultFlags; // play flags taken when a controller selects it with 0x800
};

// Rotation, scale and translation keys of a frame's transform, each array in ascending time and
// holding at least one key.
class CSrtSequence : public CAnimSequence
{
  public:
    using CAnimSequence::CAnimSequence;

    std::vector<RotationKey> rotations;
    std::vector<VectorKey> scales;
    std::vector<VectorKey> translations;
};

// The sequences of one animated thing; an entry may be null.
class CAnimSequenceSet : public CRefCounted
{
  public:
    NAMED_HEAP_ALLOCATION(gAnimationsHeap)

    std::vector<std::unique_ptr<CAnimSequence>> sequences;
};
