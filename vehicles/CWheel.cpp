#include "vehicles/CWheel.h"

#include "core/ArchiveStream.h"
#include "core/CGameConfig.h"
#include "meshes/CMesh.h"
#include "terrain/CSurfaceQualityTable.h"
#include "terrain/CTerrain.h"
#include "vehicles/CCar.h"

#include <algorithm>
#include <cmath>

CWheel::CWheel(CCar* owner, int32_t positionCode)
    : CHierarchyNode("wheel"), car(owner), code(positionCode)
{
}

bool CWheel::save(FILE* stream)
{
    writeFloat(stream, slickTimer);
    return true;
}

bool CWheel::load(FILE* stream) { return readFloat(stream, slickTimer); }

void CWheel::update(float dt)
{
    if (slickTimer >= 0.0f)
    {
        slickTimer -= dt;
    }
    CHierarchyNode::update(dt);
}

void CWheel::setParameters(
    float load, float spring, float tyreFriction, float skid, float rate, float brake)
{
    staticLoad = load;
    springLength = spring;
    friction = tyreFriction;
    skidFriction = skid;
    relaxation = rate;
    brakeTorque = brake;
    mountPoint = transform.row(3);
    const CMesh* mesh = getCurrentMesh();
    if (mesh != nullptr && !mesh->positions.empty())
    {
        CVector3 low;
        CVector3 high;
        mesh->getTransformedBounds(low, high, CMatrix43());
        radius = std::max(0.5f * (high.y - low.y), 0.05f);
    }
    inverseRadius = 1.0f / radius;
    brakeFactor = brakeTorque * inverseRadius;
    const float rest = 0.5f * std::max(springLength, 0.01f);
    stiffness = staticLoad / rest;
    const float quarterMass = staticLoad / std::max(gGravity, 0.01f);
    damping = 2.0f * DAMPING_RATIO * std::sqrt(stiffness * quarterMass);
    groundGap = -rest;
}

void CWheel::extendedHub(CVector3& hub, CVector3& up) const
{
    const CMatrix43& frame = car->transform;
    up = frame.row(1);
    hub = mountPoint.transformPoint(frame);
    const float rest = 0.5f * springLength;
    hub = CVector3(hub.x - up.x * rest, hub.y - up.y * rest, hub.z - up.z * rest);
}

float CWheel::updateSuspension(
    float dt, bool locked, float drive, const CVector3& velocity, const CVector3& spin)
{
    (void)velocity;
    (void)spin;
    CVector3 hub;
    CVector3 up;
    extendedHub(hub, up);
    CVector3 normal{0.0f, 1.0f, 0.0f};
    const float bottom = hub.y - radius;
    const float ground = groundHeightAt(hub.x, hub.y, hub.z, &normal, &surface, true);
    if (slickTimer > 0.0f)
    {
        surface = gSlickSurface; // a wheel that crossed an oil slick rides on oil for a while
    }
    const float previous = compression;
    compression = up.y > 0.3f ? ground - bottom : 0.0f;
    driveForce = 0.0f;
    if (compression <= 0.0f)
    {
        compression = 0.0f;
        normalForce = 0.0f;
        inAir = 1;
        grip = 0;
        return 0.0f;
    }
    const float rate = inAir != 0 ? 0.0f : (compression - previous) / std::max(dt, 1e-4f);
    float force = stiffness * compression + damping * rate;
    float depth = 0.0f;
    if (compression > springLength)
    {
        depth = compression - springLength;
        force *= 2.0f;
    }
    if (force <= 0.0f)
    {
        normalForce = 0.0f;
        inAir = 1;
        grip = 0;
        return depth;
    }
    inAir = 0;
    normalForce = force;
    groundNormal = normal;
    CMatrix43 inverse;
    car->transform.inverse(inverse);
    contactPoint = CVector3(hub.x, ground, hub.z).transformPoint(inverse);
    if (!locked)
    {
        const float limit = friction * normalForce;
        driveForce = std::clamp(drive * inverseRadius, -limit, limit);
    }
    grip = isTractionLimited(drive) ? 0 : 1;
    return depth;
}

void CWheel::getForce(CVector3& out) const
{
    out = inAir != 0 ? CVector3{} : CVector3{0.0f, normalForce, driveForce};
}

void CWheel::getAxes(CVector3& forward, CVector3& right) const
{
    const CMatrix43& frame = car->transform;
    const float c = std::cos(steerAngle);
    const float s = std::sin(steerAngle);
    const CVector3 f = frame.row(2);
    const CVector3 r = frame.row(0);
    forward = CVector3(f.x * c + r.x * s, f.y * c + r.y * s, f.z * c + r.z * s);
    right = CVector3(r.x * c - f.x * s, r.y * c - f.y * s, r.z * c - f.z * s);
}

void CWheel::getTyreForce(CVector3& out, const CVector3& velocity, float brakeValue, bool locked)
{
    out = CVector3{};
    if (inAir != 0)
    {
        return;
    }
    CVector3 forward;
    CVector3 right;
    getAxes(forward, right);
    const float along = velocity.dot(forward);
    const float across = velocity.dot(right);
    const float limit = (locked ? skidFriction : friction) * normalForce;
    float side = -std::clamp(across / GRIP_SLIP_SPEED, -1.0f, 1.0f) * limit;
    float back = -std::clamp(along / BRAKE_SLIP_SPEED, -1.0f, 1.0f);
    back *= locked ? limit : std::min(brakeValue * brakeFactor, limit);
    const float total = std::sqrt(side * side + (back + driveForce) * (back + driveForce));
    if (total > limit && total > 0.0f)
    {
        // Past the grip circle the tyre slides with its sliding friction.
        const float scale = skidFriction * normalForce / total;
        side *= scale;
        back *= scale;
        grip = 0;
    }
    out = CVector3(right.x * side + forward.x * back, right.y * side + forward.y * back,
                   right.z * side + forward.z * back);
}

bool CWheel::isTractionLimited(float drive) const
{
    return inAir != 0 || std::fabs(drive * inverseRadius) > friction * normalForce;
}

void CWheel::resetContact()
{
    grip = 0;
    inAir = 1;
    compression = 0.0f;
    normalForce = 0.0f;
    driveForce = 0.0f;
}

void CWheel::getGroundPoint(CVector3& out) const
{
    CVector3 hub;
    CVector3 up;
    extendedHub(hub, up);
    const float ground = groundHeightAt(hub.x, hub.y, hub.z, nullptr, nullptr, true);
    out = CVector3(hub.x, hub.y - radius - ground, hub.z);
}
