/*
 * Carries a car through one frame: lights, regeneration, movement, sounds, hazards, smoke and
 * finally the base class's step. A car whose remoteWord is 0 runs its own physics, while another
 * one coasts on its last network state and brakes once that grows stale. Movement comes early
 * because the tests for oil, flames, navigation node and world edge read the position it leaves.
 * applyPendingMotion separately decides whether the car's resort flag stays set, by distance in a
 * single game and by the driver's state in a network game.
 */
#include "ai/CAIMesh.h"
#include "core/CGameClock.h"
#include "core/CGameConfig.h"
#include "core/ProximityList.h"
#include "core/WorldGlobals.h"
#include "display/CCameraView.h"
#include "display/CPlayerFeedback.h"
#include "display/CameraGlobals.h"
#include "effects/CEmitter.h"
#include "effects/CFireStream.h"
#include "objects/CLightFlare.h"
#include "objects/CPedestrian.h"
#include "physics/CCollisionWorld.h"
#include "physics/CDamageManager.h"
#include "physics/CRigidBody.h"
#include "sound/CSoundInstance.h"
#include "sound/CSoundManager.h"
#include "terrain/CTerrain.h"
#include "vehicles/CCar.h"
#include "vehicles/CWheel.h"
#include "weapons/CFireTrail.h"
#include "weapons/COilSlick.h"
#include "weapons/CWeaponSystem.h"

namespace
{
constexpr float MIN_STEP = 0.0001f;         // seconds: a shorter frame steps nothing
constexpr double FRESH_STATE_SECONDS = 2.0; // a remote car coasts on a state this young
constexpr float REGEN_SOUND_SECONDS = 0.4f;
constexpr float REGEN_GONE_SECONDS = 0.8f;
constexpr float SMOKE_HEALTH = 50.0f; // percent: smoke below it
constexpr float MIN_EFFECTS_LEVEL = 0.01f;
constexpr uint32_t NEARBY_KINDS = 0x4c;
constexpr float SLICK_SECONDS = 4.5f; // the back wheels ride on oil this long after a slick
constexpr int32_t FIRE_SHIELD = 1;

bool networkGame() { return gGameConfig != nullptr && gGameConfig->networkGame; }
} // namespace

void CCar::update(float dt) { advance(dt, 4, true); }

// Moves through phases 1, 2 and 3 and back to 0. The tests are not chained with else, so one long
// frame can pass several: a timer of -0.1 and a dt of 0.6 give 0.5, which passes phases 1 and 2
// and then waits in 3 for 0.8.
void CCar::stepRegeneration(float dt)
{
    if (regenPhase == 0)
    {
        return;
    }
    regenTimer += dt;
    // A negative timer works as a delay, since nothing happens until it has climbed to 0.
    if (regenPhase == 1 && regenTimer >= 0.0f)
    {
        if (remoteWord == 0 && collisionTree && gCollisionWorld != nullptr)
        {
            gCollisionWorld->removeMovingVolume(collisionTree.get());
        }
        regenPhase = 2;
    }
    if (regenPhase == 2 && regenTimer >= REGEN_SOUND_SECONDS)
    {
        if (regenSound != nullptr)
        {
            regenSound->setPosition(position());
            CSoundManager::playSound(regenSound, -1);
        }
        regenPhase = 3;
    }
    if (regenPhase == 3 && regenTimer >= REGEN_GONE_SECONDS)
    {
        if (gTerrain != nullptr)
        {
            gTerrain->removeObject(this, true);
        }
        regenPhase = 0;
        regenTimer = 0.0f;
    }
}

void CCar::advance(float dt, int32_t, bool alsoEntityStep)
{
    updateLights(false, dt);
    updateBrakeLights();
    collisionFlag = 0;
    stepRegeneration(dt);
    for (CRef<CFireStream>& flame : boostFlames)
    {
        if (flame)
        {
            flame->firing = engine.isBoosting();
        }
    }
    // Being viewed exempts a car only from the suspension of non-player thinking. The other three
    // conditions skip movement and effects for the viewed car too.
    if ((!isViewed() && isNonPlayerThinkingSuspended()) || !awake || dt < MIN_STEP ||
        rigidBody == nullptr)
    {
        CCombatVehicle::advance(dt, alsoEntityStep);
        return;
    }
    // Has to precede both branches below, since each of them may change the body's state.
    rigidBody->savePreviousState();
    if (remoteWord == 0)
    {
        stepPhysics(dt);
    }
    else
    {
        // Dead reckoning between the records of the machine that drives the car.
        const CVector3 before = position();
        // Before the first network state there is nothing to extrapolate, so the body is held at
        // the present transform with no velocity and no throttle.
        if (!hasNetState)
        {
            setBodyTransform(transform, CVector3{}, CVector3{});
            setThrottle(0.0f);
        }
        else
        {
            const float fall = (stateFlags & AIRBORNE) != 0 ? -gravity : 0.0f;
            // A young state leaves the velocity alone: the only acceleration is gravity, and that
            // only in the air.
            if (gGameClock.currentTime() - lastStateTime <= FRESH_STATE_SECONDS)
            {
                setAcceleration(CVector3(0.0f, fall, 0.0f));
            }
            else
            {
                // A stale state: the copy brakes itself to a stop.
                const float k = dt > 2.0f ? 2.0f / dt : 1.0f;
                CVector3 velocity;
                getVelocity(velocity);
                // The deceleration equals the velocity, so a step of 0.1 takes off about a tenth.
                // The factor k keeps k times dt at 2 or less: a step of 4 seconds uses 0.5, so a
                // long frame cannot blow the change up.
                CVector3 slowing = vectorScale(-k, velocity);
                if ((stateFlags & AIRBORNE) != 0)
                {
                    // In the air the vertical part is gravity again, so a stale car still falls
                    // while its horizontal motion fades.
                    slowing.y = fall;
                }
                setAcceleration(slowing);
                updateTraction();
            }
        }
        stepPhysics(dt);
        const CVector3 at = position();
        // Extrapolation may run off the terrain; the copy then returns to where this frame began
        // and stands still.
        if (CTerrain::isOutside(at.x, at.z))
        {
            setBodyPosition(before);
            setVelocity(CVector3{});
            setAcceleration(CVector3{});
        }
    }
    engine.updateSounds();
    notifyNearbyObjects(this, NEARBY_KINDS);
    updateWheelEffects();
    updateDrivingSounds();

    if (isPointOnSlick(position()))
    {
        // Set again in each frame spent on oil, so the 4.5 seconds start over until the car has
        // left the slick.
        for (CWheel* wheel : {wheels[2], wheels[3]})
        {
            if (wheel != nullptr)
            {
                wheel->slickTimer = SLICK_SECONDS;
            }
        }
    }
    if (isViewed() && gPlayerFeedback)
    {
        for (const CWheel* wheel : {wheels[2], wheels[3]})
        {
            if (wheel != nullptr && wheel->slickTimer > 0.0f)
            {
                gPlayerFeedback->raiseChannel(3, 2);
                break;
            }
        }
    }

    if ((stateFlags & KILLED) == 0 && driver != nullptr && (driver->stateFlags & KILLED) != 0)
    {
        // hornStarted lets the timer be loaded once only; without it the horn would start over
        // whenever the timer ran out.
        if (!hornStarted)
        {
            hornStarted = 1;
            hornTimer = DEAD_DRIVER_HORN;
        }
        if (hornTimer > 0.0f)
        {
            CSoundManager::playSound(hornSound, -1);
            hornTimer -= dt;
        }
    }

    CObjectHeader* fireOwner = nullptr;
    // Flames without an owner do not set the car alight, because the burning effect is recorded
    // against one.
    if (isPointInFlames(position(), &fireOwner) && fireOwner != nullptr)
    {
        // A fire shield flashes instead of the car catching fire.
        const bool shielded = weaponSystem != nullptr && weaponSystem->absorbHit(FIRE_SHIELD);
        if (!shielded && gDamageManager != nullptr)
        {
            gDamageManager->addTimedEffect(this, fireOwner, CDamageManager::BURNING);
        }
    }

    if (gGameConfig == nullptr || gGameConfig->specialEffectsSlider > MIN_EFFECTS_LEVEL)
    {
        const float health = healthPercent();
        if (health < SMOKE_HEALTH && health > 0.0f)
        {
            if (!exhaustEmitter->enabled)
            {
                exhaustEmitter->setEnabled(true);
            }
            if (headlightFlares[0] != nullptr && headlightFlares[1] != nullptr)
            {
                const CMatrix43 left = headlightFlares[0]->getWorldTransform(nullptr);
                const CMatrix43 right = headlightFlares[1]->getWorldTransform(nullptr);
                exhaustEmitter->transform = transform;
                for (int i = 0; i < 3; ++i)
                {
                    // The smoke rises midway between the two flares, x of 2 and 4 giving 3, while
                    // its orientation stays the car's.
                    exhaustEmitter->transform.m[3][i] = 0.5f * (left.m[3][i] + right.m[3][i]);
                }
            }
            else
            {
                exhaustEmitter->transform = transform;
            }
            exhaustEmitter->update(dt);
        }
        else if (health <= 0.0f)
        {
            exhaustEmitter->setEnabled(false);
        }
    }

    const CVector3 at = position();
    // The last node found is where the next search begins; without a mesh the hint falls back to
    // -1.
    aiNodeHint = gAIMesh != nullptr ? gAIMesh->findNodeFromHint(aiNodeHint, at.x, at.z) : -1;
    CCombatVehicle::advance(dt, alsoEntityStep);
    // Tests the position taken before the base step. The KILLED check keeps a car that is already
    // dead from dying again out here.
    if ((stateFlags & KILLED) == 0 &&
        (at.x < EDGE_LOW || at.x > EDGE_HIGH || at.z < EDGE_LOW || at.z > EDGE_HIGH))
    {
        die();
    }
}

void CCar::applyPendingMotion(int argument)
{
    CEntity::applyPendingMotion(argument);
    setResortFlag();
    if (!networkGame())
    {
        if (!isViewed() && gCameraView != nullptr)
        {
            CVector3 inView;
            gCameraView->worldToViewPoint(inView, position());
            // In view space the camera is the origin, so this is the squared distance from it. A
            // farther car loses the flag set above; the viewed car keeps it at any distance.
            if (inView.dot(inView) > SLEEP_DISTANCE_SQUARED)
            {
                clearResortFlag();
            }
        }
        return;
    }
    const bool driverDead = driver != nullptr && (driver->stateFlags & KILLED) != 0;
    if ((stateFlags & KILLED) != 0 || driver == nullptr || (driverDead && hornTimer > 0.0f))
    {
        clearResortFlag();
    }
}
