#pragma once

#include "core/CHierarchyNode.h"
#include "core/CVector3.h"

#include <cstdio>

class CEmitter;
class CEntity;
class CSoundInstance;

// The one explosion sound of a game session, moved to each explosion; null without a session.
extern CSoundInstance* gExplosionSound;

// An explosion of kind 0 to 4 at the point: area damage of radius strength x 0.0025 and
// strength points (the excluded object is spared), the explosion sound and sprite; kinds 1 to 4
// also an explosion shock wave. Without a game session's damage and effect managers it changes
// nothing.
void spawnExplosion(
    int kind, const CVector3& point, float strength, CEntity* attacker, CObjectHeader* excluded);
void playExplosionSound(const CVector3& point);
// The emission of a moving fire: a light smoke puff.
void spawnFireTrailPuff(const CVector3& point, const CVector3& velocity, CObjectHeader* owner);

// A short-lived fire that follows a burning object: kind 0 burns 20 s throwing dark smoke
// around it with its looping sound, kind 2 burns 0.5 s leaving a trail of light smoke.
class CFire : public CHierarchyNode
{
  public:
    static constexpr int BIG = 0;
    static constexpr int TRAIL = 2;

    // Joins the world's update list, which holds the fire's own reference.
    CFire(CHierarchyNode* burning, int fireKind);
    ~CFire() override;
    CFire(const CFire&) = delete;
    CFire& operator=(const CFire&) = delete;

    void update(float dt) override;
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;

    // Smoke puffs per round of a big fire at a depth in the view, for an effects level.
    static int32_t puffCount(float depth, float effectsLevel);

    CHierarchyNode* root;   // counted
    CHierarchyNode* target; // counted
    CEmitter* emitter = nullptr;
    int kind;
    float emissionTimer = 0.0f;
    float lifeLeft;
    CSoundInstance* sound = nullptr;
};
