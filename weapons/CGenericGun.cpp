#include "weapons/CGenericGun.h"

#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "sound/CSoundManager.h"
#include "terrain/CTerrain.h"
#include "weapons/CCannonShell.h"
#include "weapons/CDroppedMine.h"
#include "weapons/CHeavyBullet.h"
#include "weapons/CIRMissile.h"
#include "weapons/CLightBullet.h"
#include "weapons/CMortarShell.h"
#include "weapons/CRadarMissile.h"
#include "weapons/CRocket.h"
#include "weapons/CWeaponBuilder.h"

#include <cstdio>
#include <strings.h>

namespace
{
struct GunKind
{
    const char* tag;
    int32_t weaponType;
    const char* fileName;
    int32_t groupId;
    const char* sound;
    int32_t soundPriority;
    int32_t nearDistance; // 0: the sound keeps its own distances
    int32_t farDistance;
};

// In table order: the first tag equal to the construction name without regard to case wins.
const GunKind gGunKinds[] = {
    {"Light_Machine_Gun", 1, "gmlight1.wdf", 0, "wmacfire.wav", 11, 0, 0},
    {"Turreted_Light_Machine_Gun", 1, "gmlightt.wdf", 0, "wmacfire.wav", 11, 0, 0},
    {"Heavy_Machine_Gun", 2, "gmheavy1.wdf", 0, "whacfire.wav", 11, 0, 0},
    {"Turreted_Heavy_Machine_Gun", 2, "gmheavyt.wdf", 0, "whacfire.wav", 11, 0, 0},
    {"Cannon", 3, "gccannon.wdf", 0, "wcanfire.wav", 12, 40, 150},
    {"Turreted_Cannon", 3, "gccannot.wdf", 0, "wcanfire.wav", 12, 40, 150},
    {"Rocket_Launcher", 4, "grlfirit.wdf", 1, "wrockfire.wav", 12, 40, 150},
    {"Turreted_Rocket_Launcher", 4, "grlfirtt.wdf", 1, "wrockfire.wav", 12, 40, 150},
    {"IR_Missile_Launcher", 5, "grlirmis.wdf", 2, "wmisfire.wav", 12, 40, 150},
    {"Turreted_IR_Missile_Launcher", 5, "grlirmit.wdf", 2, "wmisfire.wav", 12, 40, 150},
    {"Radar_Missile_Launcher", 6, "grradmis.wdf", 3, "wmisfire.wav", 12, 40, 150},
    {"Turreted_Radar_Missile_Launcher", 6, "grradmit.wdf", 3, "wmisfire.wav", 12, 40, 150},
    {"Chip_Launcher", 7, "gchipkpo.wdf", 4, "wkarfire.wav", 12, 40, 150},
    {"Havik_Launcher", 8, "ghakarpo.wdf", 4, "wkarfire.wav", 12, 40, 150},
    {"Magma_Launcher", 9, "gmakarpo.wdf", 4, "wkarfire.wav", 12, 40, 150},
    {"Mortar", 11, "gmortar.wdf", 6, "wmortarx.wav", 12, 40, 150},
    {"Mine_Dropper", 12, "gdmine.wdf", -1, "wminedrp.wav", 12, 5, 50},
    {"Smoke_Sprayer", 14, "gdsmoke.wdf", -1, "Wsmodrop.wav", 11, 5, 50},
    {"Flame_Thrower", 15, "gflthro.wdf", 5, "wflamthr.wav", 11, 0, 0},
    {"Turreted_Flame_Thrower", 15, "gflthrot.wdf", 5, "wflamthr.wav", 11, 0, 0},
};

using CGenericGunBuilder = CWeaponBuilderFor<CGenericGun>;

// The flame thrower registers its own two names; the turreted missile launchers have none.
CGenericGunBuilder gLightMachineGunBuilder("Light_Machine_Gun");
CGenericGunBuilder gTurretedLightMachineGunBuilder("Turreted_Light_Machine_Gun");
CGenericGunBuilder gHeavyMachineGunBuilder("Heavy_Machine_Gun");
CGenericGunBuilder gTurretedHeavyMachineGunBuilder("Turreted_Heavy_Machine_Gun");
CGenericGunBuilder gCannonBuilder("Cannon");
CGenericGunBuilder gTurretedCannonBuilder("Turreted_Cannon");
CGenericGunBuilder gRocketLauncherBuilder("Rocket_Launcher");
CGenericGunBuilder gTurretedRocketLauncherBuilder("Turreted_Rocket_Launcher");
CGenericGunBuilder gIRMissileLauncherBuilder("IR_Missile_Launcher");
CGenericGunBuilder gRadarMissileLauncherBuilder("Radar_Missile_Launcher");
CGenericGunBuilder gChipLauncherBuilder("Chip_Launcher");
CGenericGunBuilder gHavikLauncherBuilder("Havik_Launcher");
CGenericGunBuilder gMagmaLauncherBuilder("Magma_Launcher");
CGenericGunBuilder gMortarBuilder("Mortar");
CGenericGunBuilder gMineDropperBuilder("Mine_Dropper");
CGenericGunBuilder gSmokeSprayerBuilder("Smoke_Sprayer");
} // namespace

CGenericGun::CGenericGun(const char* tag, int32_t mount) : CWeapon(tag, mount)
{
    const char* name = tag != nullptr ? tag : "";
    for (const GunKind& kind : gGunKinds)
    {
        if (strcasecmp(kind.tag, name) == 0)
        {
            weaponType = kind.weaponType;
            groupId = kind.groupId;
            firingSound =
                CSoundManager::createSound(kind.sound, this, kind.soundPriority, 6, 8, mountKind);
            if (kind.nearDistance != 0)
            {
                CSoundManager::setSoundDistances(firingSound, kind.nearDistance, kind.farDistance);
            }
            std::snprintf(fileName, sizeof(fileName), "%s", kind.fileName);
            loadFile();
            return;
        }
    }
}

void CGenericGun::fire(float, float timeAgo)
{
    if (ammo == 0)
    {
        return;
    }
    setAmmo(ammo - 1);
    if (ammo < 0)
    {
        setAmmo(0);
        return;
    }
    const float hitDamage = static_cast<float>(damage);
    CProjectile* shot = nullptr;
    switch (weaponType)
    {
    case 1:
        shot = new CLightBullet(muzzleNode, bulletVelocity, flightTime, hitDamage, true);
        break;
    case 2:
        shot = new CHeavyBullet(muzzleNode, bulletVelocity, flightTime, hitDamage, true);
        break;
    case 3:
        shot = new CCannonShell(muzzleNode, bulletVelocity, flightTime, hitDamage, true);
        break;
    case 4:
        shot = new CRocket(muzzleNode, bulletVelocity, flightTime, hitDamage, true);
        break;
    case 5:
        shot = new CIRMissile(muzzleNode, MISSILE_GEOMETRY, bulletVelocity, flightTime, hitDamage);
        break;
    case 6:
        shot =
            new CRadarMissile(muzzleNode, MISSILE_GEOMETRY, bulletVelocity, flightTime, hitDamage);
        break;
    case 11:
        shot = new CMortarShell(muzzleNode, bulletVelocity, flightTime, hitDamage);
        break;
    case 12:
        placeInWorld(new CDroppedMine(muzzleNode, flightTime, hitDamage)); // no catching up
        return;
    case 14:
        spawnMuzzleEffect(MUZZLE_SMOKE);
        return;
    default:
        return;
    }
    spawnMuzzleEffect(MUZZLE_FLASH);
    launch(shot, timeAgo);
}

void CGenericGun::spawnMuzzleEffect(int32_t kind)
{
    if (muzzleNode == nullptr || gEffectManager == nullptr)
    {
        return;
    }
    const CVector3 point = muzzleNode->getWorldTransform(nullptr).row(3);
    gEffectManager->spawn(kind, &point, nullptr, nullptr, 0.0f);
}

void CGenericGun::placeInWorld(CHierarchyNode* object)
{
    const CRef<CHierarchyNode> local = CRef<CHierarchyNode>::adopt(object);
    if (gUpdateList == nullptr)
    {
        return; // no world: the object goes with the local reference
    }
    object->addRef();
    gUpdateList->append(object); // the update list holds that reference
    if (gTerrain != nullptr)
    {
        gTerrain->insertObject(object, true);
    }
}

void CGenericGun::launch(CProjectile* shot, float timeAgo)
{
    const CRef<CProjectile> local(shot); // kept across the catch-up
    placeInWorld(shot);
    if (gUpdateList != nullptr && timeAgo > 0.0f)
    {
        shot->advance(CATCH_UP_STEP, timeAgo, CATCH_UP_STEPS);
    }
}

void CGenericGun::fireSingle(float dt) { fire(dt, 0.0f); }
