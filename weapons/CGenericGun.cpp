#include "weapons/CGenericGun.h"

#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "terrain/CTerrain.h"
#include "weapons/CCannonShell.h"
#include "weapons/CHeavyBullet.h"
#include "weapons/CLightBullet.h"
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
};

// In table order: the first tag equal to the construction name without regard to case wins.
const GunKind gGunKinds[] = {
    {"Light_Machine_Gun", 1, "gmlight1.wdf", 0},
    {"Turreted_Light_Machine_Gun", 1, "gmlightt.wdf", 0},
    {"Heavy_Machine_Gun", 2, "gmheavy1.wdf", 0},
    {"Turreted_Heavy_Machine_Gun", 2, "gmheavyt.wdf", 0},
    {"Cannon", 3, "gccannon.wdf", 0},
    {"Turreted_Cannon", 3, "gccannot.wdf", 0},
    {"Rocket_Launcher", 4, "grlfirit.wdf", 1},
    {"Turreted_Rocket_Launcher", 4, "grlfirtt.wdf", 1},
    {"IR_Missile_Launcher", 5, "grlirmis.wdf", 2},
    {"Turreted_IR_Missile_Launcher", 5, "grlirmit.wdf", 2},
    {"Radar_Missile_Launcher", 6, "grradmis.wdf", 3},
    {"Turreted_Radar_Missile_Launcher", 6, "grradmit.wdf", 3},
    {"Chip_Launcher", 7, "gchipkpo.wdf", 4},
    {"Havik_Launcher", 8, "ghakarpo.wdf", 4},
    {"Magma_Launcher", 9, "gmakarpo.wdf", 4},
    {"Mortar", 11, "gmortar.wdf", 6},
    {"Mine_Dropper", 12, "gdmine.wdf", -1},
    {"Smoke_Sprayer", 14, "gdsmoke.wdf", -1},
    {"Flame_Thrower", 15, "gflthro.wdf", 5},
    {"Turreted_Flame_Thrower", 15, "gflthrot.wdf", 5},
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

void CGenericGun::launch(CProjectile* shot, float timeAgo)
{
    const CRef<CProjectile> local = CRef<CProjectile>::adopt(shot);
    if (gUpdateList == nullptr)
    {
        return; // no world to fly in: the shot goes with the local reference
    }
    shot->addRef();
    gUpdateList->append(shot); // the update list holds that reference
    if (gTerrain != nullptr)
    {
        gTerrain->insertObject(shot, true);
    }
    if (timeAgo > 0.0f)
    {
        shot->advance(CATCH_UP_STEP, timeAgo, CATCH_UP_STEPS);
    }
}

void CGenericGun::fireSingle(float dt) { fire(dt, 0.0f); }
