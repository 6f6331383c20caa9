#pragma once

#include "core/CHierarchyNode.h"

#include <cstdio>

class CEmitter;
class CEntity;

// The extinguisher of the Fire-X special: for half a second it sprays foam around the vehicle,
// then puts out the vehicle's fire. It ends early, fire untouched, when the vehicle dies.
class CFireXEffect : public CHierarchyNode
{
  public:
    static constexpr uint32_t TAG = typeTag("FIRX");
    static constexpr float SPRAY_SECONDS = 0.5f;

    explicit CFireXEffect(CEntity* vehicle);
    ~CFireXEffect() override;

    bool isKindOf(uint32_t tag) const override;
    void update(float dt) override;
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;

    CEntity* owner;         // counted, may be null
    CEmitter* sprayEmitter; // owned
    float timeLeft = SPRAY_SECONDS;
};

// Emitter callback of the Fire-X spray: a puff of foam (kind 21) above the owner, thrown
// sideways at random and carried along with the owner.
void emitFireXSpray(const CVector3& point, const CVector3& velocity, CObjectHeader* owner);
