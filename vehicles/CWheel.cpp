/*
 * Simulates and draws one wheel of a car: ground contact, spring, tyre forces, skid marks,
 * particles and a flat low-detail picture. setupSuspension comes first, since without its spring
 * updateSuspension reports the wheel as airborne. In a step, updateSuspension finds springForce,
 * airborne and slipVelocity, driveForce and tyreForce turn them into forces in the car's frame and
 * may latch a skid, and updateSkid then keeps or ends it. update decides inWater, which feeds back
 * into the drag and the skid marks.
 */
#include "vehicles/CWheel.h"

#include "core/ArchiveStream.h"
#include "core/CGameConfig.h"
#include "core/CRandom.h"
#include "display/CCameraView.h"
#include "display/CClipRect.h"
#include "display/CDisplayManager.h"
#include "display/CVertexPool.h"
#include "display/CameraGlobals.h"
#include "display/PolygonRecord.h"
#include "display/Vertex.h"
#include "effects/CEffectManager.h"
#include "effects/CWake.h"
#include "effects/EffectGlobals.h"
#include "effects/ViewVertex.h"
#include "meshes/CLightManager.h"
#include "objects/CSkidMark.h"
#include "terrain/CCluster.h"
#include "terrain/CSurfaceQualityTable.h"
#include "terrain/CTerrain.h"
#include "terrain/WaterLevel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace
{
constexpr float PI = 3.14159265f;
constexpr float TWO_PI = 2.0f * PI;
constexpr float ROLL_ANGLE_LIMIT = 1608.4955f; // 256 turns
constexpr float SLOPE_FADE = 7.4626865f;       // grip is gone where the normal's y is 0.866
constexpr float MIN_RADIUS = 0.01f;            // a mount at or below the car's origin
constexpr float MIN_REST_COMPRESSION = 0.0001f;
constexpr float LOW_DETAIL_SIZE = 1.1f; // half height of the quads over the radius
constexpr float LOW_DETAIL_SIDE = 0.25f;
constexpr int32_t LOW_DETAIL_RENDER_STATE = 12;

// Surface particle kinds of the surface table and the effect kinds they throw.
constexpr int32_t DUST_LIGHT = 2;
constexpr int32_t DUST_DARK = 3;
constexpr int32_t TIRE_SMOKE = 4;
constexpr int32_t WATER_SPRAY = 29;
constexpr int32_t DIRT_DARK = 30;
constexpr int32_t DIRT_LIGHT = 31;
constexpr int32_t SNOW = 32;
constexpr int32_t GRASS = 34;
constexpr int32_t LEAVES = 35;
constexpr int32_t NO_EFFECT = -1;

float effectsLevel() { return gGameConfig != nullptr ? gGameConfig->specialEffectsSlider : 1.0f; }

bool skidMarksOn() { return gGameConfig == nullptr || gGameConfig->skidMarks; }

CVector3 along(const CVector3& p, float k, const CVector3& d)
{
    return {p.x + k * d.x, p.y + k * d.y, p.z + k * d.z};
}
} // namespace

CWheel::CWheel(CHierarchyNode* parentNode, int32_t placementBits)
    : CHierarchyNode(parentNode, nullptr), placement(placementBits)
{
    if (gDisplayManager != nullptr)
    {
        sideTexture = gDisplayManager->findTexture("whl_side.tga", TEXTURE_LOAD, 0);
        treadTexture = gDisplayManager->findTexture("whl_edge.bmp", TEXTURE_LOAD, 0);
    }
}

CWheel::~CWheel()
{
    if (skidMark != nullptr)
    {
        skidMark->release();
    }
}

bool CWheel::save(FILE* stream)
{
    writeFloat(stream, slickTimer);
    return true;
}

bool CWheel::load(FILE* stream) { return readFloat(stream, slickTimer); }

// Sends the last compression as a 16-bit fraction, low byte first: 0.5 becomes 32768, the bytes
// 0x00 and 0x80. A wheel without a spring sends 0, so the size is the same.
int CWheel::packNetState(uint8_t* buffer, int size) const
{
    if (size < 2)
    {
        return -1;
    }
    const float last = spring ? spring->lastCompression : 0.0f;
    // Compressions outside 0..1 do not fit the 16 bits: they are clamped rather than wrapped.
    const uint32_t value = uint32_t(std::clamp(last * 65536.0f, 0.0f, 65535.0f));
    buffer[0] = uint8_t(value & 0xFF);
    buffer[1] = uint8_t(value >> 8);
    return 2;
}

// The value lands in lastCompression, where the next updateSuspension takes its damping rate from.
// Without a spring the two bytes still count as read.
int CWheel::unpackNetState(const uint8_t* buffer, int size)
{
    if (size < 2)
    {
        return -1;
    }
    if (spring)
    {
        spring->lastCompression = float(uint32_t(buffer[0]) | uint32_t(buffer[1]) << 8) / 65536.0f;
    }
    return 2;
}

// The mount's height over the car's origin is taken as the wheel radius, and the spring is sized
// to carry staticLoad at the rest compression. With a radius of 0.4, a fraction of 0.25 and a load
// of 4000, restOffset is -0.1, rest is 0.1 and the stiffness 40000, which gives 4000 again at
// rest.
void CWheel::setupSuspension(float staticLoad,
                             float restCompressionFraction,
                             float gripValue,
                             float skidGripValue,
                             float rollingDragValue,
                             float brakeTorque)
{
    restFrame = CMatrix43();
    if (parent != nullptr)
    {
        restFrame = transform;
        // Stops short of the root's own transform, so restFrame ends up in the car's space and not
        // in the world.
        for (const CHierarchyNode* node = parent; node->parent != nullptr; node = node->parent)
        {
            matrixMultiply(restFrame, restFrame, node->transform);
        }
    }
    if (spring)
    {
        // Set up again (a respawn): the mesh has ridden up and down since, the mount has not.
        restFrame.setRow(3, mountPoint);
    }
    mountPoint = restFrame.row(3);
    radius = std::max(mountPoint.y, MIN_RADIUS);
    invRadius = 1.0f / radius;
    bumpTravel = 0.2f * radius;
    restOffset = -restCompressionFraction * radius;
    grip = gripValue;
    skidGrip = skidGripValue;
    rollingDrag = rollingDragValue;
    maxBrakeForce = brakeTorque * invRadius;
    // The floor keeps the stiffness finite when the fraction is 0.
    const float rest = std::max(-restOffset, MIN_REST_COMPRESSION);
    const float k = staticLoad / rest;
    const float c = 1.5f * std::sqrt(std::max(staticLoad / 19.6f * k, 0.0f));
    spring = CWheelSpring{k, c, rest, rest, k * rest};
    springForce = spring->force;
    stiffness = k;
    damping = c;
    // Needs the spring made above, or the compression found would not be stored; lastWakePoint
    // below needs the contact point it sets.
    probeGround();
    lastWakePoint = CVector3(contactPoint.x, groundHeight, contactPoint.z);
}

// Probes at the lowest point of the fully extended wheel and takes the ground's height above it as
// the compression. With a radius of 0.4, restOffset -0.1 and bumpTravel 0.08, a depth of 0.1 puts
// the wheel at its mount, 0 lets it hang 0.1 lower and 0.3 is stopped 0.08 above. A depth of
// exactly 0 still counts as contact.
void CWheel::probeGround()
{
    const CMatrix43& body = getRoot()->transform;
    const CVector3 up = body.row(1);
    const CVector3 centre = mountPoint.transformPoint(body);
    contactPoint = along(centre, -radius, up);
    const CVector3 probe = along(contactPoint, restOffset, up);
    groundHeight = groundHeightAt(probe.x, probe.y, probe.z, &groundNormal, &surface, true);
    if (slickTimer > 0.0f)
    {
        // While the slick timer runs, this replaces the surface found, so grip, rolling drag and
        // particles follow the slick one.
        surface = gSlickSurface;
    }
    float depth = groundHeight - probe.y;
    airborne = depth < 0.0f ? 1 : 0;
    depth = std::max(depth, 0.0f);
    if (spring)
    {
        spring->compression = depth;
    }
    const float offset = std::min(restOffset + depth, bumpTravel);
    // restFrame holds the wheel's lowest point, which computeSlip uses as its lever arm, while
    // transform holds the centre.
    restFrame.m[3][1] = mountPoint.y - radius + offset;
    transform.m[3][1] = mountPoint.y + offset;
}

// restFrame gets the steering alone and transform the steering and the roll, so slip and forces
// are measured along axes that do not turn with the tyre.
void CWheel::spin(float steerAngle, float speed, float dt)
{
    rollSpeed = speed;
    rollAngle += dt * rollSpeed * invRadius;
    // The negated test also catches a NaN angle, which would fail a plain greater-than and stay
    // for good.
    if (!(std::fabs(rollAngle) <= ROLL_ANGLE_LIMIT))
    {
        rollAngle = 0.0f;
    }
    while (rollAngle > TWO_PI)
    {
        rollAngle -= TWO_PI;
    }
    while (rollAngle < 0.0f)
    {
        rollAngle += TWO_PI;
    }
    const CVector3 rest = restFrame.row(3);
    restFrame.setRotationY(steerAngle);
    restFrame.setRow(3, rest);
    transform.setEuler(steerAngle, rollAngle, 0.0f, transform.row(3));
}

// Answers how far the wheel is pushed past bumpTravel, otherwise 0: with restOffset -0.1,
// bumpTravel 0.08 and a compression of 0.3 that is 0.12.
float CWheel::updateSuspension(float dt,
                               bool lockedWheel,
                               float torque,
                               const CVector3& velocity,
                               const CVector3& angularVelocity)
{
    probeGround();
    driveTorque = torque;
    // Cleared at the start of the step, so a latch found by updateSkid was set during this same
    // step.
    skidLatch = 0;
    locked = lockedWheel ? 1 : 0;
    if (locked != 0)
    {
        skidLatch = 1;
        skidding = 1;
    }
    computeSlip(velocity, angularVelocity);
    if (!spring)
    {
        springForce = 0.0f;
        airborne = 1;
        return 0.0f;
    }
    // A tiny dt gives no rate instead of a huge one. lastCompression may only be overwritten after
    // this.
    const float rate = dt > 0.0001f ? (spring->compression - spring->lastCompression) / dt : 0.0f;
    const float force = spring->stiffness * spring->compression + spring->damping * rate;
    spring->lastCompression = spring->compression;
    spring->force = force;
    springForce = force;
    // In a fast rebound the damping can outweigh the spring. The ground cannot pull, so the wheel
    // counts as airborne for this step.
    if (force <= 0.0f)
    {
        springForce = 0.0f;
        airborne = 1;
        return 0.0f;
    }
    if (restOffset + spring->compression > bumpTravel)
    {
        // The doubled force raises the grip as well, since gripForce scales with it; spring->force
        // keeps the single value.
        springForce *= 2.0f;
        return spring->compression + restOffset - bumpTravel;
    }
    return 0.0f;
}

// Finds the velocity of the contact point in the steered wheel's frame, x sideways and z along the
// rolling direction. velocity comes in world space and is turned into the car's, but
// angularVelocity is crossed with a car-space arm and must already be in that space.
void CWheel::computeSlip(const CVector3& velocity, const CVector3& angularVelocity)
{
    CVector3 local;
    getRoot()->transform.inverseRotateVector(local, velocity);
    const CVector3 turning = vectorCross(angularVelocity, restFrame.row(3));
    const CVector3 point = vectorAdd(local, turning);
    restFrame.inverseRotateVector(slipVelocity, point);
}

float CWheel::gripForce() const
{
    return (surface != nullptr ? surface->friction : 1.0f) * springForce;
}

// The slope factor is 1 on level ground, 0.5 at a normal y of 0.933 and 0 from 0.866 down. A force
// within the limit comes back unchanged, and limitForceMarkSkid and exceedsGrip rely on that when
// they compare for equality.
float CWheel::limitForce(float force) const
{
    const float slope = std::max(0.0f, 1.0f + SLOPE_FADE * (groundNormal.y - 1.0f));
    const float limit = gripForce() * slope * (skidding != 0 ? skidGrip : grip);
    if (std::fabs(force) <= limit)
    {
        return force;
    }
    return force > 0.0f ? limit : -limit;
}

float CWheel::limitForceMarkSkid(float force, bool alwaysMark)
{
    const float limited = limitForce(force);
    if (limited == force)
    {
        return force;
    }
    // Without alwaysMark, a clipped force starts a skid only above a slip speed of 1, so braking a
    // nearly still wheel starts none.
    if (alwaysMark || slipVelocity.dot(slipVelocity) > 1.0f)
    {
        skidding = 1;
        skidLatch = 1;
    }
    return limited;
}

bool CWheel::exceedsGrip(float torque) const
{
    const float force = torque * invRadius;
    return limitForce(force) != force;
}

// 0 is fully extended and 1 is at bumpTravel; a wheel pushed further gives more than 1.
float CWheel::suspensionTravel() const
{
    const float travel = bumpTravel - restOffset;
    return spring && travel > 0.0f ? spring->compression / travel : 0.0f;
}

void CWheel::driveForce(CVector3& out)
{
    out = CVector3{};
    if (airborne != 0)
    {
        return;
    }
    // A locked wheel still passes on the spring force but no drive.
    const float fz = locked != 0 ? 0.0f : limitForceMarkSkid(driveTorque * invRadius, true);
    restFrame.rotateVector(out, CVector3(0.0f, springForce, fz));
}

void CWheel::tyreForce(CVector3& out, float brake, float lateralGain, float extraDrag)
{
    out = CVector3{};
    if (airborne != 0)
    {
        return;
    }
    const float vx = slipVelocity.x;
    const float vz = slipVelocity.z;
    const float b = locked != 0 ? 1.0f : brake;
    float fz = 0.0f;
    if (b > 0.00001f)
    {
        // The brake force grows with the forward slip, so it fades out towards a standstill. With
        // the brake at 1 it reaches maxBrakeForce at a speed of about 3.3.
        fz = std::clamp(-b * maxBrakeForce * 0.3f * vz, -maxBrakeForce, maxBrakeForce);
        fz = limitForceMarkSkid(fz, false);
    }
    const float g = gripForce();
    // Read only after the brake force, whose call may have started a skid and so switched the
    // limit to skidGrip.
    const float limit = g * (skidding != 0 ? skidGrip : grip);
    float fx = std::clamp(-(g * grip) * lateralGain * vx, -limit, limit);
    const float total = fx * fx + fz * fz;
    // Sideways and braking force share one limit: 3 and 4 make 5 together, so under a limit of 4
    // both are scaled by 0.8, to 2.4 and 3.2.
    if (total > limit * limit)
    {
        const float k = limit / std::sqrt(total);
        fx *= k;
        fz *= k;
    }
    float resistance = surface != nullptr ? surface->rollingResistance : 1.0f;
    if (resistance < 0.00001f)
    {
        resistance = 1.0f;
    }
    // Applied after the shared limit, so this drag is not capped by the grip.
    const float drag = resistance * rollingDrag * (inWater != 0 ? 20.0f : 1.0f);
    fx -= drag * vx;
    fz -= drag * vz;
    if (extraDrag > 0.0f)
    {
        fx -= extraDrag * vx;
        fz -= extraDrag * vz;
    }
    restFrame.rotateVector(out, CVector3(fx, 0.0f, fz));
}

// A skid latched in this step stands. Otherwise sideways slip above SKID_SLIP starts one, and a
// running skid goes on only while the tyre turns against its travel or outruns it by more than
// SKID_SLIP; at a wheelRpm of 0 it ends.
void CWheel::updateSkid(const CVector3& velocity, const CVector3& angularVelocity, float wheelRpm)
{
    if (airborne != 0)
    {
        skidding = 0;
    }
    else if (skidLatch == 0)
    {
        computeSlip(velocity, angularVelocity);
        if (std::fabs(slipVelocity.x) > SKID_SLIP)
        {
            skidLatch = 1;
            skidding = 1;
        }
        else if (skidding != 0)
        {
            bool goesOn = false;
            if (wheelRpm != 0.0f)
            {
                // Turns revolutions per minute into rim speed: 600 at a radius of 0.4 gives 20 *
                // PI * 0.4, about 25.1.
                const float surfaceSpeed = wheelRpm * (1.0f / 30.0f) * PI * radius;
                goesOn = surfaceSpeed * slipVelocity.z < 0.0f ||
                         std::fabs(surfaceSpeed) - std::fabs(slipVelocity.z) > SKID_SLIP;
            }
            skidLatch = goesOn ? 1 : 0;
            skidding = goesOn ? 1 : 0;
        }
    }
    updateSkidMark(false);
}

void CWheel::updateSkidMark(bool force)
{
    if (!force && (skidding == 0 || airborne != 0 || inWater != 0))
    {
        // This clears skidding too, so a wheel in water stops skidding as well as marking, unless
        // force is set.
        endSkidMark();
        return;
    }
    const CVector3 point(contactPoint.x, groundHeight, contactPoint.z);
    if (!skidMarksOn())
    {
        return;
    }
    if (skidMark == nullptr)
    {
        skidMark = new CSkidMark(point);
        return;
    }
    // A mark returned here takes the old one's place, and the wheel's single reference moves over
    // to it.
    if (CSkidMark* next = skidMark->addPoint(point))
    {
        skidMark->release();
        skidMark = next;
    }
}

void CWheel::endSkidMark()
{
    skidding = 0;
    if (skidMark != nullptr)
    {
        skidMark->release();
        skidMark = nullptr;
    }
}

void CWheel::update(float dt)
{
    if (dt == 0.0f)
    {
        return;
    }
    const CVector3 c = contactPoint;
    inWater = 0;
    float step = 1.5f;
    if (gTerrain != nullptr)
    {
        int32_t index = gTerrain->clusterIndexAt(c.x, c.z);
        if (index < 0 || index > OUTSIDE_INDEX)
        {
            index = gTerrain->outsideIndex;
        }
        const CCluster* cluster = gTerrain->getCluster(index);
        if (cluster != nullptr && (cluster->flags & CLUSTER_UNDER_WATER) != 0 && c.y < gWaterLevel)
        {
            inWater = 1;
            if (effectsLevel() > 0.01f)
            {
                step = 0.5f;
                const CVector3 travel = vectorSubtract(c, lastWakePoint);
                // The length is squared, so a wake is laid once the wheel is more than 2 units
                // from the last one.
                if (travel.dot(travel) > 4.0f)
                {
                    (new CWake(c, &travel, rollSpeed))->release();
                    lastWakePoint = c;
                }
            }
        }
    }
    // Has to follow the water test, which settles both the spacing and the kind of particle.
    emitParticles(step);
    if (slickTimer >= 0.0f)
    {
        slickTimer -= dt;
    }
    CHierarchyNode::update(dt);
}

// Spaces the puffs by distance travelled, not by frames. With a step of 1.5 and 4 units since
// lastEmitPoint, puffs fall at 1.5 and 3.0; lastEmitPoint stays at 3.0, so the last unit counts
// towards the next call.
void CWheel::emitParticles(float step)
{
    const float level = effectsLevel();
    if (level <= 0.01f)
    {
        emitted = 0;
        return;
    }
    // The floor of 13 lets a slow or locked wheel that skids pass the threshold of 6.
    const float speed =
        skidding != 0 ? std::max(std::fabs(rollSpeed), 13.0f) : std::fabs(rollSpeed);
    if (speed <= 6.0f || surface == nullptr)
    {
        emitted = 0;
        return;
    }
    const CVector3 c = contactPoint;
    CVector3 start = c;
    CVector3 stepVector;
    float remaining = 0.0f;
    if (emitted != 0)
    {
        const CVector3 d = vectorSubtract(c, lastEmitPoint);
        const float length = d.length();
        if (length > 0.0f)
        {
            stepVector = vectorScale(step / length, d);
        }
        start = vectorAdd(lastEmitPoint, stepVector);
        remaining = length - step;
    }
    const int32_t kind = surface->particle;
    while (remaining >= 0.0f)
    {
        // Shifts the puff by up to an eighth of stepVector times step. start itself stays
        // unshifted, so the shifts do not add up along the trail.
        const float jitter = float(std::rand() % 500 - 250) * step / 2000.0f;
        const CVector3 point = along(start, jitter, stepVector);
        int32_t a = NO_EFFECT;
        int32_t b = NO_EFFECT;
        if (inWater != 0)
        {
            a = WATER_SPRAY;
        }
        else if (airborne == 0)
        {
            switch (kind)
            {
            case DUST_LIGHT:
            case DUST_DARK:
                b = kind;
                break;
            case TIRE_SMOKE:
                b = skidding != 0 ? TIRE_SMOKE : NO_EFFECT;
                break;
            case DIRT_DARK:
            case DIRT_LIGHT:
            case SNOW:
            case GRASS:
                a = kind;
                break;
            case LEAVES:
                a = DIRT_DARK;
                b = (random15() & 3) == 0 ? LEAVES : NO_EFFECT;
                break;
            default:
                break;
            }
        }
        // Stays 0 when nothing is thrown, so an airborne or bare stretch breaks the trail and the
        // next puff starts at the contact point.
        emitted = 0;
        bool near = false;
        if (gCameraView != nullptr && (a != NO_EFFECT || b != NO_EFFECT))
        {
            CVector3 inView;
            gCameraView->worldToViewPoint(inView, point);
            // The depth limit is 100 at an effects level of 0.5 and 150 at 1. Beyond it nothing is
            // spawned, but the trail still advances.
            near = inView.z < level * 100.0f + 50.0f;
        }
        if (a != NO_EFFECT)
        {
            if (near && gEffectManager != nullptr)
            {
                const CVector3 parameters(0.0f, (placement & REAR) != 0 ? 3.0f : 1.0f, speed);
                gEffectManager->spawn(a, &point, &parameters, nullptr, 0.0f);
            }
            emitted = 1;
            lastEmitPoint = start;
        }
        if (b != NO_EFFECT)
        {
            if (near && gEffectManager != nullptr)
            {
                const CVector3 parameters(0.0f, 0.0f, speed);
                gEffectManager->spawn(b, &point, &parameters, nullptr, 0.0f);
            }
            emitted = 1;
            lastEmitPoint = start;
        }
        remaining -= step;
        start = vectorAdd(start, stepVector);
    }
}

bool CWheel::drawAt(const CMatrix43& matrix, CView* view)
{
    if (isHidden())
    {
        return true;
    }
    // The low-detail branch draws through the camera, and this tag test is what permits the
    // static_cast below.
    if (lowDetail == 0 || view == nullptr || !view->isKindOf(CAMERA_VIEW_TAG))
    {
        CObjectHeader::draw(matrix, view);
        return true;
    }
    CCameraView& camera = *static_cast<CCameraView*>(view);
    const float h = radius * LOW_DETAIL_SIZE;
    const float o = (placement & RIGHT) != 0 ? -LOW_DETAIL_SIDE : LOW_DETAIL_SIDE;
    const CVector3 centre = matrix.row(3);
    const CVector3 axle = matrix.row(0);
    const uint32_t colour =
        camera.lightManager ? camera.lightManager->colourAt(centre, axle) : 0xFFFFFFFFu;
    CVector3 inView;
    camera.worldToViewPoint(inView, centre);
    const uint8_t fog = camera.fogFactorAt(inView.z + 0.5f);

    const CVector3 side[4] = {{o, h, -h}, {o, h, h}, {o, -h, h}, {o, -h, -h}};
    drawQuad(camera, matrix, side, colour, fog, sideTexture);

    // The tread stands upright at the wheel centre: it keeps the axle but does not roll.
    CVector3 f = vectorCross(axle, CVector3(0.0f, 1.0f, 0.0f));
    const float length = f.length();
    // An axle pointing straight up gives a zero cross product, which must not be divided by.
    if (length > 0.0f)
    {
        f = vectorScale(0.9999999f / length, f);
    }
    CMatrix43 upright;
    upright.setRow(0, axle);
    upright.setRow(1, vectorCross(f, axle));
    upright.setRow(2, f);
    upright.setRow(3, centre);
    const CVector3 tread[4] = {{0.0f, h, 0.0f}, {o, h, 0.0f}, {o, -h, 0.0f}, {0.0f, -h, 0.0f}};
    drawQuad(camera, upright, tread, colour, fog, treadTexture);
    return true;
}

void CWheel::drawQuad(CCameraView& view,
                      const CMatrix43& frame,
                      const CVector3 corners[4],
                      uint32_t colour,
                      uint8_t fog,
                      int32_t texture)
{
    // When the pool has no room for four vertices the quad is left out.
    const std::optional<uint16_t> first = view.vertexPool->alloc(4);
    if (!first)
    {
        return;
    }
    const TexCoord uv[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    const CClipRect& clip = *view.clipRect;
    for (uint16_t k = 0; k < 4; ++k)
    {
        CVector3 p;
        view.worldToViewPoint(p, corners[k].transformPoint(frame));
        Vertex& v = (*view.vertexPool)[static_cast<uint16_t>(*first + k)];
        setViewVertex(v, p, colour, uv[k].u, uv[k].v, clip);
        v.fog = fog;
    }
    const uint16_t f = *first;
    const PolygonRecord quad{4,
                             {f, static_cast<uint16_t>(f + 1), static_cast<uint16_t>(f + 2),
                              static_cast<uint16_t>(f + 3)}};
    view.setRenderState(LOW_DETAIL_RENDER_STATE, texture, -1, 8);
    view.submitPolygons(&quad, 1, true);
    // Comes after the submission, because the polygon names its vertices by their index in the
    // pool.
    view.vertexPool->reset();
}
