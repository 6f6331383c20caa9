#include "weapons/CLightBullet.h"

#include "core/ArchiveStream.h"
#include "sound/CSoundManager.h"
#include "terrain/SegmentHit.h"
#include "weapons/CBullet.h"

CLightBullet::CLightBullet(
    CHierarchyNode* launcher, float speed, float flight, float hitDamage, bool aimAssist)
    : CProjectile(launcher, CBullet::GEOMETRY, aimAssist)
{
    launchWithJitter(*this, speed);
    flightTime = flight;
    damage = hitDamage;
    ricochetSound = makeRicochetSound();
}

CLightBullet::~CLightBullet()
{
    if (ricochetSound != nullptr)
    {
        CSoundManager::releaseSound(ricochetSound);
    }
}

void CLightBullet::draw(const CMatrix43& placement, CView* view)
{
    drawBulletTracer(*this, placement, view);
}

bool CLightBullet::save(FILE* stream)
{
    return writeInt(stream, SAVE_LIGHT_BULLET) && CProjectile::save(stream);
}

void CLightBullet::onHit(SegmentHit& hit)
{
    spawnGroundSparks(hit);
    applyBulletHit(*this, hit, true);
    if (ricochet(hit, CBullet::GLANCE_COS))
    {
        playRicochet(ricochetSound, hit.point); // damaged and glanced off
        return;
    }
    expire();
}
