/*
 * Flies a shell that carries its own smoke emitter and ends in a single blast. Each update brings
 * the emitter to the shell, and the emitter is given cannonSmokePuff to make its puffs. A hit runs
 * through effect, sound, damage and push before the shell expires. Both effect spawns are left out
 * when gEffectManager is null.
 */
#include "weapons/CCannonShell.h"

#include "core/ArchiveStream.h"
#include "effects/CEffectManager.h"
#include "effects/CEmitter.h"
#include "effects/EffectGlobals.h"
#include "physics/Explosion.h"
#include "terrain/SegmentHit.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CBullet.h"

#include <algorithm>

namespace
{
constexpr int32_t EFFECT_SMOKE_PUFF = 7;
constexpr int32_t EFFECT_SHELL_BLAST = 25;
constexpr float MAX_PUSH = 15000.0f; // the largest push a shell gives a vehicle
} // namespace

CCannonShell::CCannonShell(
    CHierarchyNode* launcher, float speed, float flight, float hitDamage, bool aimAssist)
    : CProjectile(launcher, GEOMETRY, aimAssist)
{
    launchWithJitter(*this, speed);
    flightTime = flight;
    damage = hitDamage;
    smoke = CRef<CEmitter>::adopt(new CEmitter(true, SMOKE_SPACING, 0.5f, this, cannonSmokePuff));
}

CCannonShell::~CCannonShell() = default;

void CCannonShell::update(float dt)
{
    // The emitter takes the transform before CProjectile::update runs, so the smoke follows from
    // where the shell stood when the step began.
    smoke->transform = transform;
    smoke->update(dt);
    CProjectile::update(dt);
}

bool CCannonShell::save(FILE* stream)
{
    // The code goes out first, and a failed write stops the rest.
    return writeInt(stream, SAVE_CANNON_SHELL) && CProjectile::save(stream);
}

void CCannonShell::onHit(SegmentHit& hit)
{
    if (gEffectManager != nullptr)
    {
        gEffectManager->spawn(EFFECT_SHELL_BLAST, &hit.point, nullptr, nullptr, 0.0f);
    }
    playExplosionSound(hit.point);
    applyBulletHit(*this, hit, false);
    // A vehicle hit is pushed along the shell's flight, by its damage up to 15000.
    if (hit.object != nullptr && hit.object->isKindOf(CCombatVehicle::TAG))
    {
        static_cast<CCombatVehicle*>(hit.object)
            ->applyBlast(vectorScale(std::min(damage, MAX_PUSH), transform.row(2)));
    }
    expire();
}

void cannonSmokePuff(const CVector3& point, const CVector3&, CObjectHeader*)
{
    if (gEffectManager != nullptr)
    {
        gEffectManager->spawn(EFFECT_SMOKE_PUFF, &point, nullptr, nullptr, 0.0f);
    }
}
