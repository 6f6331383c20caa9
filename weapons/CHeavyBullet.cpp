/*
 * Resolves a bullet's impact in one pass: ground sparks, an optional spark spray with its ricochet
 * sound, damage, then expiry. The ricochet override only reports whether the angle allowed a
 * spray, so the bullet ends either way.
 */
#include "weapons/CHeavyBullet.h"

#include "core/CRandom.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "terrain/SegmentHit.h"
#include "weapons/CBullet.h"

#include <cmath>

namespace
{
constexpr float SPARK_COS = 0.95f;
constexpr int32_t EFFECT_SPARK_SPRAY = 20;

// -1..1 from the run-time generator, drawn afresh each time.
float jitter() { return static_cast<float>(crtRand() % 1000 - 500) / 500.0f; }
} // namespace

CHeavyBullet::CHeavyBullet(
    CHierarchyNode* launcher, float speed, float flight, float hitDamage, bool aimAssist)
    : CTracerBullet(SAVE_HEAVY_BULLET, launcher, flight, hitDamage, aimAssist)
{
    launchWithJitter(*this, speed);
}

void CHeavyBullet::onHit(SegmentHit& hit)
{
    spawnGroundSparks(hit);
    if (ricochet(hit, SPARK_COS))
    {
        playRicochet(hit.point);
    }
    applyBulletHit(*this, hit, true);
    expire();
}

bool CHeavyBullet::ricochet(SegmentHit& hit, float limit)
{
    const float speed = velocity.length();
    if (speed == 0.0f)
    {
        return false;
    }
    const CVector3 d = vectorScale(1.0f / speed, velocity);
    const float c = d.dot(hit.normal);
    // Here c is the cosine between flight and surface normal, negative when flying into the
    // surface. Below -0.95, within about 18 degrees of head-on, nothing sprays; above 0 the bullet
    // is already leaving the surface.
    if (c < -limit || c > 0.0f)
    {
        return false;
    }
    // Mirrors the direction about the surface. Flying (0.8, -0.6, 0) onto level ground gives c =
    // -0.6 and m = (0.8, 0.6, 0), so w starts as (7.2, 8.1, 0) and its y is raised to 12.15.
    const CVector3 m = vectorSubtract(d, vectorScale(2.0f * c, hit.normal));
    CVector3 w{9.0f * m.x, 9.0f * (m.y + 0.3f), 9.0f * m.z};
    if (w.y > 0.0f)
    {
        w.y *= 1.5f;
    }
    // All three spreads scale with the x component after its own jitter.
    w.x += jitter() * std::fabs(w.x) * 0.7f;
    w.y += jitter() * std::fabs(w.x) * 0.9f;
    w.z += jitter() * std::fabs(w.x) * 0.7f;
    if (gEffectManager != nullptr)
    {
        gEffectManager->spawn(EFFECT_SPARK_SPRAY, &hit.point, &w, nullptr, 0.0f);
    }
    return true;
}
