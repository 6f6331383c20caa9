/*
 * Moves an entity by way of its rigid body and turns its motion into a 21-byte network record and
 * back. The getters read the body and give zeros when there is none, so extrapolation, prediction
 * and packing also run on entities without one. Position changes go through setBodyTransform and
 * setBodyPosition, which keep the entity's transform and its body in step, the body sitting at
 * rigidBodyOrigin and not at the entity's own position. packNetState and unpackNetState share one
 * bit layout with its scales and offsets, so a change to one must be matched in the other.
 */
#include "core/CEntity.h"
#include "physics/CRigidBody.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Being slightly above pi, it keeps a half turn inside its field: a yaw of 3.14159 scales to
// 2047.99, truncates to 2047 and packs as 4095, where a full 2048 would wrap to 0.
constexpr float ANGLE_PI = 3.1416f; // the record's angle constant, not the nearest float to pi

// Truncates toward zero, adds the offset and keeps the low bits of the field.
uint32_t packField(float value, float scale, int32_t offset, uint32_t mask)
{
    const float scaled = value * scale;
    // Out-of-range values wrap like any other; only NaN and huge values need a defined integer.
    const int64_t truncated =
        std::isfinite(scaled) ? int64_t(std::clamp(scaled, -2.0e9f, 2.0e9f)) : 0;
    // The offset lets an unsigned field hold negative values: with scale 160 and offset 32768, -1
    // becomes -160 and is stored as 32608.
    return uint32_t(truncated + offset) & mask;
}

void writeU32(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out[i] = uint8_t(value >> (8 * i));
    }
}

uint32_t readU32(const uint8_t* in)
{
    return uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16) |
           (uint32_t(in[3]) << 24);
}
} // namespace

CVector3 eulerFromMatrix(const CMatrix43& matrix)
{
    const float s = std::clamp(matrix.m[2][1], -1.0f, 1.0f);
    const float pitch = -std::asin(s);
    float yaw = 0.0f;
    float roll = 0.0f;
    // Near straight up or down, both atan2 calls would work on elements close to zero, so roll
    // stays 0 and yaw is read from row 1 instead.
    if (std::fabs(s) < 0.99999988f)
    {
        yaw = std::atan2(matrix.m[2][0], matrix.m[2][2]);
        roll = std::atan2(matrix.m[0][1], matrix.m[1][1]);
    }
    else
    {
        yaw = std::atan2(matrix.m[1][0], matrix.m[1][2]);
    }
    return CVector3(pitch, roll, yaw);
}

void extrapolateTransform(float dt,
                          CMatrix43& matrix,
                          CVector3& velocity,
                          const CVector3& angularVelocity,
                          const CVector3& acceleration)
{
    // Written as a negation so that a NaN step is turned away along with negative and tiny ones.
    if (!(dt >= 0.001f))
    {
        return;
    }
    const float half = 0.5f * dt * dt;
    // The position uses the velocity from before the step, so it must move first: with dt 0.1,
    // velocity 10 and acceleration 2 it moves 1.01, and the velocity then becomes 10.2.
    matrix.m[3][0] += velocity.x * dt + acceleration.x * half;
    matrix.m[3][1] += velocity.y * dt + acceleration.y * half;
    matrix.m[3][2] += velocity.z * dt + acceleration.z * half;
    velocity = CVector3(velocity.x + acceleration.x * dt, velocity.y + acceleration.y * dt,
                        velocity.z + acceleration.z * dt);
    CMatrix43 turn;
    turn.setRotationY(dt * angularVelocity.y);
    CMatrix43 turned;
    matrixMultiply(turned, turn, matrix);
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            matrix.m[row][column] = turned.m[row][column];
        }
    }
}

float CEntity::getMass() { return rigidBody != nullptr ? rigidBody->mass : 0.0f; }

void CEntity::getVelocity(CVector3& out)
{
    out = CVector3(0.0f, 0.0f, 0.0f);
    if (rigidBody != nullptr)
    {
        rigidBody->getVelocity(out);
    }
}

void CEntity::getAcceleration(CVector3& out)
{
    out = rigidBody != nullptr ? rigidBody->acceleration : CVector3(0.0f, 0.0f, 0.0f);
}

void CEntity::getAngularVelocity(CVector3& out)
{
    out = CVector3(0.0f, 0.0f, 0.0f);
    if (rigidBody != nullptr)
    {
        rigidBody->getAngularVelocity(out);
    }
}

float CEntity::getSpeed() { return rigidBody != nullptr ? rigidBody->speed : 0.0f; }

void CEntity::setBodyPosition(const CVector3& point)
{
    transform.m[3][0] = point.x;
    transform.m[3][1] = point.y;
    transform.m[3][2] = point.z;
    if (rigidBody != nullptr)
    {
        CVector3 offset;
        // The offset is turned by the transform's present rotation, so a new orientation must be
        // stored before this runs, as setBodyTransform does.
        transform.rotateVector(offset, rigidBodyOrigin);
        rigidBody->setPosition(vectorAdd(point, offset));
    }
}

void CEntity::setBodyTransform(const CMatrix43& matrix,
                               const CVector3& velocity,
                               const CVector3& angularVelocity)
{
    transform = matrix;
    if (rigidBody != nullptr)
    {
        rigidBody->setState(matrix, velocity, angularVelocity);
        // setState was given the entity's own matrix; this call then puts the body at its
        // reference point.
        setBodyPosition(CVector3(matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]));
    }
}

void CEntity::setVelocity(const CVector3& velocity)
{
    if (rigidBody != nullptr)
    {
        rigidBody->setVelocity(velocity);
    }
}

void CEntity::setAcceleration(const CVector3& acceleration)
{
    if (rigidBody != nullptr)
    {
        rigidBody->setAcceleration(acceleration);
    }
}

void CEntity::syncFromBody()
{
    if (rigidBody == nullptr)
    {
        return;
    }
    CVector3 offset;
    transform.rotateVector(offset, rigidBodyOrigin);
    rigidBody->getTransform(transform);
    transform.m[3][0] -= offset.x;
    transform.m[3][1] -= offset.y;
    transform.m[3][2] -= offset.z;
}

void CEntity::setRigidBody(CRigidBody* body)
{
    if (rigidBody != nullptr)
    {
        // The old reference goes before the new pointer is stored: passing the body already held
        // needs a second reference, or it may be destroyed here.
        rigidBody->release();
    }
    rigidBody = body;
}

void CEntity::getPointVelocity(CVector3& out, const CVector3& point)
{
    if (rigidBody == nullptr)
    {
        out = CVector3(0.0f, 0.0f, 0.0f);
        return;
    }
    CVector3 bodyTurn;
    CVector3 w;
    // The spin is turned from the entity's axes into world axes to match the arm, which runs from
    // the body's position, not the entity's, to the point.
    transform.rotateVector(w, rigidBody->getAngularVelocity(bodyTurn));
    CVector3 velocity;
    CVector3 position;
    rigidBody->getVelocity(velocity);
    out = vectorAdd(velocity,
                    vectorCross(w, vectorSubtract(point, rigidBody->getPosition(position))));
}

void CEntity::extrapolate(float dt)
{
    CVector3 v;
    CVector3 w;
    CVector3 a;
    getVelocity(v);
    getAngularVelocity(w);
    getAcceleration(a);
    CMatrix43 moved = transform;
    extrapolateTransform(dt, moved, v, w, a);
    setBodyTransform(moved, v, w);
}

// Where the entity will be dt + 0.09 s from now. A turning entity goes on along its circle the
// way the extrapolation turns it: a yaw rate w turns its heading (atan2 of the forward row's x and
// z) by w a second, so a positive rate bends the path towards the right row; it travels forward or
// backward by the sign of its turn factor (its driving direction).
void CEntity::predictPosition(CVector3& out, float dt)
{
    const CVector3 p = position();
    if (!(options & OPTION_MOBILE))
    {
        out = p;
        return;
    }
    const float T = dt + 0.09f;
    CVector3 v;
    CVector3 w;
    getVelocity(v);
    getAngularVelocity(w);
    // Below this rate the path is nearly straight, and the radius, speed divided by w.y, would
    // grow without bound.
    if (std::fabs(w.y) < 0.05f)
    {
        out = CVector3(p.x + v.x * T, p.y + v.y * T, p.z + v.z * T);
        return;
    }
    const float direction = getTurnFactor() < 0.0f ? -1.0f : 1.0f;
    const float r = direction * getSpeed() / w.y; // signed: negative when turning left
    const float turned = w.y * T;
    // With speed 10, w.y 0.5 and T 1 driving forward, r is 20 and the arc ends 9.59 ahead and 2.45
    // to the right. With w.y at -0.5 both r and the angle change sign: still 9.59 ahead, but 2.45
    // to the left.
    const float along = r * std::sin(turned);
    const float aside = r * (1.0f - std::cos(turned));
    const CVector3 right(transform.m[0][0], 0.0f, transform.m[0][2]);
    const CVector3 forward(transform.m[2][0], transform.m[2][1], transform.m[2][2]);
    out = CVector3(p.x + along * forward.x + aside * right.x, p.y + along * forward.y,
                   p.z + along * forward.z + aside * right.z);
}

int CEntity::packNetState(uint8_t* record, int capacity, int, int)
{
    if (record == nullptr || capacity < NET_STATE_SIZE)
    {
        return -1;
    }
    const CVector3 euler = eulerFromMatrix(transform); // pitch, roll, yaw
    CVector3 v;
    CVector3 w;
    getVelocity(v);
    getAngularVelocity(w);
    const CVector3 p = position();
    // Fields wrap, so positions come back right only for x and z from 0 to below 4096 and y from 0
    // to below 1024, in steps of 1/256. An x of 100.5 packs as 25728; an x of 4097 would come back
    // as 1.
    const uint32_t word0 = packField(p.x, 256.0f, 0, 0xFFFFF) |
                           (packField(euler.z, 2048.0f / ANGLE_PI, 2048, 0xFFF) << 20);
    const uint32_t word1 = packField(p.z, 256.0f, 0, 0xFFFFF) |
                           (packField(euler.y, 2048.0f / ANGLE_PI, 2048, 0xFFF) << 20);
    const uint32_t word2 =
        packField(p.y, 256.0f, 0, 0x3FFFF) | (packField(v.y, 40.0f, 8192, 0x3FFF) << 18);
    const uint32_t word3 = packField(w.x, 512.0f / ANGLE_PI, 512, 0x3FF) |
                           (packField(w.y, 2048.0f / ANGLE_PI, 2048, 0xFFF) << 10) |
                           (packField(w.z, 512.0f / ANGLE_PI, 512, 0x3FF) << 22);
    const uint32_t vx = packField(v.x, 160.0f, 32768, 0xFFFF);
    const uint32_t vz = packField(v.z, 160.0f, 32768, 0xFFFF);
    writeU32(record, word0);
    writeU32(record + 4, word1);
    writeU32(record + 8, word2);
    writeU32(record + 12, word3);
    record[16] = uint8_t(vx);
    record[17] = uint8_t(vx >> 8);
    record[18] = uint8_t(vz);
    record[19] = uint8_t(vz >> 8);
    record[20] = uint8_t(packField(euler.x, 256.0f / ANGLE_PI, 128, 0xFF));
    return NET_STATE_SIZE;
}

int CEntity::unpackNetState(const uint8_t* record, int size, double time)
{
    if (record == nullptr || size < NET_STATE_SIZE)
    {
        return -1;
    }
    // Stamped only once the record's size is accepted, so a refused record leaves the entity as it
    // was.
    lastStateTime = time;
    const uint32_t word0 = readU32(record);
    const uint32_t word1 = readU32(record + 4);
    const uint32_t word2 = readU32(record + 8);
    const uint32_t word3 = readU32(record + 12);
    const int32_t vxField = int32_t(record[16] | (record[17] << 8));
    const int32_t vzField = int32_t(record[18] | (record[19] << 8));
    const CVector3 p(float(word0 & 0xFFFFF) / 256.0f, float(word2 & 0x3FFFF) / 256.0f,
                     float(word1 & 0xFFFFF) / 256.0f);
    const float yaw = float(int32_t(word0 >> 20) - 2048) / 2048.0f * ANGLE_PI;
    const float roll = float(int32_t(word1 >> 20) - 2048) / 2048.0f * ANGLE_PI;
    // Pitch covers half a turn, unlike yaw and roll, so its offset is 128 but its divisor 256.
    const float pitch = float(int32_t(record[20]) - 128) / 256.0f * ANGLE_PI;
    const CVector3 v(float(vxField - 32768) / 160.0f, float(int32_t(word2 >> 18) - 8192) / 40.0f,
                     float(vzField - 32768) / 160.0f);
    const CVector3 w(float(int32_t(word3 & 0x3FF) - 512) / 1024.0f * 2.0f * ANGLE_PI,
                     float(int32_t((word3 >> 10) & 0xFFF) - 2048) / 4096.0f * 2.0f * ANGLE_PI,
                     float(int32_t(word3 >> 22) - 512) / 1024.0f * 2.0f * ANGLE_PI);
    CMatrix43 matrix;
    matrix.setEuler(yaw, pitch, roll, p);
    setBodyTransform(matrix, v, w);
    // The record carries no acceleration; a value left from before would bend the next
    // extrapolation.
    setAcceleration(CVector3(0.0f, 0.0f, 0.0f));
    return NET_STATE_SIZE;
}
