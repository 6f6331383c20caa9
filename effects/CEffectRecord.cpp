/*
 * Runs the life of one pooled effect: init prepares it for its kind, step advances it each frame
 * and release strips it for reuse. The flags word decides which parts of a step run, and the first
 * part that finds the effect finished ends the step with true. Motion comes first, then the
 * controller, wrapping, the terrain cluster and ground test, and the look of the sprite. The
 * emitter, attached effect and light come last, because they copy the position, width and colour
 * that the earlier parts settled.
 */
#include "effects/CEffectRecord.h"

#include "core/CList.h"
#include "core/CRandom.h"
#include "core/ProximityList.h"
#include "display/CCameraView.h"
#include "display/CDisplayManager.h"
#include "display/CMaterial.h"
#include "display/CameraGlobals.h"
#include "effects/CEffectController.h"
#include "effects/CEmitter.h"
#include "effects/EffectGlobals.h"
#include "meshes/CAnimController.h"
#include "meshes/CLight.h"
#include "objects/CLightFlare.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"
#include "weapons/CAttachedEffect.h"

#include <algorithm>
#include <cmath>

namespace
{

// About 45 degrees.
constexpr float SWING_LIMIT = 0.785f; // radians either way
constexpr float CARRIER_GRAVITY = 9.8f;

// Draws in steps of a thousandth of the range; u stops at 0.999, so high itself is not reached.
float jitterDraw(float low, float high)
{
    const float u = static_cast<float>(random15() % 1000) * 0.001f;
    return low + u * (high - low);
}

// Moves v into [low, high] by whole spans; true when it moved.
bool wrapAxis(float& v, float low, float high)
{
    const float span = high - low;
    bool moved = false;
    while (v > high)
    {
        v -= span;
        moved = true;
    }
    while (v < low)
    {
        v += span;
        moved = true;
    }
    return moved;
}

} // namespace

// This is the record's own clean-up, not the reference count; it finds nothing left to free if the
// record was already released.
CEffectRecord::~CEffectRecord() { release(); }

bool CEffectRecord::init(int32_t newKind,
                         const CVector3* newPosition,
                         const CVector3* newVelocity,
                         const CVector3* extra,
                         CAnimSequenceSet* animations,
                         float firstStep)
{
    if (newPosition != nullptr)
    {
        position = *newPosition;
    }
    if (newVelocity != nullptr)
    {
        velocity = *newVelocity;
    }
    kind = newKind;
    if (extra != nullptr)
    {
        carrierVelocity = *extra;
    }
    // Has to come before the tests below, which read the flags of the new kind.
    if (!setupKind(animations))
    {
        return false;
    }
    if ((flags & EFX_LIFETIME) != 0)
    {
        timeLeft = lifeTime;
    }
    if ((flags & EFX_GROUND) != 0)
    {
        groundHeight = groundHeightAt(position.x, position.y, position.z, nullptr, nullptr, true);
    }
    if ((flags & EFX_LIGHT) != 0)
    {
        makeLight();
    }
    sinAngle = 0.0f;
    cosAngle = 1.0f;
    // Joining here matters for an effect that stands still, since followCluster changes cluster
    // only after a move.
    joinCluster();
    // The answer is ignored: a record already finished ends at its first per-frame step.
    step(firstStep, gCameraView);
    return true;
}

bool CEffectRecord::step(float dt, const CCameraView* view)
{
    if ((flags & EFX_LIFETIME) != 0)
    {
        timeLeft -= dt;
        // A time left of exactly zero still gets its step; the effect ends once the time falls
        // below zero.
        if (timeLeft < 0.0f)
        {
            return true;
        }
    }
    // Only x and z are compared later: a purely vertical move can change neither the cluster nor
    // the ground point under the effect.
    const float oldX = position.x;
    const float oldZ = position.z;
    stepMotion(dt, view);
    if (!stepController(dt, view))
    {
        return true;
    }
    if ((flags & EFX_WRAP) != 0)
    {
        wrapInWeatherBox();
    }
    if (!followCluster(position.x != oldX || position.z != oldZ))
    {
        return true;
    }
    stepSpin(dt);
    stepAppearance(dt);
    if (!stepAnimation(dt))
    {
        return true;
    }
    stepRiders(dt);
    return false;
}

void CEffectRecord::joinCluster()
{
    if (gTerrain == nullptr)
    {
        return;
    }
    const int32_t index = gTerrain->clusterIndexAt(position.x, position.z);
    // Without a cluster here, clusterIndex keeps the -1 that leaveCluster gave it, and a later
    // move can try again.
    if (CCluster* cluster = gTerrain->getCluster(index))
    {
        cluster->addEffect(this);
        clusterIndex = index;
    }
}

void CEffectRecord::leaveCluster()
{
    if (gTerrain != nullptr && clusterIndex >= 0)
    {
        if (CCluster* cluster = gTerrain->getCluster(clusterIndex))
        {
            cluster->removeEffect(this);
        }
    }
    // Makes a second call harmless, as release may run again from the destructor.
    clusterIndex = -1;
}

bool CEffectRecord::followCluster(bool moved)
{
    const bool grounded = (flags & EFX_GROUND) != 0;
    if (!moved)
    {
        // The ground height from the last sideways move still holds, so a drop falling straight
        // down is tested without another terrain query.
        return !(grounded && position.y <= groundHeight);
    }
    // The old cluster must be left first, because joinCluster overwrites the index needed to find
    // it.
    if (gTerrain != nullptr && gTerrain->clusterIndexAt(position.x, position.z) != clusterIndex)
    {
        leaveCluster();
        joinCluster();
    }
    if (grounded)
    {
        groundHeight = groundHeightAt(position.x, position.y, position.z, nullptr, nullptr, true);
        return position.y > groundHeight;
    }
    return true;
}

bool CEffectRecord::startAnimation(int32_t sequence, CAnimSequenceSet* animations)
{
    if (animations == nullptr || sequence >= animations->count() ||
        animations->sequences[static_cast<size_t>(sequence)] == nullptr)
    {
        return false;
    }
    animTarget = {0.0f, nullptr};
    // The controller keeps the addresses of animTarget and animStatus, so the record must stay at
    // one place in memory while it is animated.
    animController = new CVertexAnimController(animations, &animTarget);
    // Each sequence is played as a loop; whether reaching the end also finishes the effect is
    // decided by EFX_LOOP in stepAnimation.
    animController->setSequence(sequence, PLAY_LOOP);
    animController->statusWord = &animStatus;
    animStatus = 0;
    width = height = sequence == 0 ? 15.0f : 0.4f;
    return true;
}

bool CEffectRecord::stepAnimation(float dt)
{
    if ((flags & EFX_ANIMATED) == 0 || animController == nullptr)
    {
        return true;
    }
    animController->update(dt);
    // Tested before the texture is taken, so an effect played once does not show its first frame
    // again after the end.
    if ((flags & EFX_LOOP) == 0 && (animStatus & PLAY_END_REACHED) != 0)
    {
        return false;
    }
    if (animTarget.vertices != nullptr)
    {
        // The first vertex value of a key is no coordinate but a texture id stored as a number.
        texture = static_cast<int32_t>(animTarget.vertices[0]);
    }
    return true;
}

// Needs the position and the kind's light range already set. The node and the light each keep a
// reference for the record, which release gives back.
void CEffectRecord::makeLight()
{
    lightNode = new CHierarchyNode(nullptr, nullptr);
    lightNode->transform.setRow(3, position);
    light = new CPointLight(nullptr, 3, lightNode);
    light->range = lightRange;
    // Black until the first step gives it the record's colour.
    light->baseRed = light->baseGreen = light->baseBlue = 0.0f;
    light->fadeTime = -1.0;
    light->updateFade();
    if (gTerrain != nullptr)
    {
        gTerrain->addLight(light);
    }
    if ((flags & EFX_FLARE) != 0)
    {
        makeFlare();
    }
}

void CEffectRecord::makeFlare()
{
    auto material = [](const char* textureName)
    {
        auto* made = new CMaterial();
        // Without a display manager the texture is -1.
        made->textures[0] = gDisplayManager != nullptr
                                ? gDisplayManager->findTexture(textureName, TEXTURE_LOAD, 0)
                                : -1;
        return made;
    };
    CMaterial* glow = material("lfhhead.tga");
    CMaterial* ghost = material("lffwhite.tga");
    flare = new CLightFlare(glow, ghost, 0);
    glow->release(); // the flare keeps its own references
    ghost->release();
    flare->on = 1;
    flare->glowScale = flareParam;
    // Must precede addChild, which takes over the reference the flare was created with.
    flare->addRef(); // the record's; the light node takes the first
    lightNode->addChild(flare);
}

// The reference passed in becomes the record's; a second one is added only when there is a list to
// hold it.
void CEffectRecord::attachEffect(CAttachedEffect* effect, float scale)
{
    attachedEffect = effect;
    attachedScale = scale;
    if (gProximityList != nullptr)
    {
        effect->addRef(); // the list's reference
        gProximityList->append(effect);
    }
}

void CEffectRecord::detachEffect()
{
    bool listed = false;
    if (gProximityList != nullptr)
    {
        gProximityList->remove(attachedEffect, &listed);
    }
    // The list's reference is dropped only if the effect was really found there; otherwise it
    // would be given back twice.
    if (listed)
    {
        attachedEffect->release();
    }
    attachedEffect->release();
    attachedEffect = nullptr;
}

void CEffectRecord::stepRiders(float dt)
{
    if ((flags & EFX_EMITTER) != 0 && emitter != nullptr)
    {
        // The emitter is moved before it is updated, so what it emits starts at the effect's
        // present position.
        emitter->transform.setRow(3, position);
        emitter->update(dt);
    }
    if ((flags & EFX_ATTACHED) != 0 && attachedEffect != nullptr)
    {
        attachedEffect->radius = width * attachedScale;
        attachedEffect->transform.setRow(3, position);
    }
    if ((flags & EFX_LIGHT) != 0 && light != nullptr)
    {
        lightNode->transform.setRow(3, position);
        // Scales the colour by alpha in whole numbers: 200 at alpha 128 gives 25600 >> 8 = 100,
        // and 255 at full alpha gives 254. A fading effect thus dims its light too.
        light->baseRed = static_cast<float>(colour[0] * colour[3] >> 8);
        light->baseGreen = static_cast<float>(colour[1] * colour[3] >> 8);
        light->baseBlue = static_cast<float>(colour[2] * colour[3] >> 8);
        light->fadeTime = -1.0;
        light->updateFade();
        if ((flags & EFX_FLARE) != 0 && flare != nullptr)
        {
            flare->setColour(light->baseRed / 255.0f, light->baseGreen / 255.0f,
                             light->baseBlue / 255.0f);
        }
    }
}

void CEffectRecord::stepMotion(float dt, const CCameraView* view)
{
    // This kind moves by the sum of two velocities, of which only the carrier part is pulled down
    // by gravity; the movement flags are not consulted for it.
    if (kind == 39)
    {
        carrierVelocity.y -= CARRIER_GRAVITY * dt;
        position.addAssign(vectorScale(dt, vectorAdd(velocity, carrierVelocity)));
    }
    else if ((flags & EFX_MOVE) != 0)
    {
        position.addAssign(vectorScale(dt, velocity));
        if ((flags & EFX_ACCEL) != 0)
        {
            velocity.addAssign(vectorScale(dt, acceleration));
            if ((flags & EFX_JITTER) == 0)
            {
                // Adds the half-acceleration term, as the move above used the old velocity. From
                // speed 10 with acceleration -10 and dt 0.1, the effect moves 1 - 0.05 = 0.95 and
                // ends at speed 9.
                position.addAssign(vectorScale(0.5f * dt * dt, acceleration));
            }
        }
        if ((flags & EFX_JITTER) != 0)
        {
            // The draws add up in the acceleration from step to step, so the path wanders smoothly
            // instead of shaking about one point.
            acceleration.x += dt * jitterDraw(jitterMin.x, jitterMax.x);
            acceleration.y += dt * jitterDraw(jitterMin.y, jitterMax.y);
            acceleration.z += dt * jitterDraw(jitterMin.z, jitterMax.z);
        }
        // Limits only the downward speed, and takes effect from the next move.
        if ((flags & EFX_MAX_FALL) != 0 && velocity.y < -maxFallSpeed)
        {
            velocity.y = -maxFallSpeed;
        }
    }
    if ((flags & EFX_CAMERA) != 0 && view != nullptr)
    {
        // Replaces whatever movement was made above; only the wind is added afterwards.
        position = view->cameraTransform.row(3);
    }
    if ((flags & EFX_WIND) != 0)
    {
        position.addAssign(vectorScale(dt, gWind));
    }
}

bool CEffectRecord::stepController(float dt, const CCameraView* view)
{
    if ((flags & EFX_CONTROLLER) == 0 || controller == nullptr)
    {
        return true;
    }
    const bool finished = controller->step(*this, dt, view);
    // The controller asks to be dropped by clearing the bit. It is released only here, after its
    // step has returned, so it is not destroyed while its own code runs. Its answer still counts.
    if ((flags & EFX_CONTROLLER) == 0)
    {
        controller->release();
        controller = nullptr;
    }
    return !finished;
}

void CEffectRecord::wrapInWeatherBox()
{
    // Wrapping sideways leaves the motion as it is; only a vertical wrap resets it, and even then
    // the vertical speed is kept.
    wrapAxis(position.x, gWeatherBoxMin.x, gWeatherBoxMax.x);
    if (wrapAxis(position.y, gWeatherBoxMin.y, gWeatherBoxMax.y))
    {
        // A flake or drop that re-enters at the other side starts its fall again.
        velocity.x = 0.0f;
        velocity.z = 0.0f;
        acceleration = CVector3{};
    }
    wrapAxis(position.z, gWeatherBoxMin.z, gWeatherBoxMax.z);
}

void CEffectRecord::stepSpin(float dt)
{
    if ((flags & EFX_SPIN) == 0)
    {
        return;
    }
    angle += dt * spin;
    sinAngle = std::sin(angle);
    cosAngle = std::cos(angle);
    spin += dt * spinRate;
    if ((flags & EFX_SWING) != 0)
    {
        // Turns the swing round at the limit: an angle of 0.80 with spin 0.5 becomes 0.785 with
        // spin -0.5. Setting the angle back to the limit keeps a short next step from still being
        // outside and turning it round again.
        if (angle > SWING_LIMIT)
        {
            spin = -spin;
            spinRate = -spinRate;
            angle = SWING_LIMIT;
        }
        if (angle < -SWING_LIMIT)
        {
            spin = -spin;
            spinRate = -spinRate;
            angle = -SWING_LIMIT;
        }
    }
}

void CEffectRecord::stepAppearance(float dt)
{
    if ((flags & EFX_GROW) != 0)
    {
        const float g = dt * growth;
        width += g;
        height += g;
        growth += dt * growthRate;
    }
    if ((flags & EFX_PULSE) != 0 && lifeTime > 0.0f)
    {
        const float age = (lifeTime - timeLeft) / lifeTime;
        // Thirty curve entries span the lifetime: with 2 s in all and 1 s left, age is 0.5 and the
        // index 15. The clamp keeps the index inside the table. The size set here replaces any
        // growth added above.
        const int index = std::clamp(static_cast<int>(age * 30.0f), 0, EFFECT_SIZE_STEPS - 1);
        height = gEffectSizeCurve[index] * pulseScale;
        width = height;
    }
    if ((flags & EFX_FADE) != 0)
    {
        const float elapsed = lifeTime - timeLeft;
        float alpha = 255.0f;
        // Fading in takes precedence if the two fades overlap. With a lifetime of 4 s, a fade-in
        // of 1 s and 0.25 s elapsed, alpha is 63; with a fade-out of 2 s and 1 s left, it is 127.
        if (elapsed <= fadeInTime)
        {
            // The zero test avoids dividing zero by zero on a first step of no length.
            alpha = fadeInTime != 0.0f ? 255.0f * elapsed / fadeInTime : 0.0f;
        }
        else if (timeLeft < fadeOutTime)
        {
            alpha = 255.0f * timeLeft / fadeOutTime;
        }
        colour[3] = static_cast<uint8_t>(std::clamp(alpha, 0.0f, 255.0f));
    }
}

// Leaves the reference count and the list links untouched, so the manager can call it on a record
// that stays in the pool. Each pointer is cleared once released, which allows repeated calls.
void CEffectRecord::release()
{
    leaveCluster();
    if (animController != nullptr)
    {
        animController->release();
        animController = nullptr;
        // The key pointed at the sequence's vertex data, which need not outlive the controller.
        animTarget = {0.0f, nullptr};
    }
    if (emitter != nullptr)
    {
        emitter->release();
        emitter = nullptr;
    }
    if (attachedEffect != nullptr)
    {
        detachEffect();
    }
    if (flare != nullptr)
    {
        // Gives up only the record's own reference; the light node holds another until it goes.
        flare->release();
        flare = nullptr;
    }
    if (light != nullptr)
    {
        if (gTerrain != nullptr)
        {
            // The terrain has to forget the light before the record lets go of it.
            gTerrain->removeLight(light);
        }
        light->release();
        light = nullptr;
        lightNode->release();
        lightNode = nullptr;
    }
    if (controller != nullptr)
    {
        controller->release();
        controller = nullptr;
    }
    // With no behaviour bits set, nothing from this effect carries over to the next use of the
    // record.
    flags = 0;
}
