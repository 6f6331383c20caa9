/*
 * Implements the guns that differ only in their data and in the shot they launch. The constructor
 * looks the gun's name up in a table, which fixes its weapon type, sound, file and flash. The
 * weapon type then steers everything in fire: which object makeShot builds, which effect appears
 * at the muzzle, and whether the object is launched as a projectile or just placed. A new shot
 * passes from makeShot to placeInWorld, which takes over its reference and shares it with the
 * update list.
 */
#include "weapons/CGenericGun.h"

#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "effects/CEffectManager.h"
#include "effects/CMuzzleFlash.h"
#include "effects/EffectGlobals.h"
#include "sound/CSoundManager.h"
#include "terrain/CTerrain.h"
#include "weapons/CCannonShell.h"
#include "weapons/CChipGasShell.h"
#include "weapons/CDroppedMine.h"
#include "weapons/CFlameParticle.h"
#include "weapons/CHavikShell.h"
#include "weapons/CHeavyBullet.h"
#include "weapons/CIRMissile.h"
#include "weapons/CLightBullet.h"
#include "weapons/CMagmaShell.h"
#include "weapons/CMortarShell.h"
#include "weapons/CRadarMissile.h"
#include "weapons/CRocket.h"
#include "weapons/CWeaponBuilder.h"

#include <strings.h>

namespace
{
// One row for each gun name. A gun and its turreted form share the weapon type, and so the shot,
// but read different weapon files.
struct GunKind
{
    const char* tag;
    // Selects the case in makeShot and the muzzle effect in fire; a new number needs both looked
    // at.
    int32_t weaponType;
    const char* fileName;
    int32_t groupId;
    const char* sound;
    int32_t soundPriority;
    int32_t nearDistance; // 0: the sound keeps its own distances
    int32_t farDistance;
    const char* flash; // the muzzle-flash mesh, or null
};

// In table order: the first tag equal to the construction name without regard to case wins.
const GunKind gGunKinds[] = {
    {"Light_Machine_Gun", 1, "gmlight1.wdf", 0, "wmacfire.wav", 11, 0, 0, "mfmachgn.six"},
    {"Turreted_Light_Machine_Gun", 1, "gmlightt.wdf", 0, "wmacfire.wav", 11, 0, 0, "mfmachgn.six"},
    {"Heavy_Machine_Gun", 2, "gmheavy1.wdf", 0, "whacfire.wav", 11, 0, 0, "mfmachgn.six"},
    {"Turreted_Heavy_Machine_Gun", 2, "gmheavyt.wdf", 0, "whacfire.wav", 11, 0, 0, "mfmachgn.six"},
    {"Cannon", 3, "gccannon.wdf", 0, "wcanfire.wav", 12, 40, 150, nullptr},
    {"Turreted_Cannon", 3, "gccannot.wdf", 0, "wcanfire.wav", 12, 40, 150, nullptr},
    {"Rocket_Launcher", 4, "grlfirit.wdf", 1, "wrockfire.wav", 12, 40, 150, "mfrocket.six"},
    {"Turreted_Rocket_Launcher", 4, "grlfirtt.wdf", 1, "wrockfire.wav", 12, 40, 150, nullptr},
    {"IR_Missile_Launcher", 5, "grlirmis.wdf", 2, "wmisfire.wav", 12, 40, 150, nullptr},
    {"Turreted_IR_Missile_Launcher", 5, "grlirmit.wdf", 2, "wmisfire.wav", 12, 40, 150, nullptr},
    {"Radar_Missile_Launcher", 6, "grradmis.wdf", 3, "wmisfire.wav", 12, 40, 150, nullptr},
    {"Turreted_Radar_Missile_Launcher", 6, "grradmit.wdf", 3, "wmisfire.wav", 12, 40, 150, nullptr},
    {"Chip_Launcher", 7, "gchipkpo.wdf", 4, "wkarfire.wav", 12, 40, 150, nullptr},
    {"Havik_Launcher", 8, "ghakarpo.wdf", 4, "wkarfire.wav", 12, 40, 150, nullptr},
    {"Magma_Launcher", 9, "gmakarpo.wdf", 4, "wkarfire.wav", 12, 40, 150, nullptr},
    {"Mortar", 11, "gmortar.wdf", 6, "wmortarx.wav", 12, 40, 150, nullptr},
    {"Mine_Dropper", 12, "gdmine.wdf", -1, "wminedrp.wav", 12, 5, 50, nullptr},
    {"Smoke_Sprayer", 14, "gdsmoke.wdf", -1, "Wsmodrop.wav", 11, 5, 50, nullptr},
    {"Flame_Thrower", 15, "gflthro.wdf", 5, "wflamthr.wav", 11, 0, 0, nullptr},
    {"Turreted_Flame_Thrower", 15, "gflthrot.wdf", 5, "wflamthr.wav", 11, 0, 0, nullptr},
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
    // A null name is treated as empty and matches no row. A gun without a row keeps the base
    // class's settings and gets no sound, weapon file or prototype from here.
    const char* name = tag != nullptr ? tag : "";
    for (const GunKind& kind : gGunKinds)
    {
        if (strcasecmp(kind.tag, name) == 0)
        {
            weaponType = kind.weaponType;
            groupId = kind.groupId;
            firingSound =
                CSoundManager::createSound(kind.sound, this, kind.soundPriority, 6, 8, mountKind);
            // The machine guns and flame throwers have 0 here; a cannon is set to 40 and 150, a
            // mine dropper to 5 and 50.
            if (kind.nearDistance != 0)
            {
                CSoundManager::setSoundDistances(firingSound, kind.nearDistance, kind.farDistance);
            }
            // The order matters: makeShot reads the weapon type set above, and loadFile needs the
            // file name. For the smoke sprayer makeShot returns null, so its prototype stays
            // empty.
            copyText(fileName, kind.fileName);
            // Made with the defaults, before the file is read: it only loads the shot's shape.
            prototype = CRef<CHierarchyNode>::adopt(makeShot(nullptr));
            loadFile();
            // A flash needs the muzzle to hang from.
            if (kind.flash != nullptr && muzzleNode != nullptr)
            {
                muzzleFlash = CRef<CMuzzleFlash>::adopt(new CMuzzleFlash(kind.flash, muzzleNode));
            }
            if (firstChild != nullptr)
            {
                firstChild->setAnimSequence(0, 1, true);
            }
            return;
        }
    }
}

CGenericGun::~CGenericGun() = default;

void CGenericGun::fire(float, float timeAgo)
{
    if (ammo == 0)
    {
        return;
    }
    // The round is spent before anything is made, so a weapon type that launches nothing uses up
    // ammunition as well.
    setAmmo(ammo - 1);
    // Reached when the count was already negative: it is put back to zero and nothing is fired.
    // The last round goes from 1 to 0 and still leaves the gun.
    if (ammo < 0)
    {
        setAmmo(0);
        return;
    }
    // Smoke is purely an effect at the muzzle: no object enters the world, and the firing
    // animation below is not restarted.
    if (weaponType == 14)
    {
        spawnMuzzleEffect(MUZZLE_SMOKE);
        return;
    }
    CHierarchyNode* shot = makeShot(muzzleNode);
    if (shot == nullptr)
    {
        return;
    }
    // A mine leaves without any muzzle effect. Types 7 to 9, the gas, Havik and magma shells, give
    // a puff and the remaining ones a flash.
    if (weaponType != 12)
    {
        spawnMuzzleEffect(weaponType >= 7 && weaponType <= 9 ? MUZZLE_PUFF : MUZZLE_FLASH);
    }
    // The tag decides, and makes the cast valid. CDroppedMine answers to its own tag and those of
    // the node and object header, not to the projectile's, so it takes the other branch.
    if (shot->isKindOf(CProjectile::TAG))
    {
        launch(static_cast<CProjectile*>(shot), timeAgo);
    }
    else
    {
        placeInWorld(shot); // a mine is not advanced
    }
    if (firstChild != nullptr)
    {
        firstChild->setAnimSequence(0, 0, true); // the firing animation starts again
    }
    if (muzzleFlash)
    {
        muzzleFlash->show(true);
    }
}

// Builds the shot for the weapon type with the gun's present speed, flight time and damage. The
// caller receives the only reference held on its behalf and must adopt it or pass it on. A null
// launcher is used for the prototype, and null comes back for types without a shot.
CHierarchyNode* CGenericGun::makeShot(CHierarchyNode* launcher) const
{
    const float hitDamage = static_cast<float>(damage);
    switch (weaponType)
    {
    case 1:
        return new CLightBullet(launcher, bulletVelocity, flightTime, hitDamage, true);
    case 2:
        return new CHeavyBullet(launcher, bulletVelocity, flightTime, hitDamage, true);
    case 3:
        return new CCannonShell(launcher, bulletVelocity, flightTime, hitDamage, true);
    case 4:
        return new CRocket(launcher, bulletVelocity, flightTime, hitDamage, true);
    case 5:
        // Missiles are the only shots handed the name of their mesh, and they take no aim-assist
        // flag.
        return new CIRMissile(launcher, MISSILE_GEOMETRY, bulletVelocity, flightTime, hitDamage);
    case 6:
        return new CRadarMissile(launcher, MISSILE_GEOMETRY, bulletVelocity, flightTime, hitDamage);
    case 7:
        return new CChipGasShell(launcher, bulletVelocity, flightTime, hitDamage, true);
    case 8:
        return new CHavikShell(launcher, bulletVelocity, flightTime, hitDamage, true);
    case 9:
        return new CMagmaShell(launcher, bulletVelocity, flightTime, hitDamage, true);
    case 11:
        return new CMortarShell(launcher, bulletVelocity, flightTime, hitDamage);
    case 12:
        return new CDroppedMine(launcher, flightTime, hitDamage);
    case 15:
        return new CFlameParticle(launcher, bulletVelocity, flightTime, hitDamage, true);
    default:
        return nullptr; // every other weapon type launches nothing
    }
}

void CGenericGun::spawnMuzzleEffect(int32_t kind)
{
    if (muzzleNode == nullptr || gEffectManager == nullptr)
    {
        return;
    }
    // The effect is given a point and no object to follow, so it starts where the muzzle is at
    // this moment.
    const CVector3 point = muzzleNode->getWorldTransform(nullptr).row(3);
    gEffectManager->spawn(kind, &point, nullptr, nullptr, 0.0f);
}

void CGenericGun::placeInWorld(CHierarchyNode* object)
{
    // Takes over the caller's reference, which ends with this function. A caller that needs the
    // object afterwards must hold another one.
    const CRef<CHierarchyNode> local = CRef<CHierarchyNode>::adopt(object);
    if (gUpdateList == nullptr)
    {
        return; // no world: the object goes with the local reference
    }
    // Added before the append, so the object outlives the local reference through the list's own.
    object->addRef();
    gUpdateList->append(object); // the update list holds that reference
    if (gTerrain != nullptr)
    {
        gTerrain->insertObject(object, true);
    }
}

void CGenericGun::launch(CProjectile* shot, float timeAgo)
{
    // Built from the plain pointer, this adds a reference, whereas placeInWorld adopts the one
    // makeShot returned. Without it the shot could be deleted there when no update list exists, or
    // during the catch-up if it hits something and leaves the list.
    const CRef<CProjectile> local(shot); // kept across the catch-up
    placeInWorld(shot);
    // A shot that was due timeAgo seconds earlier is moved on by that time, so that it does not
    // trail behind the moment it was fired. Outside a world, or for a shot due now, there is
    // nothing to catch up.
    if (gUpdateList != nullptr && timeAgo > 0.0f)
    {
        shot->advance(CATCH_UP_STEP, timeAgo, CATCH_UP_STEPS);
    }
}

// A time of zero means the shot starts at the muzzle with no catch-up.
void CGenericGun::fireSingle(float dt) { fire(dt, 0.0f); }
