#pragma once

#include "core/CHierarchyNode.h"
#include "core/CRefCounted.h"
#include "weapons/CAttachedEffect.h"

class CEntity;
class CMeshFile;

// The marker a chaff cloud carries: a radar missile near it that is not flying away turns to it,
// and one that reaches it (or passes close by another target) ends there.
class CChaffEffect : public CAttachedEffect
{
  public:
    static constexpr uint32_t TAG = typeTag("AFXC");
    static constexpr uint32_t KIND_CHAFF = 32;
    static constexpr float LURE_RADIUS = 150.0f;

    // At position, or at the origin without one.
    CChaffEffect(const CVector3* position, float effectRadius);

    bool isKindOf(uint32_t tag) const override;
    void onTouched(CHierarchyNode* source) override;
};

// The chaff special's canister: thrown straight up, it bursts into a slowly falling cloud of
// particles once it starts to fall, and lures radar missiles for ten seconds or until it reaches
// the ground.
class CChaffCloud : public CHierarchyNode
{
  public:
    static constexpr uint32_t TAG = typeTag("CHFS");
    static constexpr int32_t SAVE_CODE = 33;
    static constexpr const char* GEOMETRY = "mflare1.six";
    static constexpr float LIFE = 10.0f;          // seconds
    static constexpr float THROW_SPEED = 38.0f;   // units per second, straight up
    static constexpr float THROW_GRAVITY = -9.8f; // the first step's; drag takes over after it
    static constexpr int32_t PARTICLE_EFFECT = 23;
    static constexpr int PARTICLES = 59;

    // vehicle is not used. Without a transform the cloud only holds its loaded mesh: no motion,
    // no marker.
    CChaffCloud(CEntity* vehicle, const char* meshName, const CMatrix43* launch);
    ~CChaffCloud() override;

    bool isKindOf(uint32_t tag) const override;
    void update(float dt) override;
    // The canister shows until it bursts; then only its particles are seen.
    void draw(const CMatrix43& placement, CView* view) override;
    bool load(FILE* stream) override; // after the save code, which the caller has read
    bool save(FILE* stream) override;
    virtual void expire();

    CVector3 velocity;
    CVector3 acceleration;
    uint8_t burst = 0;
    float life = LIFE;
    float age = 0.0f;
    CChaffEffect* chaffEffect = nullptr; // counted; gProximityList holds another reference
    CRef<CMeshFile> meshFile;            // the canister's nodes draw its meshes

  private:
    void burstOut();
};
