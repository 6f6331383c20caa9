/*
 * Launches with jitter and, on a hit, applies sparks and damage before the ricochet test, so a
 * bullet that glances off has already done its damage.
 */
#include "weapons/CLightBullet.h"

#include "terrain/SegmentHit.h"
#include "weapons/CBullet.h"

CLightBullet::CLightBullet(
    CHierarchyNode* launcher, float speed, float flight, float hitDamage, bool aimAssist)
    : CTracerBullet(SAVE_LIGHT_BULLET, launcher, flight, hitDamage, aimAssist)
{
    launchWithJitter(*this, speed);
}

void CLightBullet::onHit(SegmentHit& hit)
{
    spawnGroundSparks(hit);
    applyBulletHit(*this, hit, true);
    if (ricochet(hit, GLANCE_COS))
    {
        playRicochet(hit.point); // damaged and glanced off
        return;
    }
    expire();
}
