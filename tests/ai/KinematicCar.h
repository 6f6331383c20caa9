#pragma once

#include "ai/CAIMesh.h"
#include "ai/CVehicleAI.h"
#include "core/NumericHelpers.h"
#include "objects/CActor.h"

#include <algorithm>
#include <cmath>

constexpr float DT = 0.05f; // seconds a frame

// A vehicle that moves by its controls alone: the smallest stand-in for a car's simulation that
// the controller can drive. Throttle accelerates it, steering turns its heading.
class CKinematicCar : public CActor
{
  public:
    CKinematicCar() : CActor("kinematic", nullptr, 0) {}

    float throttleLimit(float value) override { return value; }
    float steeringLimit() override { return 1.0f; }
    float getRangeFactor() override { return 8.0f; }
    float throttleForSpeed(float target) override
    {
        return std::fabs(speed - target) < 0.3f ? 0.0f : (speed < target ? 1.0f : -1.0f);
    }
    float steeringToward(float wanted) override
    {
        return std::clamp(2.0f * angleDelta(heading, wanted), -1.0f, 1.0f);
    }

    void place(float x, float z, float facing, float y = 0.0f)
    {
        heading = facing;
        turn();
        transform.setRow(3, {x, y, z});
        aiMeshNode = gAIMesh->findNodeByCell(x, z);
    }
    // One frame of motion under the controller's controls.
    void drive(const CVehicleAI& ai)
    {
        speed = std::clamp(speed + 20.0f * ai.throttle() * DT, 0.0f, 30.0f);
        heading += 1.5f * ai.steering() * DT;
        turn();
        CVector3 p = transform.row(3);
        p.x += std::sin(heading) * speed * DT;
        p.z += std::cos(heading) * speed * DT;
        transform.setRow(3, p);
        aiMeshNode = gAIMesh->findNodeFromHint(aiMeshNode, p.x, p.z);
    }

    float speed = 0.0f;
    float heading = 0.0f;

  private:
    // The axes follow the heading: right (cos, 0, -sin), forward (sin, 0, cos).
    void turn()
    {
        transform.setRow(0, {std::cos(heading), 0, -std::sin(heading)});
        transform.setRow(1, {0, 1, 0});
        transform.setRow(2, {std::sin(heading), 0, std::cos(heading)});
    }
};
