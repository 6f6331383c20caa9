#pragma once

#include "core/CHierarchyNode.h"

#include <cstdint>

class CCar;

// A car's wheel: a node under the car that carries the wheel mesh, with its tyre and
// suspension parameters. Its position code holds 1 front, 2 back, 4 right and 8 left.
class CWheel : public CHierarchyNode
{
  public:
    static constexpr uint32_t TAG = typeTag("WHEL");
    static constexpr int32_t FRONT = 1;
    static constexpr int32_t BACK = 2;
    static constexpr int32_t RIGHT = 4;
    static constexpr int32_t LEFT = 8;

    CWheel(CCar* owner, int32_t positionCode);

    bool isKindOf(uint32_t tag) const override;
    void
    setParameters(float load, float spring, float friction, float skid, float rate, float brake);

    CCar* car; // not counted: the car's tree holds the wheel
    int32_t code;
    float load = 0.0f;         // static load on the wheel, newtons
    float springLength = 0.0f; // suspension travel
    float friction = 0.0f;
    float skidFriction = 0.0f;
    float relaxation = 0.0f;
    float brakeTorque = 0.0f;
};
