/*
 * Flies a launched shot step by step. The init method places it at its launcher, records who fired
 * and who is credited, and may bend its aim; update then ages it, moves it, applies acceleration,
 * tests the path just flown and passes a hit through strike to onHit. The transform is what moves
 * and position is copied from it, so code that relocates a shot must set both. Subclasses add
 * flight time, damage and reactions. The free functions at the end serve entity casts, the
 * collision sound and the shooter references of a save record.
 */
#include "weapons/CProjectile.h"

#include "core/ArchiveStream.h"
#include "core/CEntity.h"
#include "core/CList.h"
#include "core/CNameRegistry.h"
#include "core/CRandom.h"
#include "meshes/CMeshFile.h"
#include "objects/CPedestrian.h"
#include "objects/CStructure.h"
#include "objects/CTargetTracker.h"
#include "sound/CSoundManager.h"
#include "sound/CSurfaceSoundTable.h"
#include "terrain/CTerrain.h"
#include "terrain/SegmentHit.h"
#include "vehicles/CCombatVehicle.h"

#include <cmath>

namespace
{
constexpr CVector3 WORLD_UP{0.0f, 1.0f, 0.0f};
constexpr float UNIT_LENGTH = 0.9999999f;
constexpr float MAX_GROUND_LEAD = 5.0f;  // the ground is never taken as higher above it
constexpr float FOLLOW_CEILING = 1.3f;   // below this height above ground it hugs the ground
constexpr float FOLLOW_HEIGHT = 0.85f;   // the height it is pulled to
constexpr float MAX_CLIMB_SPEED = 5.0f;  // units per second
constexpr float RAMP_DURATION = 0.15f;   // seconds
constexpr float SKIM_CEILING = 6.0f;     // a shot launched higher flies free
constexpr float SKIM_MAX_SLOPE = 0.3f;   // direction . ground normal
constexpr float AIM_LIFT = 0.6f;         // aim above a vehicle's or pedestrian's reference
constexpr float AIM_SIDE_WEIGHT = 57.7f; // about 7.5 degrees to the sides
constexpr float AIM_UP_WEIGHT = 3.0f;    // about 30 degrees up and down

// A pedestrian in a vehicle is aimed at through the vehicle's origin. Origins are returned without
// any lift, because aimAtBestTarget adds AIM_LIFT itself for vehicles and pedestrians; other
// objects give their world centre and get no lift.
CVector3 aimPoint(CObjectHeader* object)
{
    if (object->isKindOf(CPedestrian::TAG))
    {
        const auto* pedestrian = static_cast<CPedestrian*>(object);
        const CObjectHeader* carrier =
            pedestrian->vehicle != nullptr ? pedestrian->vehicle : pedestrian;
        return carrier->transform.row(3);
    }
    if (object->isKindOf(CCombatVehicle::TAG))
    {
        return object->transform.row(3);
    }
    return object->worldCentre;
}

float groundUnder(float x, float y, float z)
{
    return groundHeightAt(x, y, z, nullptr, nullptr, false);
}
} // namespace

CProjectile::CProjectile(CHierarchyNode* launcher, const char* geometry, bool aimAssist)
    : CHierarchyNode("")
{
    const CMatrix43 launch =
        launcher != nullptr ? launcher->getWorldTransform(nullptr) : CMatrix43();
    // While this constructor runs, the call reaches CProjectile::init even if a subclass overrides
    // it.
    init(launcher, geometry, aimAssist, launch);
}

CProjectile::CProjectile(CHierarchyNode* launcher,
                         const char* geometry,
                         bool aimAssist,
                         const CMatrix43& launchMatrix)
    : CHierarchyNode("")
{
    init(launcher, geometry, aimAssist, launchMatrix);
}

CProjectile::~CProjectile() = default;

bool CProjectile::isKindOf(uint32_t tag) const
{
    // A projectile is a hierarchy node, never an entity.
    return tag == TAG || tag == CHierarchyNode::TAG || tag == CObjectHeader::TAG;
}

// Leaves flightTime at 0, so a subclass must set it afterwards; otherwise the first step with a
// positive dt would expire the shot.
void CProjectile::init(CHierarchyNode* launcher,
                       const char* geometry,
                       bool aimAssist,
                       const CMatrix43& launch)
{
    source.reset();
    attacker.reset();
    if (geometry != nullptr)
    {
        const CRef<CMeshFile> mesh = gNameRegistry != nullptr
                                         ? CMeshFile::loadShared(*gNameRegistry, geometry)
                                         : CMeshFile::load(geometry);
        if (mesh)
        {
            buildFromFrame(mesh->root(), true);
        }
    }
    if (launcher != nullptr)
    {
        // The root above the launcher counts as the shooter: its velocity is inherited, and both
        // the aim and the hit test skip it. The attacker stays empty when that root is no entity.
        source = CRef<CObjectHeader>(launcher->getRoot());
        if (CEntity* entity = asEntity(source.get()))
        {
            attacker = CRef<CObjectHeader>(entity->getOperator());
        }
    }
    age = 0.0f;
    flightTime = 0.0f;
    maxSpeed = DEFAULT_MAX_SPEED;
    // Only the launcher's position and forward axis are passed on; world up replaces its own up
    // axis, so its roll is dropped.
    transform.setFrame(launch.row(3), launch.row(2), WORLD_UP);
    position = transform.row(3);
    velocity = {};
    if (CEntity* entity = asEntity(source.get()))
    {
        entity->getVelocity(velocity);
    }
    // Aiming turns the transform but not the velocity set above. CRocket and CShell therefore
    // derive their launch velocity from the turned transform once this constructor is done.
    if (source && aimAssist)
    {
        aimAtBestTarget();
    }
    followsTerrain = 0;
    heightRamp.reset();
}

// The best-scoring target of the targetable list within 150 units and an elliptic cone around
// the forward axis: a score of 0 is aimed at exactly, 1 leaves the direction as it is.
void CProjectile::aimAtBestTarget()
{
    if (gTargetableList == nullptr)
    {
        return;
    }
    const CVector3 p = position;
    transform.setFrame(p, transform.row(2), WORLD_UP);
    const CVector3 right = transform.row(0);
    const CVector3 up = transform.row(1);
    const CVector3 forward = transform.row(2);
    CObjectHeader* best = nullptr;
    float bestScore = 1.0f;
    CVector3 bestD;
    for (CObjectHeader* object = gTargetableList->first(); object != nullptr;
         object = gTargetableList->next())
    {
        const CEntity* entity = asEntity(object);
        if (object == source.get() ||
            (entity != nullptr && (entity->stateFlags & CEntity::KILLED) != 0))
        {
            continue;
        }
        const CVector3 d = vectorSubtract(aimPoint(object), p);
        const float distanceSquared = d.dot(d);
        // The lower bound also protects the division in the score: whatever passes this test and
        // the next has f * f of at least about 0.0005.
        if (distanceSquared < 0.001f || distanceSquared > AIM_RANGE_SQUARED)
        {
            continue;
        }
        const float f = d.dot(forward);
        // Rejects what lies behind the shot or more than 45 degrees off its axis, without taking a
        // root.
        if (f < 0.0f || f * f < 0.5f * distanceSquared)
        {
            continue;
        }
        const float r = d.dot(right);
        const float u = d.dot(up);
        // The score reaches 1 at the cone's edge, where r / f is about 0.13 or u / f about 0.58. A
        // target 100 ahead and 5 to the side scores 57.7 * 25 / 10000, about 0.14. On equal scores
        // the later object in the list wins.
        const float score = (AIM_SIDE_WEIGHT * r * r + AIM_UP_WEIGHT * u * u) / (f * f);
        if (score <= bestScore)
        {
            best = object;
            bestScore = score;
            bestD = d;
        }
    }
    if (best == nullptr)
    {
        return;
    }
    // The forward axis is stretched to the target's distance so that both terms mix at the same
    // scale, and so that AIM_LIFT below counts as height at the target's range. A score of 0.25 at
    // distance 100 gives 25 * forward + 0.75 * bestD.
    CVector3 dir = vectorAdd(vectorScale(bestScore * bestD.length(), forward),
                             vectorScale(1.0f - bestScore, bestD));
    if (best->isKindOf(CCombatVehicle::TAG) || best->isKindOf(CPedestrian::TAG))
    {
        dir.y += AIM_LIFT;
    }
    transform.setFrame(p, dir, WORLD_UP);
}

// Builds the ramp from the current position and the ground beneath it, so position must be valid
// first. Calling it again replaces the ramp.
void CProjectile::startFollowingTerrain()
{
    followsTerrain = 1;
    heightRamp = std::make_unique<CRamp>(
        groundUnder(position.x, position.y, position.z) + FOLLOW_HEIGHT, position.y, RAMP_DURATION);
}

// Reads velocity as well as position, so a constructor calls it only after setting the launch
// velocity.
void CProjectile::skimTerrainWhenLow()
{
    followsTerrain = 0;
    heightRamp.reset();
    const float speed = velocity.length();
    CVector3 normal{0.0f, 1.0f, 0.0f};
    const float ground =
        groundHeightAt(position.x, position.y, position.z, &normal, nullptr, false);
    // A shot at rest counts as level. Otherwise this is the sine of the climb angle over the
    // surface, so the limit of 0.3 is passed at about 17 degrees.
    const float along =
        speed > 0.0f ? vectorScale(UNIT_LENGTH / speed, velocity).dot(normal) : 0.0f;
    if (position.y - ground <= SKIM_CEILING && along <= SKIM_MAX_SLOPE)
    {
        startFollowingTerrain();
    }
}

CEntity* CProjectile::attackerEntity() const { return asEntity(attacker.get()); }

void CProjectile::moveHeight(float dt)
{
    float& y = transform.m[3][1];
    if (followsTerrain == 0 || heightRamp == nullptr)
    {
        y += velocity.y * dt;
        return;
    }
    const float y0 = y;
    float g = groundUnder(transform.m[3][0], y0, transform.m[3][2]);
    // Caps how far one step can pull the shot up: at y0 = 10 over ground at 20, g becomes 15 and
    // the ramp's target 15.85.
    if (g - y0 > MAX_GROUND_LEAD)
    {
        g = y0 + MAX_GROUND_LEAD;
    }
    // Higher up, the shot moves by its own vertical velocity until it is near the ground again: 12
    // over ground at 10 is free, 11 is pulled towards 10.85.
    if (y0 - g < FOLLOW_CEILING)
    {
        heightRamp->setTarget(g + FOLLOW_HEIGHT);
        y = heightRamp->update(2.0f * dt);
        // The velocity is taken from the height just gained, so a shot that leaves the ground
        // carries on from there. The cap limits only this velocity, since y has already moved.
        velocity.y = std::fmin((y - y0) / dt, MAX_CLIMB_SPEED);
        return;
    }
    y += velocity.y * dt;
}

bool CProjectile::liveStep(float dt)
{
    // Only the source is let go; the attacker is kept, so later hits are still credited.
    if (source && !source->isAlive())
    {
        source.reset();
    }
    age += dt;
    // The comparison is strict: a shot whose age equals its flight time still flies this step.
    if (age > flightTime)
    {
        expire();
        return false;
    }
    return true;
}

void CProjectile::update(float dt)
{
    if (!isAlive() || !liveStep(dt))
    {
        return;
    }
    previousPosition = position;
    // The horizontal move comes first because moveHeight looks up the ground under the new x and
    // z.
    transform.m[3][0] += velocity.x * dt;
    transform.m[3][2] += velocity.z * dt;
    moveHeight(dt);
    position = transform.row(3);

    // Position first, then velocity: this step moved with the velocity it started with.
    bool accelerated = false;
    float* v[3] = {&velocity.x, &velocity.y, &velocity.z};
    const float a[3] = {acceleration.x, acceleration.y, acceleration.z};
    for (int i = 0; i < 3; ++i)
    {
        if (a[i] != 0.0f)
        {
            *v[i] += a[i] * dt;
            accelerated = true;
        }
    }
    const float speed = velocity.length();
    // The limit is applied only in steps that accelerate, so a shot without acceleration keeps a
    // launch speed above maxSpeed.
    if (accelerated && speed > maxSpeed)
    {
        velocity.scale(maxSpeed / speed);
    }

    const CVector3 moved = vectorSubtract(position, previousPosition);
    const float movedLength = moved.length();
    if (movedLength > 0.0f && gTerrain != nullptr)
    {
        const CVector3 dir = vectorScale(UNIT_LENGTH / movedLength, moved);
        // Reaching back makes consecutive tests overlap. Near launch this tail can extend into the
        // shooter, which the test is therefore told to ignore.
        const CVector3 from = vectorSubtract(previousPosition, vectorScale(SEGMENT_TAIL, dir));
        SegmentHit hit;
        hit.ignoreObject = source.get();
        if (gTerrain->intersectSegment(from, position, &hit, SEGMENT_FULL))
        {
            strike(hit);
        }
    }
    // Runs even when strike has just killed the shot, so an override must cope with a dead
    // projectile.
    afterStep(dt);
}

void CProjectile::advance(float maxStep, float dt, int maxSteps)
{
    if (dt <= maxStep)
    {
        // A dt of zero takes no step; moveHeight divides by dt.
        if (dt > 0.0f)
        {
            update(dt);
        }
        return;
    }
    // Adding one keeps each step within maxStep: 0.25 at a maxStep of 0.1 gives 3 steps of about
    // 0.083. With maxSteps at 2 they grow to 0.125.
    int steps = static_cast<int>(dt / maxStep) + 1;
    if (steps > maxSteps)
    {
        steps = maxSteps;
    }
    const float step = dt / static_cast<float>(steps);
    for (int i = 0; i < steps && isAlive(); ++i)
    {
        update(step);
    }
}

void CProjectile::afterStep(float) {}

void CProjectile::strike(SegmentHit& hit)
{
    if (hit.object != nullptr && hit.object->isKindOf(CStructure::TAG))
    {
        // Stored before onHit, because the damage dealt there may be what brings the structure
        // down.
        static_cast<CStructure*>(hit.object)->lastImpactPoint = hit.point;
    }
    hit.ignoreObject = attacker.get();
    onHit(hit);
}

void CProjectile::onHit(SegmentHit&) {}

bool CProjectile::ricochet(SegmentHit& hit, float maxCos)
{
    if (crtRand() % 4 == 0)
    {
        return false;
    }
    const float speed = velocity.length();
    if (speed == 0.0f)
    {
        return false;
    }
    const CVector3 d = vectorScale(1.0f / speed, velocity);
    const float c = d.dot(hit.normal);
    // A negative c means flying into the front face. Below -maxCos the hit is too steep, and above
    // 0 the shot is already leaving the surface.
    if (c < -maxCos || c > 0.0f)
    {
        return false;
    }
    // Mirrors the direction and keeps the speed: on a level floor c = -0.1 turns a y of -0.1 into
    // +0.1.
    const CVector3 reflected = vectorSubtract(d, vectorScale(2.0f * c, hit.normal));
    velocity = vectorScale(speed, reflected);
    // A nearly vertical direction leaves too little horizontal length for the right axis below; at
    // a y of 0.98 that length is still about 0.2. The velocity has already been turned when this
    // answers false.
    if (std::fabs(reflected.y) > 0.98f)
    {
        return false;
    }
    CVector3 right{-reflected.z, 0.0f, reflected.x};
    right.scale(UNIT_LENGTH / right.length());
    transform.setRow(0, right);
    transform.setRow(1, vectorCross(reflected, right));
    transform.setRow(2, reflected);
    transform.setRow(3, hit.point);
    position = hit.point;
    return true;
}

// An override has to end the shot's life as well, or liveStep will call it again on each later
// update.
void CProjectile::expire() { die(); }

// The order of the fields is the record's format and must match load exactly. The ramp is not
// written.
bool CProjectile::save(FILE* stream)
{
    return writeVec3(stream, position) && writeVec3(stream, velocity) &&
           writeVec3(stream, acceleration) && writeFloat(stream, maxSpeed) &&
           writeVec3(stream, previousPosition) &&
           saveShooters(stream, source.get(), attacker.get()) && writeFloat(stream, flightTime) &&
           writeFloat(stream, age) && writeFloat(stream, damage) &&
           writeBool(stream, followsTerrain) && CHierarchyNode::save(stream);
}

bool CProjectile::load(FILE* stream)
{
    if (!readVec3(stream, position) || !readVec3(stream, velocity) ||
        !readVec3(stream, acceleration) || !readFloat(stream, maxSpeed) ||
        !readVec3(stream, previousPosition) || !loadShooters(stream, source, attacker) ||
        !readFloat(stream, flightTime) || !readFloat(stream, age) || !readFloat(stream, damage) ||
        !readBool(stream, followsTerrain) || !CHierarchyNode::load(stream))
    {
        return false;
    }
    // The ramp is rebuilt from the position just read, so this has to follow the reads.
    heightRamp.reset();
    if (followsTerrain != 0)
    {
        startFollowingTerrain();
    }
    return true;
}

// Accepts null, and the kind check is what makes the downcast valid.
CEntity* asEntity(CObjectHeader* object)
{
    return object != nullptr && object->isKindOf(CEntity::TAG) ? static_cast<CEntity*>(object)
                                                               : nullptr;
}

// Stays silent when the object is no entity, has no surface sound or lacks this event, or when
// there is no sound manager.
void playWeaponCollisionSound(CObjectHeader* hitObject, const CVector3& point)
{
    const CEntity* entity = asEntity(hitObject);
    if (entity == nullptr || entity->surfaceSound == nullptr || gSoundManager == nullptr)
    {
        return;
    }
    if (const CSoundDescriptor* sound = entity->surfaceSound->findEvent("Weapon_Collision"))
    {
        gSoundManager->playOneShot(point, sound, 100);
    }
}

// A shooter that is not an entity is written as a null reference, so it is lost on loading.
bool saveShooters(FILE* stream, CObjectHeader* source, CObjectHeader* attacker)
{
    return saveEntityRef(stream, asEntity(source), false) &&
           saveEntityRef(stream, asEntity(attacker), false);
}

bool loadShooters(FILE* stream, CRef<CObjectHeader>& source, CRef<CObjectHeader>& attacker)
{
    CEntity* loadedSource = nullptr;
    CEntity* loadedAttacker = nullptr;
    if (!serializeEntityRef(stream, loadedSource, false, false) ||
        !serializeEntityRef(stream, loadedAttacker, false, false))
    {
        return false;
    }
    source = CRef<CObjectHeader>(loadedSource);
    attacker = CRef<CObjectHeader>(loadedAttacker);
    return true;
}
