/*
 * Packs the vehicle's changing state into a compact record and applies such a record to a copy on
 * another machine. One id field serves three purposes, and the flags in the first two bytes tell
 * whether it names the killer, the boarding pedestrian or the driver's target. Shell strikes
 * travel as running totals, so that a copy can work out what it missed. Packing and unpacking must
 * agree on every offset and scale, and -1 reports failure throughout.
 */
#include "core/CGameClock.h"
#include "core/WorldGlobals.h"
#include "display/CPlayerFeedback.h"
#include "objects/CNetSession.h"
#include "objects/CPedestrian.h"
#include "objects/CTargetTracker.h"
#include "vehicles/CCombatVehicle.h"
#include "vehicles/NetRecord.h"
#include "weapons/CWeapon.h"
#include "weapons/CWeaponSystem.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace netrecord;

namespace
{
// Flags 2 bytes, steering, pedal and engine speed 1 each, id 4. The shell block adds 6 more.
constexpr int BASE_SIZE = 9;
constexpr int SHELL_SIZE = 15;
constexpr uint16_t KILLED_FLAG = 0x0001;
constexpr uint16_t BOARDING = 0x0002;
constexpr uint16_t BOARDING_ACCEPTED = 0x0004;
constexpr uint16_t LOCK_KIND_1 = 0x0010;
constexpr uint16_t LOCK_KIND_2 = 0x0020;
constexpr uint16_t ENGINE_RUNNING = 0x0040;
constexpr uint16_t SHELL_BLOCK = 0x0080;
constexpr float IDLE_SPEED = 1050.0f; // revolutions per minute at engine-speed byte 0
constexpr float SPEED_SPAN = 5450.0f; // up to 6500 at byte 255
// Steps of 0.04 units; a signed byte reaches about 5 units either way.
constexpr float SHELL_OFFSET_SCALE = 25.0f;
constexpr double LOCK_HOLD_TIME = 1.0; // seconds a remote lock is shown without a fresh record

uint32_t networkIdOf(CEntity* entity)
{
    return entity != nullptr ? uint32_t(entity->networkId) : 0;
}

void raiseFeedback(int channel)
{
    if (gPlayerFeedback)
    {
        gPlayerFeedback->raiseChannel(channel, 1);
    }
}
} // namespace

float CCombatVehicle::healthPercent() const
{
    const float most = damage.maxArmor + damage.maxInternal;
    // Armour 30 of 50 with internal 50 of 50 gives 80. The test keeps a vehicle without any points
    // from dividing by zero.
    return most > 0.0f ? (damage.armor + damage.internal) * 100.0f / most : 0.0f;
}

int CCombatVehicle::packNetState(uint8_t* record, int capacity, int, int)
{
    if (record == nullptr || capacity < BASE_SIZE)
    {
        return -1;
    }
    std::fill(record, record + BASE_SIZE, 0);
    uint16_t recordFlags = 0;
    uint32_t id = 0;
    const bool killed = (stateFlags & KILLED) != 0;
    // There is room for one id only, so a kill goes before a boarding and a boarding before the
    // target. unpackNetState relies on this order when it reads the id.
    if (killed)
    {
        recordFlags |= KILLED_FLAG;
        id = networkIdOf(getKillCredit());
    }
    else if (boardingState > 0)
    {
        // An accepted request sets both bits (0x0006), a refused one only 0x0002.
        recordFlags |= BOARDING | (boardingState == 1 ? BOARDING_ACCEPTED : 0);
        id = networkIdOf(boardingPed);
    }
    else if (CEntity* chased = getPedVehicle(); chased != nullptr && chased->networkId != 0)
    {
        id = networkIdOf(chased);
        recordFlags |= lockFlags();
    }
    int size = BASE_SIZE;
    // The block is sent while any shell is stuck, though it carries the totals of all strikes so
    // far.
    if (shells[0] > 0 || shells[1] > 0 || shells[2] > 0)
    {
        if (capacity < SHELL_SIZE)
        {
            return -1;
        }
        recordFlags |= SHELL_BLOCK;
        packShellBlock(record + BASE_SIZE);
        size = SHELL_SIZE;
    }
    // Expects -1..1 and cuts towards zero: -0.5 becomes -63 and reads back as about -0.496.
    record[2] = uint8_t(int8_t(int(steering * 127.0f)));
    // Throttle and brake share one signed byte; setPedal splits them again by sign on the other
    // side.
    record[3] = uint8_t(int8_t(int((throttle - brake) * 127.0f)));
    // 3775 revolutions become byte 127, which reads back as about 3764.
    record[4] = uint8_t(int((engine.engineSpeed - IDLE_SPEED) / SPEED_SPAN * 255.0f));
    putU32(record + 5, id);
    if (engine.isRunning() && !killed)
    {
        recordFlags |= ENGINE_RUNNING;
    }
    // Written last, because the steps above are still collecting flags.
    putU16(record, recordFlags);
    addNetEvents(0, true);
    return size;
}

uint16_t CCombatVehicle::lockFlags()
{
    CTargetTracker* tracker = getPedRecord();
    const CWeapon* selected =
        weaponSystem ? weaponSystem->weapon(weaponSystem->selectedWeapon) : nullptr;
    // Lock progress of exactly 0 means that no lock is being built, so no lock bit is sent.
    if (tracker == nullptr || tracker->lockProgress == 0.0f || selected == nullptr)
    {
        return 0;
    }
    return selected->lockKind == 1 ? LOCK_KIND_1 : selected->lockKind == 2 ? LOCK_KIND_2 : 0;
}

void CCombatVehicle::packShellBlock(uint8_t* block) const
{
    // Only the low four bits of each total travel: 18 strikes are sent as 2.
    putU16(block, uint32_t(shellTotals[0] & 15) | uint32_t(shellTotals[1] & 15) << 4 |
                      uint32_t(shellTotals[2] & 15) << 8);
    const float offset[3] = {lastShellOffset.x, lastShellOffset.y, lastShellOffset.z};
    for (int i = 0; i < 3; ++i)
    {
        block[2 + i] = clampedByte(offset[i] * SHELL_OFFSET_SCALE);
    }
    // Hundredths of a second, so a strike older than 2.55 s is sent as 2.55 s.
    const double age = (gGameClock.elapsedTime() - lastShellTime) * 100.0;
    block[5] = uint8_t(std::clamp(age, 0.0, 255.0));
}

int CCombatVehicle::unpackNetState(const uint8_t* record, int size, double recordTime)
{
    if (record == nullptr || size < BASE_SIZE)
    {
        return -1;
    }
    const uint16_t recordFlags = getU16(record);
    const int read = (recordFlags & SHELL_BLOCK) != 0 ? SHELL_SIZE : BASE_SIZE;
    // Both lengths are checked before the copy is touched, so a short record changes nothing.
    if (size < read)
    {
        return -1;
    }
    const double now = gGameClock.elapsedTime();
    const uint32_t id = getU32(record + 5);
    if ((recordFlags & KILLED_FLAG) == 0 && (stateFlags & KILLED) != 0)
    {
        afterNetUpdate();
    }
    // Only without these two flags does the id name a target.
    if ((recordFlags & (KILLED_FLAG | BOARDING)) == 0)
    {
        followRemoteTarget(findEntityById(id), recordFlags);
    }
    if ((recordFlags & BOARDING) != 0 && !settleRemoteBoarding(id, recordFlags))
    {
        return -1;
    }
    if ((recordFlags & KILLED_FLAG) != 0)
    {
        // The credit and deathTime are set before die(), so that they already hold when the death
        // is worked out.
        setKillCredit(findEntityById(id));
        if (isActivated() && (stateFlags & KILLED) == 0)
        {
            deathTime = recordTime;
            die();
        }
    }
    if ((recordFlags & SHELL_BLOCK) != 0 && isActivated())
    {
        // A record time that is no number must not leave a shell that never expires.
        const double sent = std::isnan(recordTime) ? now : std::min(recordTime, now);
        // The strike's age when sent plus the record's time on the way: byte 50 in a record sent
        // 0.2 s ago gives 0.7 s. Limiting the sent time to now keeps a record from the future from
        // making this negative.
        unpackShellBlock(record + BASE_SIZE, float(record[14] / 100.0 + (now - sent)));
    }
    float newSteering = float(int8_t(record[2])) / 127.0f;
    float pedal = float(int8_t(record[3])) / 127.0f;
    const double since = now - lastStateTime;
    // Records that follow closely are blended. With an interval of 0.2 s and 0.1 s gone, f is
    // 0.25, so steering moves a quarter of the way; f stays below 0.5. Outside the interval the
    // new values count in full.
    if (stateInterval > 0.0f && since >= 0.0 && since < stateInterval)
    {
        const float f = float(since / (2.0 * stateInterval));
        newSteering = (1.0f - f) * steering + f * newSteering;
        pedal = (1.0f - f) * getPedal() + f * pedal;
    }
    steering = newSteering;
    setPedal(pedal);
    if ((recordFlags & ENGINE_RUNNING) != 0 && (stateFlags & KILLED) == 0)
    {
        engine.startIfStopped(false);
    }
    else if ((recordFlags & ENGINE_RUNNING) == 0 && engine.isRunning())
    {
        engine.toggleEngine(false);
    }
    // Set after the engine is started or stopped, so that the sender's speed has the last word.
    engine.engineSpeed = float(record[4]) / 255.0f * SPEED_SPAN + IDLE_SPEED;
    return read;
}

void CCombatVehicle::followRemoteTarget(CEntity* target, uint16_t recordFlags)
{
    CTargetTracker* tracker = getPedRecord();
    if (tracker != nullptr)
    {
        // A null target is passed on too, so the tracker does not keep an old one.
        tracker->setTarget(target, true);
    }
    if (target == nullptr)
    {
        return;
    }
    // A record with a target starts the bits afresh; one without leaves them to run out in
    // updateRemoteState.
    remoteLockBits = 0;
    const bool viewed = target == gViewedObject;
    // The numbers cross over: lock kind 1 raises channel 1, kind 2 raises channel 0.
    if ((recordFlags & LOCK_KIND_1) != 0 && viewed)
    {
        raiseFeedback(1);
        remoteLockBits |= LOCK_KIND_1;
    }
    else if ((recordFlags & LOCK_KIND_2) != 0 && viewed)
    {
        raiseFeedback(0);
        remoteLockBits |= LOCK_KIND_2;
    }
}

bool CCombatVehicle::settleRemoteBoarding(uint32_t id, uint16_t recordFlags)
{
    CEntity* boarding = findEntityById(id);
    // An id that finds no object is no error; only an object of the wrong kind makes the record
    // fail.
    if (boarding != nullptr && !boarding->isKindOf(CPedestrian::TAG))
    {
        return false;
    }
    if (!isActivated() || boarding == nullptr)
    {
        return true;
    }
    auto* pedestrian = static_cast<CPedestrian*>(boarding);
    // A pedestrian simulated here receives the sender's answer, accepted or not, as the second
    // argument.
    if (pedestrian->remoteWord == 0)
    {
        pedestrian->cancelBoarding(this, (recordFlags & BOARDING_ACCEPTED) != 0);
    }
    else if (boardingPed != nullptr && boardingPed->remoteWord == 0)
    {
        // Another machine's pedestrian got in first: ours gives up.
        boardingPed->cancelBoarding(this, false);
        boardingPed->setAction(1, 1);
        boardingPed->release();
        boardingPed = nullptr;
        // 0 rather than -1 leaves the record open, so that a new request can be entered at once.
        boardingState = 0;
    }
    return true;
}

void CCombatVehicle::unpackShellBlock(const uint8_t* block, float late)
{
    const uint16_t totals = getU16(block);
    const CVector3 offset(float(int8_t(block[2])) / SHELL_OFFSET_SCALE,
                          float(int8_t(block[3])) / SHELL_OFFSET_SCALE,
                          float(int8_t(block[4])) / SHELL_OFFSET_SCALE);
    for (int k = 0; k < 3; ++k)
    {
        // The difference is taken modulo 16: a copy at 15 that receives 1 from a sender at 17 gets
        // (1 - 15) & 15 = 2. The result is right as long as fewer than 16 strikes were missed.
        const int missed = (((totals >> (4 * k)) & 15) - shellTotals[k]) & 15;
        if (missed != 0)
        {
            // One strike is replayed per kind, however many were missed, since the block holds a
            // single offset. The total still advances by all of them, so the next record does not
            // replay it.
            replayShellStrike(k, vectorAdd(offset, position()), late);
            shellTotals[k] += missed;
        }
    }
}

void CCombatVehicle::updateRemoteState()
{
    if (gGameClock.elapsedTime() - lastStateTime > LOCK_HOLD_TIME)
    {
        remoteLockBits = 0;
    }
    // Raised again on every call, which keeps the warning up between two records.
    if ((remoteLockBits & LOCK_KIND_1) != 0)
    {
        raiseFeedback(1);
    }
    if ((remoteLockBits & LOCK_KIND_2) != 0)
    {
        raiseFeedback(0);
    }
}

void CCombatVehicle::sendRefreshEvent(const uint8_t* record, int count) const
{
    // time in milliseconds, the local player's delay in 1/250 s, network id, viewed flag, length
    std::vector<uint8_t> event(11 + size_t(count));
    putU32(event.data(), uint32_t(gGameClock.elapsedTime() * 1000.0));
    const CNetSession* session = gGameServices != nullptr ? gGameServices->getSession() : nullptr;
    // A delay of 0.1 s is sent as 25; without a session it is 0.
    event[4] =
        uint8_t(int32_t((session != nullptr ? session->getLocalPlayerDelay() : 0.0f) * 250.0f));
    putU32(event.data() + 5, uint32_t(networkId));
    event[9] = gViewedObject == this ? 1 : 0;
    // The length has a single byte, so count must not exceed 255; REFRESH_CAPACITY keeps a record
    // at 231.
    event[10] = uint8_t(count);
    std::copy(record, record + count, event.begin() + 11);
    sendSessionEvent(REFRESH_EVENT, event.data(), int32_t(event.size()));
}

int CCombatVehicle::packWeaponRecord(uint8_t* record, int capacity, int count, bool complete)
{
    // Without a weapon system the offset comes back unchanged and the caller simply goes on from
    // there.
    if (!weaponSystem)
    {
        return count;
    }
    const int weapons =
        weaponSystem->packNetState(record + count, capacity - count, complete, nullptr);
    // A weapon record of 20 bytes at offset 15 gives 35. The failure is tested before adding, or
    // -1 would turn into a plausible offset.
    return weapons < 0 ? -1 : count + weapons;
}

int CCombatVehicle::unpackWeaponRecord(const uint8_t* record, int size, int count, double time)
{
    // Nothing is skipped here, so the offsets match only when sender and copy both have a weapon
    // system or both have none.
    if (!weaponSystem)
    {
        return count;
    }
    const int weapons = weaponSystem->unpackNetState(record + count, size - count, time);
    return weapons < 0 ? -1 : count + weapons;
}
