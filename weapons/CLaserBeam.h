#pragma once

#include "core/CHierarchyNode.h"
#include "terrain/SegmentHit.h"

// The damaging ray of a cutting laser: each step it tests the 100 units ahead of the muzzle and
// burns what it strikes for damage per second times the step. A vehicle whose rack carries an
// energy shield flashes the shield instead. The laser holds and steps it; no world list does.
class CLaserBeam : public CHierarchyNode
{
  public:
    static constexpr float REACH = 100.0f;
    static constexpr int32_t ENERGY_SHIELD = 0x40; // the shield kind that stops the ray

    CLaserBeam(CHierarchyNode* muzzleNode, float damagePerSecond);

    void update(float dt) override;
    // The laser stopped firing: the ray does nothing more.
    void kill() { setAlive(false); }

    // The segment from the muzzle 100 units along its forward row, ignoring one object.
    static bool castRay(CHierarchyNode* muzzleNode, CObjectHeader* ignore, SegmentHit& hit);
    // The root of the muzzle's hierarchy and, for a combat vehicle, who answers for it.
    static CObjectHeader* attackerOf(CHierarchyNode* carrier);

    CHierarchyNode* muzzle;
    CHierarchyNode* vehicle;
    CObjectHeader* attacker;
    SegmentHit hit;
    float damage;
};
