/*
 * Carries a rack's shots, ammunition and special charges between machines in a networked game. On
 * the driving machine recordShot() notes shots, and packNetState() turns them into a record:
 * payload length, flags, optional special charges, then entries per slot. On the replica
 * unpackNetState() reads the entries in order, and catchUp() steps the vehicle and its weapons
 * through the bursts up to the packet's time. Shot times travel as ages before packing, so the
 * reader needs the sender's packing time to place them. lastUnpackTime links successive records:
 * what lies before it counts as already replayed.
 */
#include "core/CEntity.h"
#include "core/CGameClock.h"
#include "core/CGameConfig.h"
#include "core/WorldGlobals.h"
#include "objects/CNetSession.h"
#include "objects/CTargetTracker.h"
#include "sound/CSoundManager.h"
#include "vehicles/CCombatVehicle.h"
#include "vehicles/NetRecord.h"
#include "weapons/CWeapon.h"
#include "weapons/CWeaponSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
constexpr uint8_t FLAG_FULL = 0x1;
constexpr uint8_t FLAG_SPECIALS = 0x2;
// An entry's head byte keeps the slot in its low four bits and flags in the upper four. With
// ENTRY_AMMO the entry is two bytes, head and ammunition; otherwise it is a shot entry of head,
// ammunition, age and length, followed by the target id and the pose when their flags are set.
constexpr uint8_t ENTRY_AMMO = 0x80;
constexpr uint8_t ENTRY_LOCKED = 0x10;
constexpr uint8_t ENTRY_TARGET = 0x20;
constexpr uint8_t ENTRY_EXTRA = 0x40;
constexpr int HEADER_SIZE = 2;
constexpr int SPECIALS_SIZE = CSpecial::KIND_COUNT;
constexpr int MAX_RECORD_SIZE = HEADER_SIZE + 255; // the payload length is one byte
constexpr double KEEP_TIME = 2.0;                  // seconds a shot record is kept
constexpr double REFRESH_TIME = 4.0;               // seconds between two ammunition refreshes
constexpr double BURST_JOIN_TIME = 1.0;
constexpr double EXTRA_STATE_INTERVAL = 1.0; // seconds between two poses in one record
constexpr float REPLAY_STEP = 0.05f;

// Hundredths of a second, truncated; the clock's own rounding (0.6 s as 0.59999...) is not
// allowed to lose a hundredth.
uint8_t hundredthsByte(double seconds)
{
    return static_cast<uint8_t>(std::clamp(seconds * 100.0 + 1e-6, 0.0, 255.0));
}

// Rounds left as a fraction of 255, rounded (the full record's and the refresh's form).
uint8_t roundedAmmoByte(const CWeapon& weapon)
{
    if (weapon.maxAmmo == 0)
    {
        return 0;
    }
    // Half of maxAmmo is added before dividing: 7 of 40 rounds give (1785 + 20) / 40 = 45, where
    // truncation gives 44. The product is 64-bit so that it cannot overflow.
    const int64_t rounded = (int64_t{weapon.ammo} * 255 + (weapon.maxAmmo >> 1)) / weapon.maxAmmo;
    return static_cast<uint8_t>(std::clamp<int64_t>(rounded, 0, 255));
}

// The same truncated, for the rounds left at a shot.
uint8_t truncatedAmmoByte(int32_t ammo, int32_t maxAmmo)
{
    if (maxAmmo == 0)
    {
        return 0;
    }
    return static_cast<uint8_t>(std::clamp<int64_t>(int64_t{ammo} * 255 / maxAmmo, 0, 255));
}

// Turns either kind of ammunition byte back into rounds, truncating: 45 with at most 40 rounds is
// 1800 / 255 = 7.
int32_t ammoFromByte(uint8_t fraction, int32_t maxAmmo)
{
    return static_cast<int32_t>(int64_t{fraction} * maxAmmo / 255);
}

bool isTracked(const CWeapon& weapon) { return weapon.lockKind != 0; }

// Writes one byte for each kind, so every entry of specials must hold an object. A count of 255 or
// more is sent as 255, on which the reader leaves its own charges alone.
void writeSpecials(uint8_t* out, const CRef<CSpecial>* specials)
{
    for (int i = 0; i < SPECIALS_SIZE; ++i)
    {
        out[i] = static_cast<uint8_t>(std::clamp(specials[i]->charges, 0, 255));
    }
}
} // namespace

double CWeaponSystem::clockTime() { return gGameClock.currentTime(); }

CCombatVehicle* CWeaponSystem::combatOwner() const
{
    return owner != nullptr && owner->isKindOf(CCombatVehicle::TAG)
               ? static_cast<CCombatVehicle*>(owner)
               : nullptr;
}

int32_t CWeaponSystem::ownerExtraStateSize() const
{
    const CCombatVehicle* vehicle = combatOwner();
    return vehicle != nullptr ? vehicle->extraStateSize() : 0;
}

bool CWeaponSystem::isLocal() const
{
    return owner == nullptr || !owner->isKindOf(CNetObject::TAG) ||
           static_cast<const CNetObject*>(owner)->remoteWord == 0;
}

bool CWeaponSystem::isNetworkRecording() const
{
    return gGameConfig != nullptr && gGameConfig->networkGame && isLocal();
}

// Appends at the current clock time, which keeps shotRecords oldest first as packUpdate() needs. A
// weapon that is in none of the slots is not recorded.
void CWeaponSystem::recordShot(const CWeapon* shot)
{
    if (!isNetworkRecording())
    {
        return;
    }
    for (int slot = 0; slot < MAX_WEAPONS; ++slot)
    {
        if (weapons[slot].get() == shot)
        {
            CShotRecord record;
            record.slot = slot;
            record.time = clockTime();
            record.ammo = shot->ammo;
            if (CCombatVehicle* vehicle = combatOwner())
            {
                const CEntity* target = isTracked(*shot) ? vehicle->getPedVehicle() : nullptr;
                record.targetId = target != nullptr ? target->networkId : 0;
                record.locked = record.targetId != 0 && vehicle->isDriverLockComplete() ? 1 : 0;
                // The pose is stored with the shot because the vehicle may have moved on by the
                // time the shot is packed; one larger than the record's buffer is not copied.
                if (vehicle->extraStateSize() <= CShotRecord::EXTRA_STATE_SIZE)
                {
                    record.extraSize = vehicle->packExtraState(record.extraState);
                }
            }
            shotRecords.push_back(record);
            return;
        }
    }
}

int CWeaponSystem::packNetState(uint8_t* buffer,
                                int budget,
                                bool full,
                                const float* receiverLatency)
{
    if (budget < HEADER_SIZE)
    {
        return -1;
    }
    // The payload length must fit buffer[0], so larger budgets are cut to 257 bytes.
    budget = std::min(budget, MAX_RECORD_SIZE);
    buffer[0] = 0;
    buffer[1] = 0;
    if (!full)
    {
        // A latency of 0.1 gives a window of about 0.31 s; without a latency an update covers the
        // shots of the last 2 s.
        const double window =
            receiverLatency != nullptr ? 0.88888 * *receiverLatency + 0.22222 : 2.0;
        return packUpdate(buffer, budget, window);
    }
    buffer[1] = FLAG_FULL;
    if (budget < HEADER_SIZE + SPECIALS_SIZE)
    {
        return HEADER_SIZE;
    }
    writeSpecials(buffer + HEADER_SIZE, specials);
    buffer[1] |= FLAG_SPECIALS;
    int size = HEADER_SIZE + SPECIALS_SIZE;
    for (int slot = 0; slot < weaponCount && slot < MAX_WEAPONS; ++slot)
    {
        const CWeapon* w = weapon(slot);
        if (w == nullptr || w->ammo >= 255)
        {
            continue;
        }
        if (size + 2 > budget)
        {
            break;
        }
        buffer[size++] = static_cast<uint8_t>(ENTRY_AMMO | slot);
        buffer[size++] = roundedAmmoByte(*w);
    }
    buffer[0] = static_cast<uint8_t>(size - HEADER_SIZE);
    return size;
}

int CWeaponSystem::packUpdate(uint8_t* buffer, int budget, double window)
{
    const double now = clockTime();
    int size = HEADER_SIZE;
    if (lastSpecialTime + window < now - window)
    {
        if (size + SPECIALS_SIZE > budget)
        {
            return HEADER_SIZE;
        }
        writeSpecials(buffer + size, specials);
        buffer[1] |= FLAG_SPECIALS;
        size += SPECIALS_SIZE;
    }
    struct OpenEntry
    {
        int offset = -1;
        double first = 0.0;
        double span = 0.0;
        int32_t targetId = 0;
        uint8_t locked = 0;
    };
    OpenEntry open[MAX_WEAPONS];
    const int32_t extraSize = ownerExtraStateSize();
    double lastExtraTime = -1e30; // the shot whose pose this record carries last
    // The reader sizes a pose by its vehicle's extraStateSize(), so shots stored with another size
    // cannot be sent. Dropping records older than 2 s keeps an age within 200 hundredths, which
    // fits its byte. Removing shots of emptied slots makes the dereference in the loop below
    // valid.
    std::erase_if(shotRecords,
                  [&](const CShotRecord& record)
                  {
                      return record.extraSize != extraSize || weapon(record.slot) == nullptr ||
                             record.time < now - KEEP_TIME;
                  });
    for (const CShotRecord& record : shotRecords)
    {
        if (record.time < now - window)
        {
            continue; // kept for a while, but the receiver has it
        }
        const CWeapon& w = *weapon(record.slot);
        const bool tracked = isTracked(w);
        OpenEntry& entry = open[record.slot];
        // A shot extends its slot's burst when it follows closely enough and, for a tracked
        // weapon, has the same target and lock. With a fireInterval of 0.2, shots at 10.0, 10.2
        // and 10.4 become one entry whose length grows from 0.1 to 0.3 and 0.5 s, byte 50. The
        // ammunition byte stays that of the first shot.
        if (entry.offset >= 0 && record.time < entry.first + BURST_JOIN_TIME &&
            record.time <= entry.first + entry.span + w.fireInterval + 0.1 &&
            (!tracked || (record.targetId == entry.targetId && record.locked == entry.locked)))
        {
            entry.span = (record.time - entry.first) + 0.1;
            buffer[entry.offset + 3] = hundredthsByte(entry.span);
            continue;
        }
        const bool extraDue = extraSize > 0 && record.time > lastExtraTime + EXTRA_STATE_INTERVAL;
        const int entrySize = 4 + (tracked ? 4 : 0) + (extraDue ? extraSize : 0);
        // Stopping instead of skipping leaves no gap between the shots sent; those left out stay
        // in shotRecords for a later update while their window lasts.
        if (size + entrySize > budget)
        {
            break;
        }
        entry = {size, record.time, 0.1, record.targetId, record.locked};
        uint8_t head = static_cast<uint8_t>(record.slot & 0x0f);
        buffer[size + 1] = truncatedAmmoByte(record.ammo, w.maxAmmo);
        buffer[size + 2] = hundredthsByte(now - record.time);
        buffer[size + 3] = 10;
        size += 4;
        if (tracked && record.targetId != 0)
        {
            head |= ENTRY_TARGET | (record.locked != 0 ? ENTRY_LOCKED : 0);
            const uint32_t id = static_cast<uint32_t>(record.targetId);
            for (int i = 0; i < 4; ++i)
            {
                buffer[size++] = static_cast<uint8_t>(id >> (8 * i));
            }
        }
        if (extraDue)
        {
            head |= ENTRY_EXTRA;
            std::copy_n(record.extraState, extraSize, buffer + size);
            size += extraSize;
            lastExtraTime = record.time;
        }
        buffer[entry.offset] = head;
    }
    if (now - lastRefreshTime >= REFRESH_TIME)
    {
        for (int slot = 0; slot < weaponCount && slot < MAX_WEAPONS; ++slot)
        {
            if (weapon(slot) != nullptr && open[slot].offset < 0 && size + 2 <= budget)
            {
                buffer[size++] = static_cast<uint8_t>(ENTRY_AMMO | slot);
                buffer[size++] = roundedAmmoByte(*weapon(slot));
            }
        }
        lastRefreshTime = now;
    }
    buffer[0] = static_cast<uint8_t>(size - HEADER_SIZE);
    return size;
}

// catchUp() casts the owner to CEntity without a test, so replay depends on the type check made
// here.
bool CWeaponSystem::mayReplay() const
{
    if (owner == nullptr || !owner->isAlive() || !owner->isKindOf(CEntity::TAG))
    {
        return false;
    }
    const auto* entity = static_cast<const CEntity*>(owner);
    return entity->isActivated() && (entity->stateFlags & CEntity::KILLED) == 0;
}

// From 10.0 to 10.12 with a step of 0.05, the steps are 0.05, 0.05 and 0.02. Each step moves the
// vehicle first and then updates the weapons, so shots belong to the pose of their moment.
// replayTime and step are written back to the caller, and the owner must have passed mayReplay().
void CWeaponSystem::catchUp(double& replayTime, double until, double now, float& step, bool locked)
{
    CCombatVehicle* vehicle = combatOwner();
    CTargetTracker* tracker = vehicle != nullptr ? vehicle->getPedRecord() : nullptr;
    while (replayTime <= until - 0.001)
    {
        step = std::min(step, static_cast<float>(until - replayTime));
        static_cast<CEntity*>(owner)->extrapolate(step);
        for (int slot = 0; slot < MAX_WEAPONS; ++slot)
        {
            CWeapon* w = weapon(slot);
            if (w == nullptr)
            {
                continue;
            }
            Burst& burst = bursts[slot];
            if (burst.active && replayTime > burst.end)
            {
                burst.active = false;
            }
            else if (burst.active && replayTime > burst.start)
            {
                if (locked && w->lockKind != 0 && tracker != nullptr)
                {
                    tracker->setLockState(true, w->lockKind);
                }
                w->setTrigger(true);
            }
            w->updateFiring(step, static_cast<float>(now - replayTime));
        }
        replayTime += step;
    }
}

int CWeaponSystem::unpackNetState(const uint8_t* buffer, int size, double packetTime)
{
    if (size < HEADER_SIZE || size < buffer[0] + HEADER_SIZE)
    {
        return -1;
    }
    const int end = HEADER_SIZE + buffer[0];
    // The packet time comes from another machine: shots are replayed, and the replay's start
    // moved, only for a packet within the catch-up of now.
    const double now = clockTime();
    const bool timely = netrecord::withinCatchUp(now, packetTime);
    if (buffer[0] == 0)
    {
        lastUnpackTime = timely ? packetTime : lastUnpackTime;
        return HEADER_SIZE;
    }
    const bool full = (buffer[1] & FLAG_FULL) != 0;
    int pos = HEADER_SIZE;
    if ((buffer[1] & FLAG_SPECIALS) != 0)
    {
        if (pos + SPECIALS_SIZE > end)
        {
            return -1;
        }
        for (int i = 0; i < SPECIALS_SIZE; ++i)
        {
            const uint8_t received = buffer[pos + i];
            CSpecial& special = *specials[i];
            // In an update a lower count means the special was used on the sender: 2 received
            // against 3 here activates it. A full record only sets counts. Setting the count after
            // activate() lets the received value stand.
            if (received < special.charges && !full)
            {
                special.activate(static_cast<float>(netrecord::catchUpTime(now, packetTime)));
            }
            if (received != 255)
            {
                special.setCharges(received);
            }
        }
        pos += SPECIALS_SIZE;
    }
    const bool replay = timely && mayReplay();
    const int32_t extraSize = ownerExtraStateSize();
    CCombatVehicle* vehicle = combatOwner();
    CTargetTracker* tracker = vehicle != nullptr ? vehicle->getPedRecord() : nullptr;
    bool locked = vehicle != nullptr && vehicle->isDriverLockComplete();
    double replayTime = std::max(lastUnpackTime, packetTime - KEEP_TIME);
    bool replayStarted = false;
    while (pos < end)
    {
        const uint8_t head = buffer[pos];
        const bool ammoEntry = (head & ENTRY_AMMO) != 0;
        // The pose size comes from the local vehicle, so both machines must agree on it. The whole
        // entry is checked against the payload end, and its slot against the rack, before any
        // further byte is read.
        const int entrySize = ammoEntry ? 2
                                        : 4 + ((head & ENTRY_TARGET) != 0 ? 4 : 0) +
                                              ((head & ENTRY_EXTRA) != 0 ? extraSize : 0);
        const int slot = head & 0x0f;
        if (pos + entrySize > end || slot >= weaponCount || slot >= MAX_WEAPONS ||
            weapon(slot) == nullptr)
        {
            return -1;
        }
        CWeapon& w = *weapon(slot);
        if (ammoEntry)
        {
            w.setAmmo(ammoFromByte(buffer[pos + 1], w.maxAmmo));
            pos += entrySize;
            continue;
        }
        Burst& burst = bursts[slot];
        burst.start = packetTime - buffer[pos + 2] / 100.0;
        // With age 50 and length 30 the burst runs from 0.5 to 0.2 s before packetTime. Equal
        // bytes add exactly 0, which the comparison with packetTime after the replay relies on.
        burst.end = packetTime + (int{buffer[pos + 3]} - int{buffer[pos + 2]}) / 100.0;
        // Updates repeat recent shots, so a burst that ended before lastUnpackTime counts as
        // already replayed.
        burst.active = burst.end >= lastUnpackTime;
        if (burst.active && burst.start < lastUnpackTime && w.fireInterval > 0.0f)
        {
            // Resume at the first shot after what was already replayed.
            const double n = std::floor((lastUnpackTime - burst.start - 0.01) / w.fireInterval);
            // For a fireInterval of 0.2, a start of 10.0 and a lastUnpackTime of 10.3, n is 1 and
            // the burst resumes at 10.4. The 0.01 above keeps a shot due right at lastUnpackTime
            // in the replay. The end is then moved behind the start so that the burst is not
            // empty.
            burst.start += (n + 1.0) * w.fireInterval;
            burst.end = std::max(burst.end, burst.start + 0.01);
        }
        // The first live burst sets the start of the replay, so the catch-up below does nothing
        // for it and the vehicle is not moved before that shot.
        if (burst.active && !replayStarted)
        {
            replayTime = burst.start;
            replayStarted = true;
        }
        // Earlier bursts are played up to this shot before its ammunition, target and pose are
        // applied, so each setting takes effect at its own time.
        if (replay && burst.active)
        {
            float step = REPLAY_STEP; // within one entry the step only shrinks
            catchUp(replayTime, burst.start, now, step, locked);
        }
        w.setAmmo(ammoFromByte(buffer[pos + 1], w.maxAmmo));
        w.coolDown = 0.0f;
        int field = pos + 4;
        uint32_t targetId = 0;
        if ((head & ENTRY_TARGET) != 0)
        {
            for (int i = 0; i < 4; ++i)
            {
                targetId |= uint32_t{buffer[field + i]} << (8 * i);
            }
            field += 4;
            locked = (head & ENTRY_LOCKED) != 0 && w.lockKind != 0;
        }
        if (isTracked(w) && tracker != nullptr)
        {
            tracker->setTarget(findEntityById(targetId), true);
        }
        if ((head & ENTRY_EXTRA) != 0 && vehicle != nullptr)
        {
            vehicle->unpackExtraState(buffer + field);
        }
        pos += entrySize;
    }
    if (replayStarted && replay)
    {
        float step = REPLAY_STEP;
        catchUp(replayTime, packetTime, now, step, locked);
    }
    for (int slot = 0; slot < MAX_WEAPONS; ++slot)
    {
        if (weapon(slot) != nullptr && bursts[slot].active && bursts[slot].end == packetTime)
        {
            weapon(slot)->setTrigger(true); // still firing when packed: go on next frame
        }
    }
    lastUnpackTime = timely ? packetTime : lastUnpackTime;
    return pos;
}

// Clicks are heard only for the viewed vehicle, and only while its engine fields allow it. The
// type test must precede the cast.
bool CWeaponSystem::playsClicks() const
{
    if (gSoundManager == nullptr || owner == nullptr || owner != gViewedObject ||
        !owner->isKindOf(CCombatVehicle::TAG))
    {
        return false;
    }
    const CEngineModel& engine = static_cast<const CCombatVehicle*>(owner)->engine;
    return engine.engineState != 0 && engine.disabled == 0 && engine.running != 0;
}

void CWeaponSystem::playEmptyClick() const
{
    if (playsClicks() && gSoundManager->interfaceSounds[3] != nullptr)
    {
        CSoundManager::playSound(gSoundManager->interfaceSounds[3], -1);
    }
}

void CWeaponSystem::playNoAmmoClick() const
{
    if (playsClicks() && gSoundManager->interfaceSounds[2] != nullptr)
    {
        CSoundManager::playSound(gSoundManager->interfaceSounds[2], -1);
    }
}
