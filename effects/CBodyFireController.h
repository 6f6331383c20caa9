#pragma once

#include "core/CVector3.h"
#include "effects/CEffectController.h"

class CEntity;
class CHierarchyNode;

// Keeps a flame sprite on a random upward-facing spot of a burning vehicle's body: the flame
// grows and rises with the vehicle's motion and leaves one puff of smoke at half its life.
class CBodyFireController : public CEffectController
{
  public:
    static constexpr int TRIES = 200;

    explicit CBodyFireController(CEntity* burning);
    ~CBodyFireController() override;

    // Ends the record once the owner is dead or killed.
    bool step(CEffectRecord& record, float dt, const CCameraView* view) override;

    CEntity* owner;                      // counted
    CHierarchyNode* bodyFrame = nullptr; // the owner's frame named "...BDY", not counted
    CVector3 localPoint;                 // in the owner's coordinates
    float riseRate = 0.5625f;            // final height and total rise over the life
    bool smokeSpawned = false;

  private:
    // A point on a triangle whose world normal points up enough, in the owner's coordinates;
    // without a body mesh or an accepted triangle the flame stays at the owner's origin.
    void pickSurfacePoint();
};

// Emitter callback of a vehicle's body fire: a flame record (kind 26) riding on the owner.
void emitBodyFlame(const CVector3& point, const CVector3& velocity, CObjectHeader* owner);
