#include "core/CGameClock.h"
#include "core/WorldGlobals.h"
#include "objects/CNetSession.h"
#include "vehicles/CCombatVehicle.h"
#include "vehicles/NetRecord.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace netrecord;

namespace
{
constexpr int BASE_SIZE = 9;
constexpr int SHELL_SIZE = 15;
constexpr uint16_t KILLED_FLAG = 0x0001;
constexpr uint16_t BOARDING = 0x0002;
constexpr uint16_t BOARDING_ACCEPTED = 0x0004;
constexpr uint16_t ENGINE_RUNNING = 0x0040;
constexpr uint16_t SHELL_BLOCK = 0x0080;
constexpr float IDLE_SPEED = 1050.0f; // revolutions per minute at engine-speed byte 0
constexpr float SPEED_SPAN = 5450.0f; // up to 6500 at byte 255

uint32_t networkIdOf(CEntity* entity)
{
    return entity != nullptr ? uint32_t(entity->networkId) : 0;
}

CEntity* entityById(uint32_t id)
{
    CObjectHeader* object =
        id != 0 && gGameServices != nullptr ? gGameServices->findObjectById(id) : nullptr;
    return object != nullptr && object->isKindOf(CEntity::TAG) ? static_cast<CEntity*>(object)
                                                               : nullptr;
}
} // namespace

float CCombatVehicle::healthPercent() const
{
    const float most = damage.maxArmor + damage.maxInternal;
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
    if (killed)
    {
        recordFlags |= KILLED_FLAG;
        id = networkIdOf(getKillCredit());
    }
    else if (boardingState > 0)
    {
        recordFlags |= BOARDING | (boardingState == 1 ? BOARDING_ACCEPTED : 0);
    }
    int size = BASE_SIZE;
    if (shells[0] > 0 || shells[1] > 0 || shells[2] > 0)
    {
        if (capacity < SHELL_SIZE)
        {
            return -1;
        }
        recordFlags |= SHELL_BLOCK;
        putU16(record + 9, uint32_t(shellTotals[0] & 15) | uint32_t(shellTotals[1] & 15) << 4 |
                               uint32_t(shellTotals[2] & 15) << 8);
        const float offset[3] = {lastShellOffset.x, lastShellOffset.y, lastShellOffset.z};
        for (int i = 0; i < 3; ++i)
        {
            record[11 + i] = clampedByte(offset[i] * 25.0f);
        }
        const double age = (gGameClock.elapsedTime() - lastShellTime) * 100.0;
        record[14] = uint8_t(std::clamp(int(age), 0, 255));
        size = SHELL_SIZE;
    }
    record[2] = uint8_t(int8_t(int(steering * 127.0f)));
    record[3] = uint8_t(int8_t(int((throttle - brake) * 127.0f)));
    record[4] = uint8_t(int((engine.engineSpeed - IDLE_SPEED) / SPEED_SPAN * 255.0f));
    putU32(record + 5, id);
    if (engine.isRunning() && !killed)
    {
        recordFlags |= ENGINE_RUNNING;
    }
    putU16(record, recordFlags);
    addNetEvents(0, true);
    return size;
}

int CCombatVehicle::unpackNetState(const uint8_t* record, int size, double)
{
    if (record == nullptr || size < BASE_SIZE)
    {
        return -1;
    }
    const uint16_t recordFlags = getU16(record);
    const int read = (recordFlags & SHELL_BLOCK) != 0 ? SHELL_SIZE : BASE_SIZE;
    if (size < read)
    {
        return -1;
    }
    const double now = gGameClock.elapsedTime();
    if ((recordFlags & KILLED_FLAG) == 0 && (stateFlags & KILLED) != 0)
    {
        afterNetUpdate();
    }
    if ((recordFlags & KILLED_FLAG) != 0)
    {
        setKillCredit(entityById(getU32(record + 5)));
        if (isActivated() && (stateFlags & KILLED) == 0)
        {
            die();
        }
    }
    if ((recordFlags & SHELL_BLOCK) != 0 && isActivated())
    {
        // The shells themselves belong to the weapons; the totals keep the two copies in step.
        const uint16_t totals = getU16(record + 9);
        for (int k = 0; k < 3; ++k)
        {
            const int received = (totals >> (4 * k)) & 15;
            shellTotals[k] += (received - shellTotals[k]) & 15;
        }
    }
    float newSteering = float(int8_t(record[2])) / 127.0f;
    float pedal = float(int8_t(record[3])) / 127.0f;
    const double since = now - lastStateTime;
    if (stateInterval > 0.0f && since >= 0.0 && since < stateInterval)
    {
        const float f = float(since / (2.0 * stateInterval));
        newSteering = (1.0f - f) * steering + f * newSteering;
        pedal = (1.0f - f) * getPedal() + f * pedal;
    }
    steering = newSteering;
    setPedal(pedal);
    const bool running = (recordFlags & ENGINE_RUNNING) != 0 && (stateFlags & KILLED) == 0;
    engine.running = running ? 1 : 0;
    engine.engineSpeed = float(record[4]) / 255.0f * SPEED_SPAN + IDLE_SPEED;
    return read;
}

void CCombatVehicle::sendRefreshEvent(const uint8_t* record, int count) const
{
    // time in milliseconds, the player's delay (none here), network id, viewed flag, length
    std::vector<uint8_t> event(11 + size_t(count));
    putU32(event.data(), uint32_t(gGameClock.elapsedTime() * 1000.0));
    putU32(event.data() + 5, uint32_t(networkId));
    event[9] = gViewedObject == this ? 1 : 0;
    event[10] = uint8_t(count);
    std::copy(record, record + count, event.begin() + 11);
    sendSessionEvent(REFRESH_EVENT, event.data(), int32_t(event.size()));
}
