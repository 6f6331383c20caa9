/*
 * Gives a projectile a ricochet sound and draws it turned toward the camera. Both constructors
 * finish in arm, which sets the flight time and damage and creates the sound that the destructor
 * releases.
 */
#include "weapons/CTracerBullet.h"

#include "core/ArchiveStream.h"
#include "display/CCameraView.h"
#include "sound/CSoundInstance.h"
#include "sound/CSoundManager.h"

CTracerBullet::CTracerBullet(
    int32_t code, CHierarchyNode* launcher, float flight, float hitDamage, bool aimAssist)
    : CProjectile(launcher, GEOMETRY, aimAssist), saveCode(code)
{
    arm(flight, hitDamage);
}

CTracerBullet::CTracerBullet(int32_t code,
                             const CMatrix43& launch,
                             CHierarchyNode* launcher,
                             float flight,
                             float hitDamage,
                             bool aimAssist)
    : CProjectile(launcher, GEOMETRY, aimAssist, launch), saveCode(code)
{
    arm(flight, hitDamage);
}

CTracerBullet::~CTracerBullet()
{
    if (ricochetSound != nullptr)
    {
        CSoundManager::releaseSound(ricochetSound);
    }
}

void CTracerBullet::arm(float flight, float hitDamage)
{
    flightTime = flight;
    damage = hitDamage;
    if (gSoundManager != nullptr)
    {
        // The sound is created without an object to follow, so playRicochet has to place it before
        // each play.
        ricochetSound = CSoundManager::createSound("ricochet.wav", nullptr, 9, 8, 10, 0);
    }
}

void CTracerBullet::draw(const CMatrix43& placement, CView* view)
{
    const auto* camera = dynamic_cast<CCameraView*>(view);
    if (camera == nullptr)
    {
        CHierarchyNode::draw(placement, view);
        return;
    }
    const CVector3 p = placement.row(3);
    CMatrix43 facing;
    // Position and flight direction are kept; the vector to the camera sets only the roll about
    // the flight line, so the same side of the shape faces the viewer.
    facing.setFrame(p, placement.row(2), vectorSubtract(camera->cameraTransform.row(3), p));
    CHierarchyNode::draw(facing, view);
}

bool CTracerBullet::save(FILE* stream)
{
    // The code precedes the projectile's record, so a reader must take it off the stream first.
    return writeInt(stream, saveCode) && CProjectile::save(stream);
}

void CTracerBullet::playRicochet(const CVector3& point)
{
    if (ricochetSound != nullptr)
    {
        ricochetSound->setPosition(point);
        CSoundManager::playSound(ricochetSound, -1);
    }
}
