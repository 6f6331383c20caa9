/*
 * Writes and reads the bunker's network records: a header, the combat-vehicle part, an optional
 * pose and the weapon part, in that order. Each part's length fixes where the next begins, so
 * writer and reader must change together. hasNetState steers the sending: records flow while it is
 * 1, and a bunker that stays asleep sends one complete refresh, drops it to 0 and falls silent.
 * The extra state is a separate six-byte record of the turret's angles and rates.
 */
#include "core/CGameClock.h"
#include "objects/CNetSession.h"
#include "terrain/CTerrain.h"
#include "vehicles/CBunker.h"
#include "vehicles/NetRecord.h"

#include <algorithm>
#include <cmath>

using namespace netrecord;

namespace
{
constexpr uint8_t POSE_FOLLOWS = 0x08;
constexpr uint8_t REFRESH = 0x10;
// Angles up to pi fit a signed 16-bit field: 3.1416 becomes 31416, below 32767.
constexpr float ANGLE_SCALE = 10000.0f; // ten-thousandths of a radian
// The pose is read back unsigned, so coordinates span 0 to 6553.5.
constexpr float POSITION_SCALE = 10.0f; // tenths of a unit

// Heading, pitch and the third angle of a frame, as the pose and the extra state carry them.
float headingOf(const CMatrix43& m) { return std::atan2(m.m[2][0], m.m[2][2]); }
// Rounding can push the element just past 1, where asin gives NaN; the clamp prevents that.
float pitchOf(const CMatrix43& m) { return -std::asin(std::clamp(m.m[2][1], -1.0f, 1.0f)); }
} // namespace

float CBunker::turretYaw() const { return pivotY != nullptr ? headingOf(pivotY->transform) : 0.0f; }

void CBunker::writeHeader(uint8_t* record) const
{
    record[0] = condition(healthPercent());
    const int32_t engineLevel = damage.componentLevel("ENGINE__");
    // Replaces the low three bits alone, so the pose flag set earlier survives; a negative level
    // goes out as 7.
    record[1] = uint8_t((record[1] & ~7) | (engineLevel < 0 ? 7 : engineLevel & 7));
    putU16(record + 2, scaled(turretYaw(), ANGLE_SCALE));
    putU16(record + 4, scaled(barrelPitch(), ANGLE_SCALE));
}

void CBunker::stopForRefresh()
{
    // Same place, zero velocities. Sender and receiver both pass through here for a refresh, so
    // both end at rest with hasNetState 0.
    setBodyTransform(transform, CVector3{}, CVector3{});
    steering = 0.0f;
    setPedal(0.0f);
    hasNetState = 0;
    refreshTime = gGameClock.elapsedTime();
}

int CBunker::packNetState(uint8_t* record, int capacity, int full, int passThrough)
{
    const double now = gGameClock.elapsedTime();
    if (full == 0)
    {
        if (hasNetState == 0 && awake == 0)
        {
            return 0;
        }
        // With the last refresh at 100 s and sleep from 103 s, ordinary records go on until 105 s
        // has passed; then one refresh goes out, and the test above keeps quiet until the bunker
        // wakes.
        if (awake == 0 && now - refreshTime > 5.0)
        {
            stopForRefresh();
            capacity = std::min(capacity, REFRESH_CAPACITY);
        }
        else
        {
            hasNetState = 1;
        }
    }
    if (record == nullptr || capacity < HEADER_SIZE)
    {
        return -1;
    }
    // Flags are or-ed into byte 1, so it has to start at zero.
    std::fill(record, record + 6, 0);
    const bool complete = full != 0 || hasNetState == 0;
    int count = HEADER_SIZE;
    const int vehicle =
        CCombatVehicle::packNetState(record + count, capacity - count, complete, passThrough);
    if (vehicle < 0)
    {
        return -1;
    }
    count += vehicle;
    if (complete)
    {
        record[1] |= POSE_FOLLOWS;
        if (capacity - count < POSE_SIZE)
        {
            return -1;
        }
        const CVector3 p = position();
        uint8_t* pose = record + count;
        putU16(pose, scaled(p.x, POSITION_SCALE));
        putU16(pose + 2, scaled(p.y, POSITION_SCALE));
        putU16(pose + 4, scaled(p.z, POSITION_SCALE));
        putU16(pose + 6, scaled(headingOf(transform), ANGLE_SCALE));
        putU16(pose + 8, scaled(pitchOf(transform), ANGLE_SCALE));
        // The roll the reader's setEuler takes back: from the right row's y, not the forward
        // row's (which would turn a pitch into a roll on the other side).
        putU16(pose + 10, scaled(std::atan2(transform.m[0][1], transform.m[1][1]), ANGLE_SCALE));
        count += POSE_SIZE;
    }
    // Unlike the base call, this takes and returns the running total, so the result is assigned,
    // not added.
    count = packWeaponRecord(record, capacity, count, complete);
    if (count < 0)
    {
        return -1;
    }
    writeHeader(record);
    if (full == 0 && hasNetState == 0)
    {
        record[1] |= REFRESH;
        sendRefreshEvent(record, count);
        return 0;
    }
    return count;
}

int CBunker::unpackNetState(const uint8_t* record, int size, double time)
{
    const double now = gGameClock.elapsedTime();
    if (record == nullptr || size < HEADER_SIZE)
    {
        return -1;
    }
    const int vehicle =
        CCombatVehicle::unpackNetState(record + HEADER_SIZE, size - HEADER_SIZE, time);
    if (vehicle < 0)
    {
        return -1;
    }
    int count = HEADER_SIZE + vehicle;
    if ((record[1] & POSE_FOLLOWS) != 0)
    {
        if (size - count < POSE_SIZE)
        {
            return -1;
        }
        const uint8_t* pose = record + count;
        // Counted even when the pose is ignored, or the weapon record would be read from the wrong
        // offset. An activated bunker keeps its own placing.
        count += POSE_SIZE;
        if (!isActivated())
        {
            const CVector3 old = position();
            CVector3 p(getU16(pose) / POSITION_SCALE, getU16(pose + 2) / POSITION_SCALE,
                       getU16(pose + 4) / POSITION_SCALE);
            // Outside the terrain the position alone is refused; the angles are still taken.
            if (CTerrain::isOutside(p.x, p.z))
            {
                p = old;
            }
            transform.setEuler(getS16(pose + 6) / ANGLE_SCALE, getS16(pose + 8) / ANGLE_SCALE,
                               getS16(pose + 10) / ANGLE_SCALE, p);
        }
    }
    // The shots' replay turns the turret through the angles they carry; the header's own angles
    // and rates, applied below, stand.
    count = unpackWeaponRecord(record, size, count, time);
    if (count < 0)
    {
        return -1;
    }
    // Has to precede the rates below: the stop zeroes steering and pedal, and the rates are copied
    // from them.
    if ((record[1] & REFRESH) != 0)
    {
        stopForRefresh();
    }
    else
    {
        hasNetState = 1;
    }
    // h is a percentage: the hit points are that share of the maximum, and the damage model is
    // set to the percentage itself, which whole hit points would round.
    const float h = float(int8_t(record[0])) * 100.0f / 127.0f;
    // A byte of 64 gives h = 50.39, and with a maximum of 200 that is 100.78, cut to 100. A
    // negative byte gives -1.
    hitPoints = h < 0.0f ? -1 : int32_t(float(maxHitPoints) * h / 100.0f);
    damage.setHealthPercent(maxHitPoints > 0 ? h : 0.0f);
    damage.setComponentLevel("ENGINE__", record[1] & 7);
    if (pivotY != nullptr)
    {
        pivotY->transform.setEuler(getS16(record + 2) / ANGLE_SCALE, 0.0f, 0.0f,
                                   pivotY->transform.row(3));
    }
    if (pivotX != nullptr)
    {
        pivotX->transform.setEuler(0.0f, getS16(record + 4) / ANGLE_SCALE, 0.0f,
                                   pivotX->transform.row(3));
    }
    updatePivotMatrix();
    yawRate = steering;
    pitchRate = getPedal();
    // Step through the time the record spent on the way; one from beyond the catch-up is taken
    // as it stands.
    const double late = catchUpTime(now, time);
    // Runs last, because the step goes on from the angles and rates just set.
    if (late > 0.0 && isActivated())
    {
        update(float(late));
    }
    return count;
}

int CBunker::packExtraState(uint8_t* record) const
{
    CMatrix43 barrel = pivotY != nullptr ? pivotY->transform : CMatrix43();
    if (pivotX != nullptr && pivotY != nullptr)
    {
        // Pitch in the turret's frame, then the turret's yaw: the product holds both angles, read
        // from its forward row below.
        matrixMultiply(barrel, pivotX->transform, pivotY->transform);
    }
    putU16(record, scaled(headingOf(barrel), ANGLE_SCALE));
    putU16(record + 2, scaled(std::asin(std::clamp(-barrel.m[2][1], -1.0f, 1.0f)), ANGLE_SCALE));
    record[4] = fraction(yawRate);
    record[5] = fraction(pitchRate);
    return EXTRA_STATE_SIZE;
}

int CBunker::unpackExtraState(const uint8_t* record)
{
    if (pivotY != nullptr)
    {
        pivotY->transform.setEuler(getS16(record) / ANGLE_SCALE, 0.0f, 0.0f,
                                   pivotY->transform.row(3));
    }
    if (pivotX != nullptr)
    {
        pivotX->transform.setEuler(0.0f, getS16(record + 2) / ANGLE_SCALE, 0.0f,
                                   pivotX->transform.row(3));
    }
    // The sign gives the direction of turn: a byte of -64 becomes about -0.504.
    yawRate = float(int8_t(record[4])) / 127.0f;
    pitchRate = float(int8_t(record[5])) / 127.0f;
    return EXTRA_STATE_SIZE;
}
