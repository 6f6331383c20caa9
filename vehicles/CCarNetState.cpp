#include "core/CGameClock.h"
#include "core/WorldGlobals.h"
#include "effects/CEmitter.h"
#include "objects/CNetSession.h"
#include "physics/CRigidBody.h"
#include "sound/CSoundManager.h"
#include "terrain/CTerrain.h"
#include "vehicles/CCar.h"
#include "vehicles/CWheel.h"
#include "vehicles/NetRecord.h"

#include <algorithm>
#include <cmath>

using namespace netrecord;

namespace
{
constexpr uint16_t HORN_OR_SIREN = 0x0001;
constexpr uint16_t LIGHTS = 0x0002;
constexpr uint16_t BRAKING = 0x0004;
constexpr uint16_t REST_REFRESH = 0x0008;
constexpr uint16_t SKID_BITS = 0x00F0;
constexpr uint16_t SETTLED = 0x0100;
constexpr uint16_t FULL_RECORD = 0x0200;
constexpr float WIRE_PI = 3.1416f;        // the extra state's angle scale
constexpr double REMOTE_AWAKE_TIME = 2.0; // seconds a received record keeps a copy awake
// The components whose states the header carries, three bits each from bit 0.
const char* const HEADER_COMPONENTS[4] = {"ENGINE__", "BRAKES__", "TRANSMIS", "SUSPENSI"};
} // namespace

void CCar::stopAtRest()
{
    setBodyTransform(transform, CVector3{}, CVector3{});
    steering = 0.0f;
    setPedal(0.0f);
    inMotion = 0;
    lastRestTime = gGameClock.elapsedTime();
}

void CCar::writeHeader(uint8_t* record, bool full)
{
    record[2] = condition(healthPercent());
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
    {
        const int32_t level = damage.componentLevel(HEADER_COMPONENTS[i]);
        word |= uint32_t(level < 0 ? 7 : level & 7) << (3 * i);
    }
    word |= uint32_t(transmissionMode & 7) << 12;
    word |= driveDirection < 0.0f ? 0x8000u : 0u;
    putU16(record + 3, word);
    uint16_t recordFlags = 0;
    if (hasSiren != 0 ? engine.sirenOn != 0 : hornSounded != 0)
    {
        recordFlags |= HORN_OR_SIREN;
    }
    hornSounded = 0;
    recordFlags |= lightsOn != 0 ? LIGHTS : 0;
    recordFlags |= braking != 0 ? BRAKING : 0;
    for (int i = 0; i < 4; ++i)
    {
        const CWheel* wheel = wheels[i];
        if (wheel != nullptr && wheel->skidding != 0)
        {
            recordFlags |= uint16_t(0x10 << i);
        }
    }
    recordFlags |= (stateFlags & AT_REST) != 0 ? SETTLED : 0;
    recordFlags |= full ? FULL_RECORD : 0;
    putU16(record, recordFlags);
}

int CCar::packNetState(uint8_t* record, int capacity, int full, int passThrough)
{
    blendRecord.reset(); // a car that sends its state is not smoothed
    if (full == 0)
    {
        if (inMotion == 0 && awake == 0)
        {
            return 0;
        }
        if (awake == 0 && gGameClock.elapsedTime() - lastRestTime > 5.0)
        {
            stopAtRest();
            capacity = std::min(capacity, REFRESH_CAPACITY);
        }
        else
        {
            inMotion = 1;
        }
    }
    if (record == nullptr || capacity < HEADER_SIZE)
    {
        return -1;
    }
    std::fill(record, record + HEADER_SIZE, 0);
    if (getSpeed() > 200.0f)
    {
        setBodyTransform(transform, CVector3{}, CVector3{});
        die();
    }
    const int complete = full != 0 || inMotion == 0 ? 1 : 0;
    int count = HEADER_SIZE;
    const int vehicle =
        CCombatVehicle::packNetState(record + count, capacity - count, complete, passThrough);
    if (vehicle < 0)
    {
        return -1;
    }
    count += vehicle;
    const int entity =
        CEntity::packNetState(record + count, capacity - count, complete, passThrough);
    if (entity < 0)
    {
        return -1;
    }
    count += entity;
    count = packWeaponRecord(record, capacity, count, complete != 0);
    if (count < 0)
    {
        return -1;
    }
    writeHeader(record, full != 0);
    if (full == 0 && inMotion == 0)
    {
        putU16(record, getU16(record) | REST_REFRESH);
        sendRefreshEvent(record, count);
        return 0;
    }
    return count;
}

void CCar::readHeader(const uint8_t* record)
{
    const uint16_t recordFlags = getU16(record);
    if ((recordFlags & REST_REFRESH) != 0)
    {
        stopAtRest();
    }
    else
    {
        inMotion = 1;
    }
    // p is a percentage: the hit points are that share of the maximum, and the damage model is
    // set to the percentage itself, which whole hit points would round.
    const float p = float(int8_t(record[2])) * 100.0f / 127.0f;
    hitPoints = p < 0.0f ? -1 : int32_t(float(maxHitPoints) * p / 100.0f);
    damage.setHealthPercent(maxHitPoints > 0 ? p : 0.0f);
    const uint16_t word = getU16(record + 3);
    for (int i = 0; i < 4; ++i)
    {
        damage.setComponentLevel(HEADER_COMPONENTS[i], (word >> (3 * i)) & 7);
    }
    transmissionMode = (word >> 12) & 7;
    driveDirection = (word & 0x8000) != 0 ? -1.0f : 1.0f;
    lightsOn = (recordFlags & LIGHTS) != 0 ? 1 : 0;
    (recordFlags & BRAKING) != 0 ? applyFullBrake() : releaseBrake();
    // The siren follows the sender's quietly: a siren switched on while the engine is off waits
    // for the engine. A car without one sounds the horn the sender pressed.
    const bool hornOrSiren = (recordFlags & HORN_OR_SIREN) != 0;
    if (hasSiren != 0)
    {
        if (hornOrSiren != (engine.sirenOn != 0))
        {
            engine.setSiren(hornOrSiren, false);
        }
    }
    else if (hornOrSiren)
    {
        CSoundManager::playSound(hornSound, -1);
    }
    updateBrakeLights();
    updateLights(true, 0.0f);
    remoteSkidBits = uint8_t(recordFlags & SKID_BITS);
    skidding = remoteSkidBits != 0 ? 1 : 0;
    if ((recordFlags & SETTLED) != 0)
    {
        setBodyTransform(transform, CVector3{}, CVector3{});
        stateFlags |= AT_REST;
    }
    else
    {
        stateFlags &= ~AT_REST;
    }
}

int CCar::unpackNetState(const uint8_t* record, int size, double time)
{
    const double now = gGameClock.elapsedTime();
    // Remember what was drawn: a blend still running starts again from its current pose.
    if (blendRecord && blendRecord->startTime + blendTime > now)
    {
        CMatrix43 drawn;
        getTransform(drawn);
        blendRecord->transform = drawn;
    }
    else
    {
        if (!blendRecord)
        {
            blendRecord = std::make_unique<BlendRecord>();
        }
        blendRecord->transform = transform;
    }
    blendRecord->startTime = now;
    // A refused record leaves no blend: the saved row still holds a position, not an offset.
    const auto refuse = [this]
    {
        blendRecord->startTime = 0.0;
        return -1;
    };
    if (record == nullptr || size < HEADER_SIZE)
    {
        return refuse();
    }
    const CVector3 before = blendRecord->transform.row(3);
    int count = HEADER_SIZE;
    const int vehicle = CCombatVehicle::unpackNetState(record + count, size - count, time);
    if (vehicle < 0)
    {
        return refuse();
    }
    count += vehicle;
    const int entity = CEntity::unpackNetState(record + count, size - count, time);
    if (entity < 0)
    {
        return refuse();
    }
    count += entity;
    if (weaponSystem)
    {
        // The shots' replay moves the car through the poses they carry; the record's own pose
        // stands.
        const CMatrix43 pose = transform;
        CVector3 velocity;
        CVector3 spin;
        if (rigidBody != nullptr)
        {
            rigidBody->getVelocity(velocity);
            rigidBody->getAngularVelocity(spin);
        }
        count = unpackWeaponRecord(record, size, count, time);
        setBodyTransform(pose, velocity, spin);
        if (count < 0)
        {
            return refuse();
        }
    }
    const CVector3 p = position();
    if (CTerrain::isOutside(p.x, p.z))
    {
        setBodyPosition(before);
        setVelocity(CVector3{});
        setAcceleration(CVector3{});
    }
    readHeader(record);
    hasNetState = 1;
    // Catch up from the record's time to now in steps of at most 0.1 s; a record from beyond
    // the catch-up is taken where it stands.
    if (rigidBody != nullptr && isActivated() && inMotion != 0 && (stateFlags & AT_REST) == 0)
    {
        for (double left = catchUpTime(now, time); left > 0.0; left -= 0.1)
        {
            stepPhysics(float(std::min(left, 0.1)));
        }
    }
    // A correction of more than 100 units is taken at once rather than blended.
    const CVector3 arrived = position();
    const CVector3 offset(before.x - arrived.x, before.y - arrived.y, before.z - arrived.z);
    if (offset.dot(offset) > 10000.0f)
    {
        blendRecord->startTime = 0.0;
    }
    else
    {
        blendRecord->transform.setRow(3, offset);
    }
    return count;
}

// A car driven from another machine lays the skid marks of the wheels whose bits it received.
void CCar::updateRemoteState()
{
    for (int i = 0; i < 4; ++i)
    {
        if (wheels[i] != nullptr)
        {
            wheels[i]->skidding = (remoteSkidBits & (0x10 << i)) != 0 ? 1 : 0;
            wheels[i]->updateSkidMark(false);
        }
    }
    CCombatVehicle::updateRemoteState();
}

void CCar::clearResortFlag()
{
    if (!isActivated())
    {
        return;
    }
    if (remoteWord != 0)
    {
        if (inMotion == 0)
        {
            CCombatVehicle::clearResortFlag();
            return;
        }
        if (gGameClock.elapsedTime() - lastStateTime < REMOTE_AWAKE_TIME)
        {
            return;
        }
    }
    const bool wheelUp =
        std::any_of(std::begin(wheels), std::end(wheels),
                    [](const CWheel* w) { return w != nullptr && w->airborne != 0; });
    if ((stateFlags & AIRBORNE) != 0 || getSpeed() > 0.25f || wheelUp || smokeSeen())
    {
        return;
    }
    CCombatVehicle::clearResortFlag();
}

// The damage smoke keeps the car awake while it rises within 300 units of the viewed object.
bool CCar::smokeSeen() const
{
    if (exhaustEmitter == nullptr || !exhaustEmitter->enabled || gViewedObject == nullptr)
    {
        return false;
    }
    const CVector3 viewed = gViewedObject->transform.row(3);
    const CVector3 at = position();
    const float dx = viewed.x - at.x;
    const float dz = viewed.z - at.z;
    return dx * dx + dz * dz < 90000.0f;
}

int CCar::packExtraState(uint8_t* record) const
{
    const CVector3 r = transform.row(0);
    const CVector3 u = transform.row(1);
    const CVector3 f = transform.row(2);
    const float yaw = std::atan2(f.x, f.z);
    const float pitch = std::asin(std::clamp(-f.y, -1.0f, 1.0f));
    const float roll = std::atan2(r.y, u.y);
    putU32(record, (scaled(yaw, 2048.0f / WIRE_PI) & 0xFFF) |
                       (scaled(pitch, 512.0f / WIRE_PI) & 0x3FF) << 12 |
                       (scaled(roll, 512.0f / WIRE_PI) & 0x3FF) << 22);
    CVector3 spin;
    CVector3 velocity;
    if (rigidBody != nullptr)
    {
        rigidBody->getAngularVelocity(spin);
        rigidBody->getVelocity(velocity);
    }
    putU16(record + 4, scaled(spin.y, 10000.0f));
    const CVector3 p = transform.row(3);
    putU16(record + 6, scaled(p.x, 10.0f));
    putU16(record + 8, scaled(p.y, 10.0f));
    putU16(record + 10, scaled(p.z, 10.0f));
    putU16(record + 12, scaled(velocity.x, 100.0f));
    putU16(record + 14, scaled(velocity.y, 100.0f));
    putU16(record + 16, scaled(velocity.z, 100.0f));
    return EXTRA_STATE_SIZE;
}

int CCar::unpackExtraState(const uint8_t* record)
{
    const uint32_t angles = getU32(record);
    // Sign-extend the 12- and 10-bit fields.
    const int yaw = int(angles << 20) >> 20;
    const int pitch = int(angles << 10) >> 22;
    const int roll = int(angles) >> 22;
    const CVector3 p(getU16(record + 6) / 10.0f, getU16(record + 8) / 10.0f,
                     getU16(record + 10) / 10.0f);
    CMatrix43 frame;
    frame.setEuler(float(yaw) * WIRE_PI / 2048.0f, float(pitch) * WIRE_PI / 512.0f,
                   float(roll) * WIRE_PI / 512.0f, p);
    const CVector3 velocity(getS16(record + 12) / 100.0f, getS16(record + 14) / 100.0f,
                            getS16(record + 16) / 100.0f);
    setBodyTransform(frame, velocity, CVector3(0.0f, getS16(record + 4) / 10000.0f, 0.0f));
    return EXTRA_STATE_SIZE;
}
