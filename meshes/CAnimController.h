#pragma once

#include "core/CMatrix43.h"
#include "meshes/CAnimSequence.h"

#include <cstdint>

// Play flags.
constexpr int32_t PLAY_STOPPED = 0x1;
constexpr int32_t PLAY_LOOP = 0x2;
constexpr int32_t PLAY_PING_PONG = 0x4;
constexpr int32_t PLAY_BACKWARDS = 0x8;
constexpr int32_t PLAY_END_REACHED = 0x10;    // during the last advance
constexpr int32_t PLAY_DEFAULT_FLAGS = 0x800; // setSequence only: the sequence's own flags

// Plays one sequence of a set at a time: the time advances by the frame step times the rate,
// looping, bouncing or stopping at the ends. Derived controllers sample the sequence and write
// the value into their target once per game-clock frame.
class CAnimController : public CRefCounted
{
  public:
    NAMED_HEAP_ALLOCATION(gAnimationsHeap)

    explicit CAnimController(CAnimSequenceSet* sequences);

    // Ignored for an index outside the set. flags: play flags, or PLAY_DEFAULT_FLAGS.
    virtual void setSequence(int32_t index, int32_t flags);
    // dt: seconds. The base advances the time only.
    virtual void update(float dt);
    virtual int32_t getKind() const { return 0; }

    void setTime(float t);

    CRef<CAnimSequenceSet> set;
    int32_t sequenceIndex = 0;
    float time = 0.0f;
    float rate = 1.0f;
    int32_t playFlags = 0;
    int32_t* statusWord = nullptr; // an owner's flags; PLAY_END_REACHED is ORed in at an end
    int32_t lastFrame = -1;        // game-clock frame of the last advance

  protected:
    const CAnimSequence* current() const;
    void advance(float dt);
    // True once per game-clock frame; records the frame.
    bool takeFrame();
};

// Drives a frame's local transform; a mesh keeps one without a target as the template of its
// nodes' controllers.
class CSrtAnimController : public CAnimController
{
  public:
    CSrtAnimController(CAnimSequenceSet* sequences, CMatrix43* targetMatrix);

    void update(float dt) override;
    int32_t getKind() const override { return 1; }

    // Blends sequence index sampled at t into the current pose by weight (0 keeps it).
    void blendSequence(int32_t index, float t, float weight);

    RotationKey currentRotation = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    VectorKey currentScale = {0.0f, 1.0f, 1.0f, 1.0f};
    VectorKey currentTranslation = {0.0f, 0.0f, 0.0f, 0.0f};
    CMatrix43* target;

  private:
    void writePose(const RotationKey& rotation, const VectorKey& scale, const VectorKey& move);
};

// Drives a material's texture-coordinate state.
class CUvAnimController : public CAnimController
{
  public:
    // targetState: five floats, time, u offset, v offset, u scale, v scale.
    CUvAnimController(CAnimSequenceSet* sequences, float* targetState);

    void update(float dt) override;
    int32_t getKind() const override { return 2; }

    float* target;
};

class CVertexAnimController : public CAnimController
{
  public:
    CVertexAnimController(CAnimSequenceSet* sequences, VertexKey* targetKey);

    void update(float dt) override;
    int32_t getKind() const override { return 3; }

    VertexKey* target;
};

// The pose of an SRT sequence at time t.
void sampleSrtSequence(const CSrtSequence& sequence,
                       float t,
                       RotationKey& rotation,
                       VectorKey& scale,
                       VectorKey& translation);
// The UV state of a sequence at time t.
UvKey sampleUvSequence(const CUvSequence& sequence, float t);
