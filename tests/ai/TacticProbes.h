#pragma once

#include "ai/CVehicleAI.h"
#include "core/CEntity.h"
#include "objects/CActor.h"

#include <cmath>
#include <limits>

// An actor that records what the tactics ask of it: the speed of each setSpeed, the heading of
// each steering request, and answers the steering goal a case chooses. It moves only where a
// case puts it, at the velocity the case gives.
class CAskingActor : public CActor
{
  public:
    CAskingActor() : CActor("asking", nullptr, 0) {}

    bool isKindOf(uint32_t tag) const override
    {
        return (pedestrian && tag == typeTag("PEDO")) || CActor::isKindOf(tag);
    }
    float throttleLimit(float value) override { return value; }
    float steeringLimit() override { return 1.0f; }
    float getRangeFactor() override { return 8.0f; }
    float getSpeed() override { return velocity.length(); }
    void getVelocity(CVector3& out) override { out = velocity; }
    float throttleForSpeed(float speed) override
    {
        askedSpeed = speed;
        ++speedRequests;
        return 0.0f;
    }
    float steeringToward(float heading) override
    {
        askedHeading = heading;
        return steerGoal;
    }

    // Stands at p facing the heading (atan2(x, z)): right (cos, 0, -sin), forward (sin, 0, cos).
    void place(const CVector3& p, float heading)
    {
        transform.setRow(0, {std::cos(heading), 0, -std::sin(heading)});
        transform.setRow(1, {0, 1, 0});
        transform.setRow(2, {std::sin(heading), 0, std::cos(heading)});
        transform.setRow(3, p);
    }
    // Gives the actor a fresh controller of its own.
    CVehicleAI& control()
    {
        if (aiController != nullptr)
        {
            aiController->release();
        }
        auto* ai = new CVehicleAI();
        aiController = ai;
        return *ai;
    }

    bool pedestrian = false;
    CVector3 velocity;
    float steerGoal = 0.0f;
    float askedSpeed = std::numeric_limits<float>::quiet_NaN();
    float askedHeading = std::numeric_limits<float>::quiet_NaN();
    int speedRequests = 0;
};

// A leader or target that moves at a chosen velocity, a vehicle when a case says so.
class CMovingEntity : public CEntity
{
  public:
    CMovingEntity() : CEntity("mover", nullptr, 0) {}

    bool isKindOf(uint32_t tag) const override
    {
        return (vehicle && tag == typeTag("VHCL")) || CEntity::isKindOf(tag);
    }

    float getSpeed() override { return speed; }
    void getVelocity(CVector3& out) override { out = velocity; }

    bool vehicle = false;
    float speed = 0.0f;
    CVector3 velocity;
};
