/*
 * Manages a vehicle's rack of weapons, its specials and its shields. Weapons fill the slots from 0
 * without gaps, with their kind indices in a parallel array, while every special exists from
 * construction on. Selection and grouping decide which weapons a trigger press reaches; the rack
 * only sets their triggers, and each weapon fires in its own update. The rack's update runs the
 * shield flashes down and, for the viewed vehicle alone, moves the selection off empty weapons and
 * specials.
 */
#include "weapons/CWeaponSystem.h"

#include "core/ArchiveStream.h"
#include "core/KeywordTable.h"
#include "core/WorldGlobals.h"
#include "sound/CSoundManager.h"
#include "weapons/CWeapon.h"

#include <cstring>

namespace
{
// The weapon-kind tags that open the cockpit names of the weapon files, by kind index.
const KeywordEntry gWeaponKindKeywords[] = {
    {"gmlight1", 0},  {"gmlightt", 1},  {"gmheavy1", 2},  {"gmheavyt", 3},
    {"gccannon", 4},  {"gccannot", 5},  {"grlfirit", 6},  {"grlfirtt", 7},
    {"grlirmis", 8},  {"grlirmit", 9},  {"grradmis", 10}, {"grradmit", 11},
    {"gflthro1", 12}, {"gflthrot", 13}, {"ghakarpo", 14}, {"gmakarpo", 15},
    {"gchipkpo", 16}, {"gdoildrp", 17}, {"gdfirdrp", 18}, {"gdmindrp", 19},
    {"gdpspray", 20}, {"gbumper1", 21}, {"gcarbide", 22}, {"gmortar1", 23},
    {"gculaser", 24}, {"gclasert", 25}, {"guplink1", 26}, {nullptr, CWeaponSystem::NO_KIND},
};
const KeywordTable gWeaponKindTable(gWeaponKindKeywords);

// Only mount kinds 0 to 2 with a group id take part in group fire; -1 means no group.
bool groupsWithOthers(const CWeapon& weapon)
{
    return weapon.mountKind >= 0 && weapon.mountKind <= 2 && weapon.groupId != -1;
}
} // namespace

// The slot count is capped at the array size. One special is made for every kind, so the other
// methods use the array without null checks.
CWeaponSystem::CWeaponSystem(int32_t slots, CObjectHeader* vehicle)
    : owner(vehicle), slotCount(slots < MAX_WEAPONS ? slots : MAX_WEAPONS),
      lastUnpackTime(clockTime())
{
    for (int32_t kind = 0; kind < CSpecial::KIND_COUNT; ++kind)
    {
        specials[kind] = CRef<CSpecial>::adopt(new CSpecial(vehicle, kind, 0));
    }
    if (gSoundManager != nullptr)
    {
        shieldSound = CSoundManager::createSound("shield.wav", vehicle, 12, 6, 8, 0);
    }
}

CWeaponSystem::~CWeaponSystem()
{
    if (shieldSound != nullptr)
    {
        CSoundManager::releaseSound(shieldSound);
    }
}

// Gives the code of the first known word in the cockpit name. In "30mm gmheavy1" the first word is
// not in the table and the second gives 2. The scan is bounded by the array, so it needs no
// terminator.
int32_t CWeaponSystem::weaponKindIndex(const CWeapon* weapon)
{
    if (weapon == nullptr)
    {
        return NO_KIND;
    }
    const char* text = weapon->cockpitName;
    const char* const end = text + strnlen(text, sizeof(weapon->cockpitName));
    while (text < end)
    {
        // The cast matters: where char is signed, bytes above 127 would be negative and count as
        // spaces.
        while (text < end && static_cast<unsigned char>(*text) <= ' ')
        {
            ++text;
        }
        const char* wordEnd = text;
        while (wordEnd<end&& static_cast<unsigned char>(*wordEnd)> ' ')
        {
            ++wordEnd;
        }
        const KeywordEntry* entry = nullptr;
        // The word is empty when only spaces were left at the end of the name.
        if (wordEnd > text &&
            gWeaponKindTable.find(text, static_cast<size_t>(wordEnd - text), entry))
        {
            return entry->code;
        }
        text = wordEnd;
    }
    return NO_KIND;
}

// Keeps members of one group next to each other by inserting after the last of them. With groups 1
// and 2 in slots 0 and 1, a new weapon of group 1 takes slot 1 and group 2 moves to slot 2. A null
// weapon or a full rack changes nothing.
void CWeaponSystem::addWeapon(CWeapon* weapon)
{
    if (weapon == nullptr || weaponCount >= slotCount)
    {
        return;
    }
    int position = weaponCount;
    if (weapon->groupId != -1)
    {
        for (int slot = weaponCount - 1; slot >= 0; --slot)
        {
            if (weapons[slot] && weapons[slot]->groupId == weapon->groupId)
            {
                position = slot + 1;
                break;
            }
        }
    }
    // Goes from the top down, so no entry is overwritten before it has been moved.
    for (int slot = weaponCount; slot > position; --slot)
    {
        weapons[slot] = weapons[slot - 1];
        kinds[slot] = kinds[slot - 1];
    }
    weapons[position] = CRef<CWeapon>(weapon);
    kinds[position] = weaponKindIndex(weapon);
    ++weaponCount;
}

bool CWeaponSystem::isInSelectedGroup(int slot) const
{
    if (grouping == 0)
    {
        // Without grouping the selected slot is the whole group, even when it is empty.
        return slot == selectedWeapon;
    }
    const CWeapon* member = weapon(slot);
    const CWeapon* selected = weapon(selectedWeapon);
    if (member == nullptr || selected == nullptr)
    {
        return false;
    }
    // The selected weapon belongs to its group even if its mount or group id keeps it from joining
    // others.
    if (member == selected)
    {
        return true;
    }
    return groupsWithOthers(*member) && groupsWithOthers(*selected) &&
           member->groupId == selected->groupId;
}

float CWeaponSystem::ammoFraction(int slot) const
{
    const CWeapon* held = weapon(slot);
    return held != nullptr ? held->getAmmoFraction() : 0.0f;
}

// True also when the selection holds no weapon at all, so update treats an empty slot like a spent
// weapon.
bool CWeaponSystem::isSelectedGroupEmpty() const
{
    for (int slot = 0; slot < MAX_WEAPONS; ++slot)
    {
        if (weapon(slot) != nullptr && isInSelectedGroup(slot) && ammoFraction(slot) > 0.0f)
        {
            return false;
        }
    }
    return true;
}

// Goes round the slots once from the one after the selection, skipping the whole selected group.
// The first weapon with ammunition wins; the first empty one is remembered and taken only if
// allowEmpty is set. With no choice the selection stays, and a click sounds unless silent.
void CWeaponSystem::selectNextWeapon(bool silent, bool allowEmpty)
{
    const int start = selectedWeapon >= 0 && selectedWeapon < MAX_WEAPONS ? selectedWeapon : 0;
    int chosen = -1;
    int fallback = -1;
    for (int step = 1; step < MAX_WEAPONS && chosen < 0; ++step)
    {
        const int slot = (start + step) % MAX_WEAPONS;
        if (weapon(slot) == nullptr || isInSelectedGroup(slot))
        {
            continue;
        }
        if (ammoFraction(slot) > 0.0f)
        {
            chosen = slot;
        }
        else if (fallback < 0)
        {
            fallback = slot;
        }
    }
    if (chosen < 0 && allowEmpty)
    {
        chosen = fallback;
    }
    if (chosen >= 0)
    {
        selectedWeapon = chosen;
    }
    else if (!silent)
    {
        playEmptyClick();
    }
}

float CWeaponSystem::specialFraction(int index) const
{
    // An index out of range gives -1, the same answer selectNextSpecial takes for a special that
    // is not fitted.
    return index >= 0 && index < CSpecial::KIND_COUNT ? specials[index]->fraction() : -1.0f;
}

void CWeaponSystem::selectNextSpecial(bool silent, bool allowEmpty)
{
    const int start =
        selectedSpecial >= 0 && selectedSpecial < CSpecial::KIND_COUNT ? selectedSpecial : 0;
    int chosen = -1;
    int fallback = -1;
    // Stops short of a full circle, so the current special is not looked at and stays selected if
    // no other qualifies.
    for (int step = 1; step < CSpecial::KIND_COUNT && chosen < 0; ++step)
    {
        const int index = (start + step) % CSpecial::KIND_COUNT;
        const float fraction = specialFraction(index);
        if (fraction > 0.0f)
        {
            chosen = index;
        }
        else if (fraction == 0.0f && fallback < 0)
        {
            fallback = index; // fitted but empty; a special not fitted is never chosen
        }
    }
    if (chosen < 0 && allowEmpty)
    {
        chosen = fallback;
    }
    if (chosen >= 0)
    {
        selectedSpecial = chosen;
    }
    else if (!silent)
    {
        playEmptyClick();
    }
}

void CWeaponSystem::resetSpecialSelection()
{
    // Starting from the last kind makes the search begin at index 0, as (KIND_COUNT - 1 + 1) %
    // KIND_COUNT is 0.
    selectedSpecial = CSpecial::KIND_COUNT - 1;
    selectNextSpecial(true, true);
    emptyWeaponTime = 0.0f;
    emptySpecialTime = 0.0f;
}

bool CWeaponSystem::fireSpecial(int index)
{
    // The range test must come first, since activate is called on the array entry.
    if (index < 0 || index >= CSpecial::KIND_COUNT || !specials[index]->activate(0.0f))
    {
        return false;
    }
    if (isNetworkRecording())
    {
        lastSpecialTime = clockTime();
    }
    return true;
}

// Counts only fitted specials with a capacity, from 0. If just kinds 0 and 3 qualify, n = 1 fires
// kind 3.
bool CWeaponSystem::fireNthSpecial(int n)
{
    for (int index = 0; index < CSpecial::KIND_COUNT; ++index)
    {
        // The decrement stands last so that it runs only for a special that passed the other
        // tests.
        if (specials[index]->maxCharges > 0 && specialFraction(index) >= 0.0f && n-- == 0)
        {
            return fireSpecial(index);
        }
    }
    return false;
}

bool CWeaponSystem::serialize(FILE* stream, bool saving, bool text)
{
    // A copy, so that loading cannot overwrite the real number of weapons in the rack.
    int32_t count = weaponCount;
    if (!serializeBool(stream, grouping, saving, text) ||
        !serializeInt(stream, selectedWeapon, saving, text) ||
        !serializeInt(stream, selectedSpecial, saving, text) ||
        !serializeInt(stream, count, saving, text))
    {
        return false;
    }
    if (saving)
    {
        for (CRef<CWeapon>& held : weapons)
        {
            if (held)
            {
                held->save(stream);
            }
        }
    }
    else if (!loadWeapons(stream, count))
    {
        return false;
    }
    // Specials follow the weapon records and have no count of their own, so the number of kinds is
    // part of the format.
    for (CRef<CSpecial>& special : specials)
    {
        if (!special->transfer(stream, saving, text))
        {
            return false;
        }
    }
    return true;
}

bool CWeaponSystem::loadWeapons(FILE* stream, int32_t count)
{
    // The stored count is how many weapon records follow, one per weapon the saved rack held, in
    // slot order. The vehicle has rebuilt its rack from its definition and keeps it whole: the
    // records go to its first weapons, and weapons beyond them keep the state their files gave
    // them. A record with no weapon to take it cannot be stepped over (its length depends on the
    // weapon's class), so such a save is refused before any weapon is touched.
    int held = 0;
    for (const CRef<CWeapon>& weapon : weapons)
    {
        held += weapon ? 1 : 0;
    }
    if (count < 0 || count > held)
    {
        return false;
    }
    for (CRef<CWeapon>& weapon : weapons)
    {
        // A cut weapon record leaves the stream out of step: the rest would read garbage.
        if (weapon && count-- > 0 && !weapon->load(stream))
        {
            return false;
        }
    }
    return true;
}

// Slot -1 means every weapon of the selected group; another number reaches that slot alone,
// selected or not. Weapons clear their trigger after each firing cycle, so a held button has to be
// passed on every frame.
void CWeaponSystem::setTrigger(bool pressed, int slot)
{
    if (slot != -1)
    {
        if (CWeapon* held = weapon(slot))
        {
            held->setTrigger(pressed);
        }
        return;
    }
    for (int member = 0; member < weaponCount; ++member)
    {
        if (weapons[member] && isInSelectedGroup(member))
        {
            weapons[member]->setTrigger(pressed);
        }
    }
}

void CWeaponSystem::update(float dt)
{
    // Runs for every vehicle, before the return below. A timer can end slightly under zero, which
    // is why its readers test for 0 or less.
    for (float& timer : shieldTimers)
    {
        if (timer > 0.0f)
        {
            timer -= dt;
        }
    }
    if (owner == nullptr || owner != gViewedObject)
    {
        return;
    }
    // The player's empty group or special gives way to the next one with ammunition after a
    // while.
    if (!isSelectedGroupEmpty())
    {
        emptyWeaponTime = 0.0f;
    }
    else if ((emptyWeaponTime += dt) > EMPTY_SWITCH_TIME)
    {
        selectNextWeapon(true, false);
        emptyWeaponTime = 0.0f;
    }
    // A special that is not fitted reports -1 and so counts as empty here.
    if (specialFraction(selectedSpecial) > 0.0f)
    {
        emptySpecialTime = 0.0f;
    }
    else if ((emptySpecialTime += dt) > EMPTY_SWITCH_TIME)
    {
        selectNextSpecial(true, false);
        emptySpecialTime = 0.0f;
    }
}

void CWeaponSystem::scaleAmmo(float factor)
{
    for (int slot = 0; slot < weaponCount; ++slot)
    {
        if (weapons[slot] && !weapons[slot]->isKindOf(LASER_TAG))
        {
            // The new maximum is rounded towards zero, so 25 times 1.5 gives 37. It replaces the
            // old one, so repeated calls multiply up. Each scaled weapon is filled to it.
            weapons[slot]->maxAmmo = static_cast<int32_t>(weapons[slot]->maxAmmo * factor);
            weapons[slot]->refill();
        }
    }
}

void CWeaponSystem::placeWeaponsAtOwner()
{
    const CVector3 at = owner != nullptr ? owner->transform.row(3) : CVector3{};
    for (int slot = 0; slot < weaponCount && slot < MAX_WEAPONS; ++slot)
    {
        if (CWeapon* w = weapon(slot))
        {
            // Every weapon is thrown off and hidden, then told to let go of the vehicle. The slots
            // keep their references.
            w->detachAsDebris(at);
            w->ownerDied();
        }
    }
}

bool CWeaponSystem::canAimSelectedWeapon() const
{
    const CWeapon* selected = weaponCount > 0 ? weapon(selectedWeapon) : nullptr;
    // Only lock kinds 1 and 2 can be aimed, and only with ammunition left.
    return selected != nullptr && selected->ammo > 0 &&
           (selected->lockKind == 1 || selected->lockKind == 2);
}

void CWeaponSystem::setWeaponsHidden(bool hidden)
{
    for (CRef<CWeapon>& held : weapons)
    {
        if (held)
        {
            held->setHidden(hidden, true); // the weapon and its children
        }
    }
}

void CWeaponSystem::addShield(int32_t kindBits)
{
    // Shields beyond the capacity are dropped without notice.
    if (shieldCount < shieldCapacity)
    {
        shieldKinds[shieldCount++] = kindBits;
    }
}

bool CWeaponSystem::absorbHit(int32_t kindBits)
{
    for (int index = 0; index < shieldCount; ++index)
    {
        // Compares the whole value, not single bits: a shield of 0x01 does not stop a hit of 0x11.
        // The first match flashes and is not used up.
        if (shieldKinds[index] == kindBits)
        {
            flashShield(index);
            return true;
        }
    }
    return false;
}

void CWeaponSystem::flashShield(int index)
{
    if (index < 0 || index >= shieldCount)
    {
        return;
    }
    // A shield hit again within the first half second of its flash is not heard again.
    if (shieldTimers[index] <= SHIELD_FLASH_TIME - 0.5f && shieldSound != nullptr)
    {
        CSoundManager::stopSound(shieldSound);
        CSoundManager::playSound(shieldSound, -1);
    }
    // Restarted even when the sound was held back, so a run of hits less than half a second apart
    // is heard only once.
    shieldTimers[index] = SHIELD_FLASH_TIME;
}

// Falls from 1 at the hit towards 0, and is -1 when no flash is running or the index is invalid.
float CWeaponSystem::getShieldFraction(int index) const
{
    if (index < 0 || index >= shieldCount || shieldTimers[index] <= 0.0f)
    {
        return -1.0f;
    }
    return shieldTimers[index] / SHIELD_FLASH_TIME;
}

int32_t CWeaponSystem::getShieldKind(int index) const
{
    return index >= 0 && index < shieldCount ? shieldKinds[index] : 0;
}

uint32_t CWeaponSystem::getShieldColour(int index) const
{
    // An invalid index gives kind 0 and so falls to the default colour.
    switch (getShieldKind(index))
    {
    case 0x01:
        return 0xff3f3f;
    case 0x10:
        return 0x3fff3f;
    case 0x20:
        return 0x3f3fff;
    case 0x40:
        return 0xffffff;
    default:
        return 0;
    }
}

bool CWeaponSystem::areShieldsIdle() const
{
    for (float timer : shieldTimers)
    {
        if (timer > 0.0f)
        {
            return false;
        }
    }
    return true;
}
