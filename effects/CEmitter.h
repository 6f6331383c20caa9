#pragma once

#include "core/CHierarchyNode.h"

#include <cstdio>

// An emission: where, the emitter's velocity over the frame, and the emitter's owner.
using EmitterCallback = void (*)(const CVector3& point,
                                 const CVector3& velocity,
                                 CObjectHeader* owner);

// Turns the motion of its transform into evenly spaced callbacks, every `spacing` seconds or
// every `spacing` units travelled, spread along the path covered since the last frame. It draws
// nothing; its holder moves it and steps it once a frame.
class CEmitter : public CHierarchyNode
{
  public:
    static constexpr uint32_t TAG = typeTag("EMIT");
    static constexpr float MIN_SPACING = 0.001f;
    static constexpr float MAX_JITTER = 99.0f;

    // A spacing below the minimum is raised to it; jitter, in percent of one spacing, is held
    // within 0 to 99.
    CEmitter(bool emitByDistance,
             float emitSpacing,
             float jitter,
             CObjectHeader* emitterOwner,
             EmitterCallback emit);

    bool isKindOf(uint32_t tag) const override;
    void update(float dt) override;
    void draw(const CMatrix43& objectToWorld, CView* view) override;
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;

    // Switching on again restarts from the current position.
    void setEnabled(bool on);

    CObjectHeader* owner; // not counted; handed to the callback
    CVector3 lastPoint;
    bool enabled = true;
    bool firstUpdate = true;
    float spacing;     // seconds or units
    float accumulator; // time or distance since the last emission
    float jitterPercent;
    bool byDistance;
    EmitterCallback callback;
};

// The save of effect objects that keep no state: the integer 0.
bool saveNothing(FILE* stream);
