/*
 * Turns a destroyed car into flying wreckage and later brings it back into play. Once the death is
 * recorded, die refreshes the lamps, hides the car, takes it out of the collision world, sets its
 * body tumbling, applies the blast and throws hulk, wheels and body pieces as separate chunks.
 * checkDestroyed starts regenPhase and regenTimer, which the drawing code reads for its fade.
 * afterNetUpdate reverses the hiding: it clears KILLED, shows car, wheels and weapons, and puts
 * the collision volume back.
 */
#include "core/CList.h"
#include "core/CRandom.h"
#include "core/NumericHelpers.h"
#include "core/WorldGlobals.h"
#include "display/CPlayerFeedback.h"
#include "meshes/CMeshFile.h"
#include "meshes/MeshFrame.h"
#include "physics/CCollisionWorld.h"
#include "physics/CDamageManager.h"
#include "physics/CRigidBody.h"
#include "physics/Explosion.h"
#include "sound/CSoundManager.h"
#include "vehicles/CCar.h"
#include "vehicles/CChunk.h"
#include "vehicles/CWheel.h"
#include "weapons/CShockwave.h"
#include "weapons/CWeaponSystem.h"

#include <cstdlib>

namespace
{
constexpr KillLines CAR_KILL_LINES = {127, 132, 24, 25};
constexpr float PI = 3.1415927f;
constexpr float BLAST_RADIUS = 7.5f;
constexpr float BLAST_DAMAGE = 2500.0f;
constexpr float HULK_LIFETIME = 15.0f; // seconds
constexpr float WHEEL_LIFETIME = 5.0f;
constexpr float CHUNK_LIFETIME = 10.0f;
constexpr int32_t PLAIN_KIND = 0;    // trails nothing
constexpr int32_t BURNING_KIND = 15; // trails fire
constexpr float CHUNK_SPEED = 4.9999995f;
constexpr float MAX_TUMBLE_LIFT = 20.0f; // units per second upward

// The four axes a wreck may tumble about, radians per second before scaling.
const CVector3 TUMBLE_AXES[4] = {{PI / 8.0f, 0.0f, PI / 16.0f},
                                 {PI / 8.0f, 0.0f, -PI / 16.0f},
                                 {-PI / 8.0f, 0.0f, PI / 16.0f},
                                 {-PI / 8.0f, 0.0f, -PI / 16.0f}};

// Uniform in [-scale, scale) from the signed source, and in [0, scale] from the 15-bit one.
float signedRandom(float scale) { return float(randomSigned16()) / 32768.0f * scale; }
// The largest 15-bit value, 32767, is just under half of 65535, so the factor of two brings the
// result up to almost scale.
float unsignedRandom(float scale) { return float(random15()) / 65535.0f * (2.0f * scale); }

CVector3 randomSpin(float scale)
{
    // Separate statements fix the order in which x, y and z draw from the random source.
    CVector3 spin;
    spin.x = signedRandom(scale);
    spin.y = signedRandom(scale);
    spin.z = signedRandom(scale);
    return spin;
}

CMatrix43 placedBy(const CMatrix43& local, const CMatrix43& car)
{
    CMatrix43 out;
    matrixMultiply(out, local, car);
    return out;
}
} // namespace

bool CCar::checkDestroyed()
{
    if (!CEntity::checkDestroyed())
    {
        return false;
    }
    if (isViewed() && gPlayerFeedback)
    {
        gPlayerFeedback->clearChannels();
    }
    // Only a car in phase 0 enters phase 1, so a repeated call cannot set a later phase back; the
    // timer restarts in either case.
    if (regenPhase == 0)
    {
        regenPhase = 1;
    }
    regenTimer = 0.0f;
    return true;
}

void CCar::die()
{
    // A death that is not recorded ends here, before any sound, blast or wreckage.
    if (!recordDeath(CAR_KILL_LINES))
    {
        return;
    }
    if (isViewed() && gPlayerFeedback)
    {
        gPlayerFeedback->clearChannels();
    }
    updateBrakeLights();
    // Passing refresh as true writes the lamp states even if lightsShown already matches, and
    // keeps the switch click silent.
    updateLights(true, 0.0f);
    engine.clearBoost();
    CSoundManager::playSound(deathSound, -1);
    setHidden(true, true);
    removeFromCollisionWorld();
    startWreckTumble();
    CVector3 at = position();
    if (gDamageManager != nullptr)
    {
        gDamageManager->applyAreaDamage(&at, BLAST_RADIUS, BLAST_DAMAGE, getKillCredit(), false,
                                        nullptr);
    }
    (new CShockwave(&at, CShockwave::EXPLOSION))->release(); // its lists keep it
    spawnWreckEffects();
    throwWreckage();
    weaponSystem->placeWeaponsAtOwner();
}

// The burning hulk, the four wheels and the body chunks of the mesh's "frm-H_CHUNK" frame fly
// off from the car, each carried on by the world's lists.
void CCar::throwWreckage()
{
    CVector3 carVelocity;
    getVelocity(carVelocity);
    std::vector<CChunk*> pieces;
    if (const MeshFrame* hulk = geometry ? geometry->findFrame("H_HULK") : nullptr)
    {
        auto* chunk = new CChunk(HULK_LIFETIME, PLAIN_KIND, hulk);
        // The frame's transform is relative to the car, so it is combined with the car's; row 3 of
        // the product is then the launch position in the world.
        chunk->transform = placedBy(hulk->transform, transform);
        const CVector3 velocity = vectorAdd(CVector3(0.0f, 5.0f, 0.0f), carVelocity);
        chunk->launch(chunk->transform.row(3), velocity, randomSpin(0.628319f));
        (new CFire(chunk, CFire::BIG))->release();
        pieces.push_back(chunk);
    }
    const CVector3 right = transform.row(0);
    const CVector3 up = transform.row(1);
    const CVector3 forward = transform.row(2);
    for (int slot : {0, 2, 1, 3}) // left front, left back, right front, right back
    {
        CWheel* wheel = wheels[slot];
        if (wheel == nullptr)
        {
            continue;
        }
        // The three draws are held in named values so that their order stays fixed: sideways, up,
        // then ahead.
        float side = unsignedRandom(5.0f);
        const float lift = unsignedRandom(7.5f);
        const float ahead = signedRandom(1.0f);
        // Odd slots fly the opposite way along the car's row 0 from even ones: a draw of 3 stays 3
        // for slot 2 and becomes -3 for slot 3.
        side = (slot & 1) != 0 ? -side : side;
        auto* chunk = new CChunk(WHEEL_LIFETIME, BURNING_KIND, wheel->getCurrentMesh());
        chunk->transform = transform;
        CVector3 velocity = vectorAdd(vectorScale(ahead, forward), vectorScale(lift, up));
        velocity = vectorAdd(vectorAdd(velocity, vectorScale(side, right)), carVelocity);
        CVector3 hub;
        nodeWorldPosition(hub, *wheel);
        chunk->launch(hub, velocity, randomSpin(2.0f * PI));
        // The chunk now shows this wheel's mesh, so the wheel itself is hidden to avoid drawing it
        // twice; afterNetUpdate shows it again.
        wheel->setHidden(true, true);
        pieces.push_back(chunk);
    }
    const MeshFrame* body = geometry ? geometry->findFrame("H_CHUNK") : nullptr;
    // Each direct child of the frame becomes one chunk; without geometry or without the frame the
    // loop does not run.
    for (const MeshFrame* frame = body != nullptr ? body->firstChild : nullptr; frame != nullptr;
         frame = frame->nextSibling)
    {
        auto* chunk = new CChunk(CHUNK_LIFETIME, BURNING_KIND, frame);
        chunk->transform = placedBy(frame->transform, transform);
        const CVector3 offset = frame->transform.row(3);
        const float length = offset.length();
        // A piece at the car's origin has no way out: it gets the jitter alone.
        CVector3 velocity = length > 0.0f ? vectorScale(CHUNK_SPEED / length, offset) : CVector3();
        // The jitter is even to both sides in x and z, within 4 units, but only upward in y, up to
        // 7.5, so it never pushes a piece down.
        const float jitterX = signedRandom(4.0f);
        const float jitterY = unsignedRandom(7.5f);
        const float jitterZ = signedRandom(4.0f);
        velocity = vectorAdd(vectorAdd(velocity, CVector3(jitterX, jitterY, jitterZ)), carVelocity);
        chunk->launch(chunk->transform.row(3), velocity, randomSpin(2.0f * PI));
        pieces.push_back(chunk);
    }
    // The pieces are handed to the world only after all of them have been built and launched.
    for (CChunk* chunk : pieces)
    {
        chunk->releaseIntoWorld();
    }
}

// Only the raw pointer is passed on; the car still holds collisionTree, which lets afterNetUpdate
// register the same volume again.
void CCar::removeFromCollisionWorld()
{
    if (collisionTree && gCollisionWorld != nullptr)
    {
        gCollisionWorld->removeMovingVolume(collisionTree.get());
    }
}

// Hides car and wheels without the blast, sound or chunks of die. Empty wheel slots are skipped.
void CCar::hideWreck()
{
    setHidden(true, true);
    removeFromCollisionWorld();
    for (CWheel* wheel : wheels)
    {
        if (wheel != nullptr)
        {
            wheel->setHidden(true, true);
        }
    }
}

void CCar::startWreckTumble()
{
    if (rigidBody == nullptr)
    {
        return;
    }
    // The mask limits the index to 0 to 3, the four entries of the table.
    const CVector3& axis = TUMBLE_AXES[crtRand() & 3];
    // With a 15-bit draw, turn runs from 2 to just under 3 and kick from 6 to just under 9.
    const float turn = 2.0f + 2.0f * float(random15()) / 65535.0f;
    const float kick = 6.0f + 6.0f * float(random15()) / 65535.0f;
    CVector3 velocity;
    rigidBody->getVelocity(velocity);
    // The cap applies to the sum, not to the kick: 15 upward plus a kick of 8 gives 20, and a car
    // already rising at 25 is slowed to 20.
    velocity.y = std::min(velocity.y + kick, MAX_TUMBLE_LIFT);
    setBodyTransform(transform, velocity, vectorScale(turn, axis));
}

void CCar::afterNetUpdate()
{
    if (isViewed() && gPlayerFeedback && gPlayerFeedback->mode == 2)
    {
        gPlayerFeedback->setMode(0);
    }
    stateFlags &= ~KILLED;
    setKillCredit(nullptr);
    setHidden(false, true);
    if (collisionTree && gCollisionWorld != nullptr)
    {
        gCollisionWorld->addVolume(collisionTree.get());
    }
    for (CWheel* wheel : wheels)
    {
        if (wheel != nullptr)
        {
            wheel->setHidden(false, true);
        }
    }
    weaponSystem->setWeaponsHidden(false);
}

// Acts only on a car whose remoteWord is set, and puts it on the ground before the base class's
// respawn work runs.
void CCar::respawnHook()
{
    if (remoteWord != 0)
    {
        placeOnGround(transform, 0.0f);
        CCombatVehicle::respawnHook();
    }
}
