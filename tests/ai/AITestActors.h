#pragma once

#include "ai/CAIMesh.h"
#include "ai/CVehicleAI.h"
#include "core/CEntity.h"
#include "core/NumericHelpers.h"
#include "objects/CActor.h"
#include "tests/ai/KinematicCar.h"

#include <algorithm>
#include <cmath>

// A moving target: an entity that walks along x.
class CWalker : public CEntity
{
  public:
    CWalker() : CEntity("walker", nullptr, 0) {}
    void fallDead() { setAlive(false); }
    void walk(float dx)
    {
        CVector3 p = transform.row(3);
        p.x += dx;
        transform.setRow(3, p);
        aiMeshNode = gAIMesh->findNodeFromHint(aiMeshNode, p.x, p.z);
    }
};

// An actor whose motion is set, not simulated (velocity, yaw rate, driving direction, state
// flag 2), of the kind a test asks for, that echoes the drive operations: the throttle becomes
// the speed asked and the steering goal (the ramp's target) the heading asked.
class CSetActor : public CActor
{
  public:
    CSetActor() : CActor("set actor", nullptr, 0) {}

    bool isKindOf(uint32_t tag) const override
    {
        return (vehicle && tag == typeTag("VHCL")) || (pedestrian && tag == typeTag("PEDO")) ||
               CActor::isKindOf(tag);
    }
    void getVelocity(CVector3& out) override { out = velocity; }
    void getAngularVelocity(CVector3& out) override { out = spin; }
    float getSpeed() override { return velocity.length(); }
    float getTurnFactor() override { return turnFactor; }
    int32_t isFlag2Set() override { return flag2; }
    float throttleLimit(float value) override { return value; }
    float steeringLimit() override { return 1.0f; }
    float getRangeFactor() override { return 8.0f; }
    float throttleForSpeed(float speed) override { return speed; }
    float steeringToward(float heading) override { return heading; }

    // Stands at (x, z) facing the heading, moving along it at the speed.
    void place(float x, float z, float facing, float speed = 0.0f)
    {
        transform.setRow(0, {std::cos(facing), 0, -std::sin(facing)});
        transform.setRow(1, {0, 1, 0});
        transform.setRow(2, {std::sin(facing), 0, std::cos(facing)});
        transform.setRow(3, {x, 0, z});
        velocity = {std::sin(facing) * speed, 0.0f, std::cos(facing) * speed};
    }

    bool vehicle = true;
    bool pedestrian = false;
    CVector3 velocity;
    CVector3 spin;
    float turnFactor = 1.0f;
    int32_t flag2 = 0;
};

// An actor with a controller that it holds, facing +z at the origin, standing still.
struct AIFighter
{
    CRef<CSetActor> actor = CRef<CSetActor>::adopt(new CSetActor());
    CVehicleAI* ai = new CVehicleAI();

    AIFighter()
    {
        actor->aiController = ai;
        actor->place(0, 0, 0);
    }
};

inline float distanceXZ(const CVector3& a, const CVector3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}
