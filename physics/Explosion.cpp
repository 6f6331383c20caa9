/*
 * Sets off explosions and runs the fires that cling to burning objects. An explosion is a single
 * call: area damage first, then the shared sound, then the sprite and, for some kinds, a shock
 * wave. A fire is a node that enters gUpdateList when built and is then driven by update, which
 * follows the target, emits smoke and marks the fire dead once its time or its target is gone.
 * Sounds, effects and damage go through global managers that may be null.
 */
#include "physics/Explosion.h"

#include "core/CEntity.h"
#include "core/CGameConfig.h"
#include "core/CList.h"
#include "core/CRandom.h"
#include "core/WorldGlobals.h"
#include "display/CCameraView.h"
#include "display/CameraGlobals.h"
#include "effects/CEffectManager.h"
#include "effects/CEmitter.h"
#include "effects/EffectGlobals.h"
#include "physics/CDamageManager.h"
#include "sound/CSoundInstance.h"
#include "sound/CSoundManager.h"
#include "weapons/CShockwave.h"

#include <algorithm>

CSoundInstance* gExplosionSound = nullptr;

namespace
{

constexpr float RADIUS_PER_STRENGTH = 0.0025f;
constexpr int32_t EXPLOSION_SPRITE = 25;
constexpr int32_t DARK_SMOKE = 15;
constexpr int32_t LIGHT_SMOKE = 12;
constexpr float BIG_FIRE_SECONDS = 20.0f;
constexpr float TRAIL_FIRE_SECONDS = 0.5f;
constexpr float BIG_FIRE_ROUND = 0.3f;
constexpr float TRAIL_SPACING = 0.2f;
constexpr float MAX_STEP = 1.0f;

// For a non-negative draw the result runs from -500 / divisor to 499 / divisor: a divisor of 500
// gives -1 to 0.998, one of 2000 gives -0.25 to 0.2495.
float scatter(int divisor)
{
    return static_cast<float>(crtRand() % 1000 - 500) / static_cast<float>(divisor);
}

} // namespace

void spawnExplosion(
    int kind, const CVector3& point, float strength, CEntity* attacker, CObjectHeader* excluded)
{
    if (gDamageManager != nullptr)
    {
        // The radius grows with the strength: 2000 points reach 2000 x 0.0025 = 5 units.
        gDamageManager->applyAreaDamage(&point, strength * RADIUS_PER_STRENGTH, strength, attacker,
                                        false, excluded);
    }
    playExplosionSound(point);
    if (gEffectManager != nullptr)
    {
        gEffectManager->spawn(EXPLOSION_SPRITE, &point, nullptr, nullptr, 0.0f);
        if (kind >= 1 && kind <= 4)
        {
            (new CShockwave(&point, CShockwave::EXPLOSION))->release(); // the lists hold it
        }
    }
}

void playExplosionSound(const CVector3& point)
{
    if (gExplosionSound == nullptr || gSoundManager == nullptr)
    {
        return;
    }
    gExplosionSound->setPosition(point);
    CSoundManager::playSound(gExplosionSound, -1);
}

void spawnFireTrailPuff(const CVector3& point, const CVector3&, CObjectHeader*)
{
    if (gEffectManager != nullptr)
    {
        gEffectManager->spawn(LIGHT_SMOKE, &point, nullptr, nullptr, 0.0f);
    }
}

// The root and the target are counted so that update can still ask whether they are alive after
// others have let go of them. A kind other than BIG gets the 0.5 s life.
CFire::CFire(CHierarchyNode* burning, int fireKind)
    : CHierarchyNode(nullptr), root(burning->getRoot()), target(burning), kind(fireKind),
      lifeLeft(fireKind == BIG ? BIG_FIRE_SECONDS : TRAIL_FIRE_SECONDS)
{
    root->addRef();
    target->addRef();
    if (gUpdateList != nullptr)
    {
        addRef();
        gUpdateList->append(this);
    }
    if (gSoundManager != nullptr)
    {
        sound = CSoundManager::createSound("vfirblaz.wav", nullptr, 20, 8, 8, 0);
    }
    if (kind == TRAIL)
    {
        emitter = new CEmitter(true, TRAIL_SPACING, 0.0f, root, spawnFireTrailPuff);
    }
}

CFire::~CFire()
{
    if (sound != nullptr)
    {
        CSoundManager::releaseSound(sound);
    }
    root->release();
    target->release();
    // Null for a big fire, and for a trail once update has let the emitter go at burn-out.
    if (emitter != nullptr)
    {
        emitter->release();
    }
}

bool CFire::load(FILE*) { return true; }

bool CFire::save(FILE* stream) { return saveNothing(stream); }

// Density is 1 at a depth of e x 100. At level 1, e is 1: depth 0 gives density 1.5 and 6 puffs,
// depth 100 gives 4, depth 300 none. Farther still the count turns negative, which the loop in
// update takes as none.
int32_t CFire::puffCount(float depth, float effectsLevel)
{
    const float e = 0.5f * effectsLevel + 0.5f;
    const float density = 1.0f - ((depth - e * 100.0f) / 200.0f) * e;
    return static_cast<int32_t>(4.0f * density + 0.5f);
}

void CFire::update(float dt)
{
    if (!isAlive())
    {
        return;
    }
    // The fire also ends when the whole object dies, even if the burning part still counts as
    // alive.
    if (!root->isAlive() || !target->isAlive())
    {
        setAlive(false);
        return;
    }
    const CMatrix43 world = target->getWorldTransform(nullptr);
    const CVector3 position = world.row(3);
    transform.setRow(3, position);
    if (kind == BIG && sound != nullptr)
    {
        sound->setPosition(position);
        CSoundManager::playSound(sound, -1);
    }
    // A long frame counts as 1 s at most, which bounds a big fire to four rounds per update: a
    // timer at -1 climbs by 0.3 each round and ends at 0.2.
    const float step = std::min(dt, MAX_STEP);
    emissionTimer -= step;
    lifeLeft -= step;
    // With 0.1 s left and a step of 0.25, lifeLeft becomes -0.15 and a timer of -0.25 goes back to
    // -0.1.
    if (lifeLeft <= 0.0f)
    {
        // The part of the step after the fire went out brings no emission.
        emissionTimer -= lifeLeft;
    }
    while (emissionTimer < 0.0f)
    {
        if (kind == BIG)
        {
            emissionTimer += BIG_FIRE_ROUND;
            CVector3 inView;
            if (gCameraView != nullptr)
            {
                gCameraView->worldToViewPoint(inView, position);
            }
            const float level = gGameConfig != nullptr ? gGameConfig->specialEffectsSlider : 1.0f;
            const int32_t puffs = puffCount(inView.z, level);
            for (int32_t i = 0; i < puffs && gEffectManager != nullptr; ++i)
            {
                const CVector3 at =
                    vectorAdd(position, {scatter(500), scatter(2000), scatter(500)});
                gEffectManager->spawn(DARK_SMOKE, &at, nullptr, nullptr, 0.0f);
            }
        }
        else if (kind == TRAIL && emitter != nullptr)
        {
            // Zeroing the timer leaves the loop after one pass; the emitter gets the whole dt at
            // the target's present transform.
            emissionTimer = 0.0f;
            emitter->transform = world;
            emitter->update(dt);
        }
        else
        {
            emissionTimer = 0.0f;
        }
    }
    // Comes after the emission so that the last partial step still gives its smoke.
    if (lifeLeft <= 0.0f)
    {
        if (emitter != nullptr)
        {
            emitter->release();
            emitter = nullptr;
        }
        setAlive(false);
    }
}
