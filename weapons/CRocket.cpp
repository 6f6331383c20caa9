/*
 * Launches a rocket along its aimed transform, feeds its smoke trail after each step and ends it
 * in an explosion. The two free explosion functions take any projectile, so the missiles use them
 * too.
 */
#include "weapons/CRocket.h"

#include "core/ArchiveStream.h"
#include "effects/CTrail.h"
#include "physics/CDamageManager.h"
#include "physics/Explosion.h"
#include "terrain/SegmentHit.h"

namespace
{
constexpr int EXPLOSION_KIND = 0;
constexpr int32_t SMOKE_TRAIL_KIND = 2;
} // namespace

CRocket::CRocket(
    CHierarchyNode* launcher, float speed, float flight, float hitDamage, bool aimAssist)
    : CProjectile(launcher, GEOMETRY, aimAssist)
{
    flightTime = flight;
    damage = hitDamage;
    maxSpeed = speed;
    acceleration = {};
    transform.rotateVector(velocity, {0.0f, 0.0f, speed}); // the vehicle's velocity is not kept
    smokeTrail = CRef<CSmokeTrail>::adopt(new CSmokeTrail(SMOKE_TRAIL_KIND));
    smokeTrail->addPoint(position);
    // Comes last because it judges the slope from the velocity set above.
    skimTerrainWhenLow();
}

CRocket::~CRocket() = default;

bool CRocket::save(FILE* stream)
{
    return writeInt(stream, SAVE_CODE) && CProjectile::save(stream);
}

void CRocket::afterStep(float dt)
{
    trailTimer -= dt;
    if (trailTimer > 0.0f)
    {
        smokeTrail->moveHead(position);
        return;
    }
    // The overshoot is not carried over: with steps of 0.04 a point is added every third step,
    // 0.12 seconds apart. In between, only the trail's head follows the rocket.
    trailTimer = TRAIL_INTERVAL;
    smokeTrail->addPoint(position);
}

void CRocket::onHit(SegmentHit& hit) { explodeOnImpact(*this, hit); }

void CRocket::expire() { explodeInTheAir(*this); }

void explodeOnImpact(CProjectile& shot, SegmentHit& hit)
{
    // A shot that is already dead must not explode a second time.
    if (!shot.isAlive())
    {
        return;
    }
    if (hit.object != nullptr && gDamageManager != nullptr)
    {
        gDamageManager->applyDamage(hit.object, shot.getAttacker(), shot.damage, true, &hit.normal,
                                    true);
    }
    spawnExplosion(EXPLOSION_KIND, hit.point, shot.damage, shot.attackerEntity(), hit.object);
    shot.die();
}

void explodeInTheAir(CProjectile& shot)
{
    if (shot.isAlive())
    {
        spawnExplosion(EXPLOSION_KIND, shot.position, shot.damage, shot.attackerEntity(), nullptr);
        shot.die();
    }
}
