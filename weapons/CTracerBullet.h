#pragma once

#include "weapons/CProjectile.h"

class CSoundInstance;
class CView;

// The machine-gun bullets: "mbullet3.six" drawn as a tracer along the flight direction, facing
// the eye, with a ricochet sound of their own made at launch and released with them.
class CTracerBullet : public CProjectile
{
  public:
    static constexpr const char* GEOMETRY = "mbullet3.six";
    static constexpr float GLANCE_COS = 0.17f;

    ~CTracerBullet() override;

    void draw(const CMatrix43& placement, CView* view) override;
    // The class's save code, then the projectile record.
    bool save(FILE* stream) override;

    CSoundInstance* ricochetSound = nullptr; // owned; null without a sound manager

  protected:
    // At the launcher's world transform.
    CTracerBullet(
        int32_t code, CHierarchyNode* launcher, float flight, float hitDamage, bool aimAssist);
    // At the given transform.
    CTracerBullet(int32_t code,
                  const CMatrix43& launch,
                  CHierarchyNode* launcher,
                  float flight,
                  float hitDamage,
                  bool aimAssist);

    // The ricochet sound, moved to the point and played once.
    void playRicochet(const CVector3& point);

  private:
    void arm(float flight, float hitDamage);

    int32_t saveCode;
};
