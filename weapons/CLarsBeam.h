#pragma once

#include "core/CRefCounted.h"
#include "effects/CTrail.h"

class CMaterial;
class CSoundInstance;

// The strike of the LARS uplink: a ribbon of light 300 units tall on the strike point that warms
// up thin, swells to full width, rains sparks, sends three shock-wave rings down from above,
// damages everything within 64 units once, narrows and goes out eight seconds after it was made.
class CLarsBeam : public CTrail
{
  public:
    static constexpr int32_t POINTS = 12;
    static constexpr float POINT_SPACING = 30.0f; // units up the beam
    static constexpr float THIN_WIDTH = 0.5f;
    static constexpr float FULL_WIDTH = 8.0f;
    static constexpr float DAMAGE_RADIUS = 64.0f;
    static constexpr float DAMAGE_AT = 1.5f;     // seconds into the strike phase
    static constexpr float WAVE_HEIGHT = 200.0f; // where the rings start, above the point
    static constexpr float WAVE_INTERVAL = 0.5f;
    static constexpr int32_t WAVE_COUNT = 3;
    static constexpr float SPARK_INTERVAL = 0.05f;
    static constexpr int32_t SPARK_KIND = 14;

    enum Phase
    {
        IDLE,
        WARM_UP,
        WIDENING,
        STRIKE,
        NARROWING,
        FADING
    };

    // Joins the world's update and draw lists (as every trail does); the damage is credited to
    // the owner's driver, or to the owner when nobody drives it.
    CLarsBeam(const CVector3& strikePoint,
              CObjectHeader* ownerVehicle,
              float strikeDamage,
              CSoundInstance* sound);
    ~CLarsBeam() override;

    void update(float dt) override;
    CMaterial* getMaterial() const override;

    float width = 1.0f;
    CObjectHeader* attacker = nullptr; // not counted
    CVector3 strikePoint;
    float phaseTime = 0.0f;
    float sparkTimer = 0.0f;
    float waveTimer = 0.0f;
    int32_t waveCount = 0;
    int32_t phase = WARM_UP;
    float damage;
    bool damageDealt = false;
    CRef<CSoundInstance> beamSound;

  private:
    // Width and phase changes of one step.
    void advancePhase();
    void sendWaves(float dt);
    void throwSparks(float dt);
};

// Shared by every live beam ("tfx_lars.tga"); null when none lives.
extern CMaterial* gLarsBeamMaterial;
