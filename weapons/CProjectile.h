#pragma once

#include "core/CHierarchyNode.h"
#include "core/CRamp.h"
#include "core/CRefCounted.h"

#include <cstdint>
#include <cstdio>
#include <memory>

class CEntity;
struct SegmentHit;

// Something a weapon launches that then flies by itself: placed at the launcher's world
// transform with the launching vehicle's velocity, optionally bent toward the best target in a
// narrow cone, stepped in straight lines (or just above the ground), tested against the terrain
// and its objects each step, and handed to its class on a hit. Expires once its age passes its
// flight time. The base reacts to nothing.
class CProjectile : public CHierarchyNode
{
  public:
    static constexpr uint32_t TAG = typeTag("PRJL");
    static constexpr float DEFAULT_MAX_SPEED = 1000.0f;
    static constexpr float AIM_RANGE_SQUARED = 22500.0f; // 150 units
    static constexpr float SEGMENT_TAIL = 1.7f; // each test starts this far behind the last step

    // At the launcher's world transform (the identity without one).
    CProjectile(CHierarchyNode* launcher, const char* geometry, bool aimAssist);
    CProjectile(CHierarchyNode* launcher,
                const char* geometry,
                bool aimAssist,
                const CMatrix43& launchMatrix);
    ~CProjectile() override;

    bool isKindOf(uint32_t tag) const override;
    void update(float dt) override;
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;

    virtual void
    init(CHierarchyNode* launcher, const char* geometry, bool aimAssist, const CMatrix43& launch);
    // Steps through dt in equal steps of at most maxStep, at most maxSteps of them (longer steps
    // then), stopping once the projectile is dead.
    virtual void advance(float maxStep, float dt, int maxSteps);
    virtual void afterStep(float dt);
    virtual void onHit(SegmentHit& hit);
    // What a step's hit sets off: a structure keeps the hit point as its last impact (where its
    // collapse starts), the record's first field becomes the attacker, then onHit.
    void strike(SegmentHit& hit);
    // A grazing bounce off the hit surface (|cos| at most maxCos, from its front side); true
    // when the projectile now sits at the hit point flying the new way. One hit in four never
    // bounces.
    virtual bool ricochet(SegmentHit& hit, float maxCos);
    virtual void expire();
    // The start of a step: a source that has died is dropped and the shot ages by dt; past its
    // flight time it expires and the answer is false.
    bool liveStep(float dt);
    CObjectHeader* getSource() const { return source.get(); }
    CObjectHeader* getAttacker() const { return attacker.get(); }

    CVector3 position;
    CVector3 velocity;
    CVector3 acceleration;
    float maxSpeed = DEFAULT_MAX_SPEED;
    CVector3 previousPosition;
    CRef<CObjectHeader> source;   // the object that fired; dropped once it dies
    CRef<CObjectHeader> attacker; // credited with hits
    float flightTime = 0.0f;      // seconds
    float age = 0.0f;             // seconds
    float damage = 0.0f;
    uint8_t followsTerrain = 0;
    std::unique_ptr<CRamp> heightRamp; // present whenever followsTerrain is set

    // The attacker as an entity, as the explosions credit it; null otherwise.
    CEntity* attackerEntity() const;

  protected:
    // Subclasses that hug the ground call this after their own set-up.
    void startFollowingTerrain();
    // Terrain following for a shot launched low (at most 6 above the ground) and not steeply
    // into it or away from it; off otherwise.
    void skimTerrainWhenLow();

  private:
    void aimAtBestTarget();
    void moveHeight(float dt);
};

// The "Weapon_Collision" event of the hit object's surface sound, once at the point.
void playWeaponCollisionSound(CObjectHeader* hitObject, const CVector3& point);
// The object as an entity when it is one, else null.
CEntity* asEntity(CObjectHeader* object);
// The object that fired a shot and the one credited with its hits, as the two entity references
// of a save record; loading sets both only once both are read.
bool saveShooters(FILE* stream, CObjectHeader* source, CObjectHeader* attacker);
bool loadShooters(FILE* stream, CRef<CObjectHeader>& source, CRef<CObjectHeader>& attacker);
