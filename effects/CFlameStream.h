#pragma once

#include "effects/CFireStream.h"

// The flame thrower's jet: a fire stream whose sprites follow a cubic Hermite curve from the
// nozzle to a point 14 units ahead that lags behind the weapon's turning, so a swinging flame
// bends. While firing, what the flame reaches first burns and takes 100 points a second, and
// the flame stops there.
class CFlameStream : public CFireStream
{
  public:
    static constexpr float REACH = 14.0f;
    static constexpr float DROP = 0.3f;

    explicit CFlameStream(CHierarchyNode* weapon);

    void update(float dt) override;
    CVector3& pointAlong(CVector3& out, float t) const override;
    void applyBurn(float dt) override;

    CHierarchyNode* weaponNode; // not counted
    CVector3 curveStart;
    CVector3 curveEnd;
    CVector3 startTangent;
    CVector3 endTangent;
    CVector3 cubicTerm;
    CVector3 squareTerm;
    CVector3 lastEnd;
    float startSpeed = 3.0f;
    float endSpeed = 1.5f;
    float endFollow = 0.5f; // share of the new aim point in the end point each frame
    float damageRate = 100.0f;

    // The vehicle or other object the flame reaches takes its damage for dt and starts burning;
    // a vehicle's flame shield flashes instead.
    void burn(CObjectHeader* victim, const CVector3& normal, float dt);

  private:
    // Where the flame aims from the weapon's world transform: ahead and a little down.
    static CVector3 aimPoint(const CMatrix43& world);
};
