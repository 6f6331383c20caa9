/*
 * Counts and performs a vehicle's countermeasures. The constructor reads one unit's values from
 * the kind's weapon file and multiplies them by the units fitted. activate enforces the waiting
 * time, takes a charge and hands over to act, which chooses the effect by kind. Effects are first
 * advanced by the age of a replayed use and then given to the world, which keeps them alive after
 * the local reference goes. Loadout words are turned into the same kind numbers by two keyword
 * tables.
 */
#include "weapons/CSpecial.h"

#include "core/ArchiveStream.h"
#include "core/CEntity.h"
#include "core/CGameClock.h"
#include "core/CList.h"
#include "core/CheckedScan.h"
#include "core/KeywordTable.h"
#include "core/WorldGlobals.h"
#include "effects/CEffectManager.h"
#include "effects/CFireXEffect.h"
#include "effects/EffectGlobals.h"
#include "physics/Explosion.h"
#include "sound/CSoundManager.h"
#include "terrain/CTerrain.h"
#include "vehicles/CCar.h"
#include "vehicles/CWheel.h"
#include "weapons/CChaffCloud.h"
#include "weapons/CWeaponFileCache.h"
#include "weapons/CWeaponSystem.h"
#include "weapons/WeaponFileKeywords.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
constexpr int32_t EFFECT_FLARE = 28;
constexpr float NITRO_TIME = 5.0f; // seconds of boost
constexpr float NITRO_FACTOR = 5.0f;
constexpr float JUMP_LIFT = 14.0f; // units per second up the car's up axis
constexpr float JUMP_PUSH = 0.25f; // along its direction of travel

// The codes are the kind numbers that fileNameOf and act use, so these must change together. The
// closing null entry carries NO_KIND, the code readSpecialKeyword takes as no match.
const KeywordEntry gFirstLoadoutKeywords[] = {
    {"SuCCLeR_Special_1", 0}, {"Chaff_Special_1", 1}, {"Flare_Special_1", 2},
    {"Fire-X_Special_1", 3},  {"NO2_Special_1", 4},   {nullptr, CSpecial::NO_KIND},
};
const KeywordEntry gSecondLoadoutKeywords[] = {
    {"SuCCLeR_Special_2", 0}, {"Chaff_Special_2", 1}, {"Flare_Special_2", 2},
    {"Fire-X_Special_2", 3},  {"NO2_Special_2", 4},   {nullptr, CSpecial::NO_KIND},
};
const KeywordTable gFirstLoadoutTable(gFirstLoadoutKeywords);
const KeywordTable gSecondLoadoutTable(gSecondLoadoutKeywords);

// file -> ("Weapon_Name" word "{" value* "}")*: the cockpit name, the charges and the firing sound,
// each kept only when it reads; every other keyword, inside a block or not, is passed over.
WeaponFileValues readSpecialValues(CRecordCursor cursor)
{
    WeaponFileValues values;
    for (int32_t code = gWeaponFileTable.nextKeyword(cursor); code != WDF_END;
         code = gWeaponFileTable.nextKeyword(cursor))
    {
        if (code != WDF_WEAPON_NAME)
        {
            continue;
        }
        char text[256] = {};
        recScanf(cursor, "%255s", text);      // the name is not used
        gWeaponFileTable.nextKeyword(cursor); // the opening brace, taken unchecked
        // The loop also stops at the end of the file, so a block without its closing brace still
        // ends and keeps the values read so far.
        for (int32_t inner = gWeaponFileTable.nextKeyword(cursor);
             inner != WDF_END && inner != WDF_CLOSE; inner = gWeaponFileTable.nextKeyword(cursor))
        {
            WeaponFileValue value;
            value.code = inner;
            bool kept = false;
            if (inner == WDF_WEAPON_COCKPIT_NAME)
            {
                // The limit is the size of cockpitName, the field this text is later copied to,
                // and not the size of the larger local buffer.
                kept = readCockpitName(cursor, text, sizeof(CSpecial::cockpitName));
                value.text = text;
            }
            else if (inner == WDF_MAX_AMMO)
            {
                kept = recScanfChecked(cursor, "Max_Ammo", "%i", &value.integer) == 1;
            }
            else if (inner == WDF_FIRING_SOUND)
            {
                kept = recScanf(cursor, "%255s", text) == 1;
                value.text = text;
            }
            // A value that fails to read is left out, so loadFile leaves the matching field as it
            // was.
            if (kept)
            {
                values.push_back(std::move(value));
            }
        }
    }
    return values;
}

CWeaponFileCache gSpecialFiles(readSpecialValues);
} // namespace

int32_t readSpecialKeyword(const char* text)
{
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    for (const KeywordTable* table : {&gFirstLoadoutTable, &gSecondLoadoutTable})
    {
        // Each table gets a fresh cursor, so the second search starts again at the beginning of
        // the text. "NO2_Special_2" finds nothing in the first table and yields 4 from the second.
        CRecordCursor cursor(reinterpret_cast<const uint8_t*>(text), length);
        const int32_t code = table->nextKeyword(cursor);
        if (code != CSpecial::NO_KIND)
        {
            return code;
        }
    }
    return CSpecial::NO_KIND;
}

const char* CSpecial::fileNameOf(int32_t specialKind)
{
    static const char* const names[KIND_COUNT] = {"gspsccl1.wdf", "gspchaf1.wdf", "gspflar1.wdf",
                                                  "gspfire2.wdf", "gspno2_2.wdf"};
    // The range test keeps NO_KIND, which is 5, from indexing past the five names.
    return specialKind >= 0 && specialKind < KIND_COUNT ? names[specialKind] : "";
}

CSpecial::CSpecial(CObjectHeader* vehicle, int32_t specialKind, int32_t units)
    : owner(vehicle), kind(specialKind)
{
    // owner must be set by now, because loadFile passes it to the firing sound.
    loadFile(fileNameOf(kind));
    // loadFile leaves the charges of a single unit in maxCharges, so this copy has to precede the
    // multiplication. A file value of 3 with 2 units gives chargesPerUnit 3 and 6 of 6 charges; 0
    // units give 0 of 0.
    chargesPerUnit = maxCharges;
    maxCharges *= units;
    charges *= units;
    if (kind == 1)
    {
        spareEffect =
            CRef<CHierarchyNode>::adopt(new CChaffCloud(nullptr, CChaffCloud::GEOMETRY, nullptr));
    }
    else if (kind == 3)
    {
        spareEffect = CRef<CHierarchyNode>::adopt(new CFireXEffect(nullptr));
    }
}

bool CSpecial::loadFile(const char* fileName)
{
    const CRecord record = openWeaponFile(fileName);
    if (!record)
    {
        return false;
    }
    // Values are applied in file order, so a repeated keyword overrides the earlier one.
    for (const WeaponFileValue& value : gSpecialFiles.valuesOf(record))
    {
        if (value.code == WDF_WEAPON_COCKPIT_NAME)
        {
            copyText(cockpitName, value.text.c_str());
        }
        else if (value.code == WDF_MAX_AMMO)
        {
            charges = value.integer;
            maxCharges = charges;
        }
        else if (value.code == WDF_FIRING_SOUND)
        {
            // A second sound entry would otherwise leave the first sound without an owner to
            // release it.
            if (firingSound != nullptr)
            {
                CSoundManager::releaseSound(firingSound);
            }
            firingSound = CSoundManager::createSound(value.text.c_str(), owner, 10, 4, 8, 0);
        }
    }
    return true;
}

CSpecial::~CSpecial()
{
    if (firingSound != nullptr)
    {
        CSoundManager::releaseSound(firingSound);
    }
}

bool CSpecial::activate(float timeAgo)
{
    const double now = gGameClock.elapsedTime();
    // The initial lastUseTime of -1 means that the first use is accepted once the clock reads 1.5
    // s.
    if (now - lastUseTime < LOCK_TIME)
    {
        return false;
    }
    // The time is noted before the charges are checked, so an attempt on an empty special starts
    // the wait as well. An attempt refused by the wait does not renew it: after one at 10.0 s, a
    // try at 12.4 s fails and one at 12.5 s passes.
    lastUseTime = now;
    charges -= 1;
    // An empty special reaches -1 here and is put back to 0, so the count never stays negative.
    if (charges < 0)
    {
        charges = 0;
        if (auto* vehicle = dynamic_cast<CCombatVehicle*>(owner); vehicle && vehicle->weaponSystem)
        {
            vehicle->weaponSystem->playNoAmmoClick();
        }
        return false;
    }
    act(timeAgo);
    // The sound plays only for the object being viewed; other vehicles' uses act without it.
    if (firingSound != nullptr && owner != nullptr && owner == gViewedObject)
    {
        CSoundManager::playSound(firingSound, -1);
    }
    return true;
}

void CSpecial::act(float timeAgo)
{
    // vehicle stays null for an owner that is no entity, so each case below tests either it or the
    // owner before use.
    CEntity* vehicle =
        owner != nullptr && owner->isKindOf(CEntity::TAG) ? static_cast<CEntity*>(owner) : nullptr;
    switch (kind)
    {
    case 0:
        jump(timeAgo);
        break;
    case 2:
        if (gEffectManager != nullptr && owner != nullptr)
        {
            CVector3 velocity;
            // Only a car passes its velocity on to the flare.
            if (owner->isKindOf(CCar::TAG))
            {
                vehicle->getVelocity(velocity);
            }
            const CVector3 at =
                static_cast<CHierarchyNode*>(owner)->getWorldTransform(nullptr).row(3);
            gEffectManager->spawn(EFFECT_FLARE, &at, &velocity, nullptr, timeAgo);
        }
        break;
    case 3:
        if (vehicle != nullptr)
        {
            CRef<CFireXEffect> foam = CRef<CFireXEffect>::adopt(new CFireXEffect(vehicle));
            // The foam is advanced before it joins the list. The list gets a reference of its own,
            // since the local one ends with this block; without a list the foam is freed there.
            foam->update(timeAgo);
            if (gUpdateList != nullptr)
            {
                foam->addRef();
                gUpdateList->append(foam.get());
            }
        }
        break;
    case 4:
        // The age of a replayed use shortens the boost: one that is 0.5 s old adds 4.5 s.
        if (owner != nullptr && owner->isKindOf(CCar::TAG))
        {
            // A second charge adds its seconds to a boost still running.
            static_cast<CCar*>(owner)->engine.addBoost(NITRO_TIME - timeAgo, NITRO_FACTOR);
        }
        break;
    case 1:
        if (owner != nullptr && owner->isKindOf(CHierarchyNode::TAG))
        {
            const CMatrix43& launch = static_cast<CHierarchyNode*>(owner)->transform;
            CChaffCloud* cloud = new CChaffCloud(vehicle, CChaffCloud::GEOMETRY, &launch);
            // This must come before placeInWorld, which takes over the creating reference and may
            // free the cloud when there is no world.
            cloud->update(timeAgo);
            placeInWorld(cloud);
        }
        break;
    default:
        break;
    }
}

void CSpecial::placeInWorld(CHierarchyNode* effect)
{
    const CRef<CHierarchyNode> local = CRef<CHierarchyNode>::adopt(effect);
    if (gUpdateList == nullptr)
    {
        return; // no world: the effect goes with the local reference
    }
    // This reference belongs to the update list and outlives the local one, which is dropped on
    // return.
    effect->addRef();
    gUpdateList->append(effect);
    if (gTerrain != nullptr)
    {
        gTerrain->insertObject(effect, true);
    }
}

// The SuCCLeR's jump jets: a small fire at each wheel, and on the driving machine a kick up the
// car's up axis and a push along its direction of travel.
void CSpecial::jump(float timeAgo)
{
    if (owner == nullptr || !owner->isKindOf(CCar::TAG))
    {
        return;
    }
    CCar& car = *static_cast<CCar*>(owner);
    for (int wheel : {2, 3, 0, 1}) // left back, right back, left front, right front
    {
        if (car.wheels[wheel] != nullptr)
        {
            CFire* fire = new CFire(car.wheels[wheel], CFire::TRAIL);
            fire->update(timeAgo);
            fire->release(); // the fire keeps itself in the world
        }
    }
    // A car driven elsewhere shows the wheel fires, but its velocity is left alone.
    if (car.remoteWord != 0)
    {
        return;
    }
    CVector3 velocity;
    car.getVelocity(velocity);
    const CVector3 forward = car.transform.row(2);
    velocity.addAssign(vectorScale(JUMP_LIFT, car.transform.row(1)));
    // The push is a fixed 0.25 units per second and not a share of the speed. On level ground a
    // car going forward at 20 leaves at 20.25 and one reversing at 20 leaves at 20.25 backwards,
    // both with 14 added upwards.
    velocity.addAssign(
        vectorScale(velocity.dot(forward) >= 0.0f ? JUMP_PUSH : -JUMP_PUSH, forward));
    // Without this a parked car would still be marked as resting when it receives its new
    // velocity.
    car.stateFlags &= ~CCar::AT_REST;
    car.setVelocity(velocity);
}

void CSpecial::setCharges(int32_t count)
{
    // With maxCharges 6, a count of 9 becomes 6 and a count of -1 becomes 0; a special that is not
    // fitted stays at 0.
    charges = count < 0 ? 0 : (count > maxCharges ? maxCharges : count);
}

bool CSpecial::transfer(FILE* stream, bool saving, bool text)
{
    // Saving and loading share this one sequence, so the order of the fields agrees in both
    // directions. If the first field fails, the second is not attempted.
    return serializeInt(stream, charges, saving, text) &&
           serializeInt(stream, maxCharges, saving, text);
}

float CSpecial::fraction() const
{
    // The zero test avoids a division by zero and tells a special that is not fitted from an empty
    // one, which gives 0. With 3 of 6 charges the result is 0.5.
    return maxCharges == 0 ? -1.0f : static_cast<float>(charges) / static_cast<float>(maxCharges);
}
