#pragma once

#include "core/CHierarchyNode.h"

#include <cstdint>

class CCar;

// A car's wheel: a node under the car that carries the wheel mesh, with its tyre and
// suspension parameters. Its position code holds 1 front, 2 back, 4 right and 8 left.
class CWheel : public CHierarchyNode
{
  public:
    static constexpr int32_t FRONT = 1;
    static constexpr int32_t BACK = 2;
    static constexpr int32_t RIGHT = 4;
    static constexpr int32_t LEFT = 8;

    CWheel(CCar* owner, int32_t positionCode);

    // Only the slick timer is kept.
    bool save(FILE* stream) override;
    bool load(FILE* stream) override;
    void
    setParameters(float load, float spring, float friction, float skid, float rate, float brake);

    CCar* car; // not counted: the car's tree holds the wheel
    int32_t code;
    float staticLoad = 0.0f;   // newtons
    float springLength = 0.0f; // suspension travel
    float friction = 0.0f;
    float skidFriction = 0.0f;
    float relaxation = 0.0f;
    float brakeTorque = 0.0f;
    float slickTimer = -1.0f; // seconds on a slick left, below 0 for none
};
