#pragma once

#include "core/CMatrix43.h"
#include "meshes/CAnimSequence.h"

// Play flags.
constexpr int32_t ANIM_STOPPED = 0x1;
constexpr int32_t ANIM_LOOP = 0x2;
constexpr int32_t ANIM_PING_PONG = 0x4;
constexpr int32_t ANIM_BACKWARDS = 0x8;
constexpr int32_t ANIM_END_REACHED = 0x10;
constexpr int32_t ANIM_DEFAULT_FLAGS = 0x800; // only as an argument of setSequence

// Plays one sequence of a set at a time, advancing once per game-clock frame.
class CAnimController : public CRefCounted
{
  public:
    NAMED_HEAP_ALLOCATION(gAnimationsHeap)

    explicit CAnimController(CAnimSequenceSet* sequenceSet); // takes a reference

    virtual void setSequence(int index, int32_t flags);
    virtual void update(float dt);
    virtual int getKind() const { return 0; }
    void setTime(float newTime);

    CRef<CAnimSequenceSet> set;
    int32_t sequenceIndex = 0;
    float time = 0.0f;
    float rate = 1.0f;
    int32_t playFlags = 0;
    int32_t* statusWord = nullptr; // an owner's flag word: 0x10 set at every end reached
    int32_t lastFrame = -1;

  protected:
    const CAnimSequence* current() const;
    // The advance of one update; false when the frame already moved the controller.
    bool advanceOncePerFrame(float dt);
    void advance(float dt);
};

// Writes the pose of its SRT sequence into a target transform.
class CSrtAnimController : public CAnimController
{
  public:
    CSrtAnimController(CAnimSequenceSet* sequenceSet, CMatrix43* driven);

    void update(float dt) override;
    int getKind() const override { return 1; }
    // Blends sequence index sampled at time into the current pose with the weight.
    void blendSequence(int index, float atTime, float weight);

    RotationKey currentRotation;
    VectorKey currentScale{0.0f, 1.0f, 1.0f, 1.0f};
    VectorKey currentTranslation;
    CMatrix43* target; // null in the template controller a mesh keeps

  private:
    void writePose(const RotationKey& rotation, const VectorKey& scale, const VectorKey& move);
};
