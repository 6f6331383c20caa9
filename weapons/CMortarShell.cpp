/*
 * Flies a lobbed shell that lays smoke behind itself and explodes once, on a hit or when its time
 * runs out. The trail point follows the shell from step to step and is the only state added to the
 * base projectile.
 */
#include "weapons/CMortarShell.h"

#include "core/ArchiveStream.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "physics/CDamageManager.h"
#include "physics/Explosion.h"
#include "terrain/SegmentHit.h"

namespace
{
constexpr int EXPLOSION_KIND = 4;
constexpr int32_t EFFECT_SMOKE_PUFF = 7;
constexpr float GRAVITY = 19.6f;
} // namespace

CMortarShell::CMortarShell(CHierarchyNode* launcher, float speed, float flight, float hitDamage)
    : CProjectile(launcher, GEOMETRY, false)
{
    CVector3 lob;
    // The lob is forward in the shell's own frame and adds to the velocity the base constructor
    // left; a speed of 100 adds 25.
    transform.rotateVector(lob, {0.0f, 0.0f, 0.25f * speed});
    velocity.addAssign(lob);
    acceleration = {0.0f, -GRAVITY, 0.0f};
    flightTime = flight;
    damage = hitDamage;
    trailPoint = position;
}

bool CMortarShell::save(FILE* stream)
{
    return writeInt(stream, SAVE_CODE) && CProjectile::save(stream);
}

bool CMortarShell::load(FILE* stream)
{
    if (!CProjectile::load(stream))
    {
        return false;
    }
    // The trail point is not saved, so the trail resumes at the loaded position.
    trailPoint = position;
    return true;
}

void CMortarShell::afterStep(float)
{
    const CVector3 d = vectorSubtract(position, trailPoint);
    const float length = d.length();
    if (!(length > 0.001f))
    {
        return;
    }
    const CVector3 unit = vectorScale(1.0f / length, d);
    // For a length of 2.5 the loop runs at s = 0, 1 and 2 and lays three puffs; the next step
    // measures from the last one.
    for (float s = 0.0f; s <= length; s += 1.0f)
    {
        trailPoint.addAssign(unit);
        if (gEffectManager != nullptr)
        {
            gEffectManager->spawn(EFFECT_SMOKE_PUFF, &trailPoint, nullptr, nullptr, 0.0f);
        }
    }
}

void CMortarShell::onHit(SegmentHit& hit)
{
    if (hit.object != nullptr && gDamageManager != nullptr)
    {
        gDamageManager->applyDamage(hit.object, attacker.get(), damage, true, &hit.normal, true);
    }
    // Centred where the step got to; the object hit directly is spared the area damage.
    spawnExplosion(EXPLOSION_KIND, position, damage, attackerEntity(), hit.object);
    transform.setRow(3, hit.point);
    die();
}

void CMortarShell::expire()
{
    // A shell that has already died must not explode a second time.
    if (isAlive())
    {
        spawnExplosion(EXPLOSION_KIND, position, damage, attackerEntity(), nullptr);
        die();
    }
}
