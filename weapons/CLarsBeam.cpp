/*
 * Runs a timed light beam as a small state machine over a vertical trail. Each update advances the
 * phase clock, lets advancePhase set the width, deal the damage and change phase, and then lets
 * sendWaves and throwSparks act on the phase just reached. The new width is finally copied to the
 * trail points, so the ribbon follows in the same step. The beam kills itself when the last phase
 * ends.
 */
#include "weapons/CLarsBeam.h"

#include "core/CRandom.h"
#include "display/CDisplayManager.h"
#include "display/CMaterial.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "objects/CPedestrian.h"
#include "physics/CDamageManager.h"
#include "sound/CSoundInstance.h"
#include "sound/CSoundManager.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CShockwave.h"

#include <algorithm>
#include <cmath>

CMaterial* gLarsBeamMaterial = nullptr;

namespace
{
constexpr float LONGEST_SPARK_STEP = 1.0f; // seconds of sparks one frame can account for
constexpr float TEXTURE_SPEED = 2.0f;      // texture lengths a second up the beam

struct PhaseLength
{
    int32_t phase;
    float seconds;
};
// Phases run in enum order, since advancePhase steps to the next one by adding 1. The lengths add
// up to 8 seconds.
constexpr PhaseLength PHASE_LENGTHS[] = {{CLarsBeam::WARM_UP, 1.0f},
                                         {CLarsBeam::WIDENING, 1.0f},
                                         {CLarsBeam::STRIKE, 4.0f},
                                         {CLarsBeam::NARROWING, 1.0f},
                                         {CLarsBeam::FADING, 1.0f}};

CObjectHeader* attackerOf(CObjectHeader* owner)
{
    // A null owner passes through and is returned as null.
    auto* vehicle = owner != nullptr && owner->isKindOf(CCombatVehicle::TAG)
                        ? dynamic_cast<CCombatVehicle*>(owner)
                        : nullptr;
    return vehicle != nullptr && vehicle->driver != nullptr
               ? static_cast<CObjectHeader*>(vehicle->driver)
               : owner;
}
} // namespace

CLarsBeam::CLarsBeam(const CVector3& point,
                     CObjectHeader* ownerVehicle,
                     float strikeDamage,
                     CSoundInstance* sound)
    : CTrail(POINTS, true), attacker(attackerOf(ownerVehicle)), strikePoint(point),
      damage(strikeDamage), beamSound(sound)
{
    // The first beam creates the material and owns its initial reference; later beams add one
    // each. The destructor gives back one per beam and clears the global at zero, so the next beam
    // creates it anew.
    if (gLarsBeamMaterial == nullptr)
    {
        gLarsBeamMaterial = new CMaterial();
        gLarsBeamMaterial->textures[0] =
            gDisplayManager != nullptr ? gDisplayManager->findTexture("tfx_lars.tga", 1, 0) : -1;
    }
    else
    {
        gLarsBeamMaterial->addRef();
    }
    for (int32_t i = 0; i < POINTS; ++i)
    {
        TrailPoint& p = points[static_cast<size_t>(i)];
        p.position = {point.x, point.y + POINT_SPACING * static_cast<float>(i), point.z};
        p.direction = {0.0f, 1.0f, 0.0f};
        p.u = static_cast<float>(i);
        p.red = p.green = p.blue = p.alpha = 255;
        p.halfWidth = width / 2.0f;
    }
    // Eleven points drawn, from the strike point up to 300 units above it.
    tail = 0;
    head = POINTS - 2;
    pointCount = POINTS - 1;
}

CLarsBeam::~CLarsBeam()
{
    if (gLarsBeamMaterial->release() == 0)
    {
        gLarsBeamMaterial = nullptr;
    }
}

CMaterial* CLarsBeam::getMaterial() const { return gLarsBeamMaterial; }

void CLarsBeam::advancePhase()
{
    const float t = phaseTime;
    switch (phase)
    {
    case WARM_UP:
        width = THIN_WIDTH;
        break;
    case WIDENING:
        // Grows linearly from 0.5 to 8: half a second in, the width is 0.5 * 7.5 + 0.5 = 4.25.
        // NARROWING runs the same line backwards.
        width = t / 1.0f * (FULL_WIDTH - THIN_WIDTH) + THIN_WIDTH;
        break;
    case NARROWING:
        width = (1.0f - t / 1.0f) * (FULL_WIDTH - THIN_WIDTH) + THIN_WIDTH;
        break;
    case FADING:
        width = THIN_WIDTH;
        break;
    default:
        break;
    }
    // Tested before the phase can change, so one long step from 1.2 to 4.5 seconds still deals the
    // damage. damageDealt keeps it to a single blow.
    if (phase == STRIKE && !damageDealt && t >= DAMAGE_AT)
    {
        if (gDamageManager != nullptr)
        {
            gDamageManager->applyAreaDamage(&strikePoint, DAMAGE_RADIUS, damage, attacker, true,
                                            nullptr);
        }
        damageDealt = true;
    }
    for (const PhaseLength& length : PHASE_LENGTHS)
    {
        if (length.phase != phase || t < length.seconds)
        {
            continue;
        }
        // The time past the phase's end is dropped, so each phase can run long by up to a step.
        phaseTime = 0.0f;
        phase = phase == FADING ? IDLE : phase + 1;
        if (phase == STRIKE)
        {
            // Replaces the overshoot of the last widening step: at t = 1.02 the formula gives
            // 8.15. The FADING branch below corrects narrowing in the same way.
            width = FULL_WIDTH;
            if (beamSound)
            {
                beamSound->setPosition(strikePoint);
                CSoundManager::playSound(beamSound.get(), -1);
            }
        }
        else if (phase == FADING)
        {
            width = THIN_WIDTH;
        }
        else if (phase == IDLE)
        {
            die();
        }
        // Needed because t still holds the old phase's time. Without it, WARM_UP ending at 1.02
        // would match the WIDENING entry next and skip that phase.
        break;
    }
}

void CLarsBeam::sendWaves(float dt)
{
    // Relies on the enum order, which also shuts out IDLE. Rings still owed after the strike phase
    // are sent in the later ones.
    if (phase < STRIKE || waveCount >= WAVE_COUNT)
    {
        return; // the rings fall from the strike phase on
    }
    waveTimer -= dt;
    // Catches up after a long step. With the timer at 0 and dt = 0.6, the first ring starts 0.6 s
    // old and the second 0.1 s old, leaving 0.4 s until the third.
    while (waveTimer <= 0.0f && waveCount < WAVE_COUNT)
    {
        const CVector3 top{strikePoint.x, strikePoint.y + WAVE_HEIGHT, strikePoint.z};
        auto* wave = new CShockwave(&top, CShockwave::UPLINK);
        wave->update(-waveTimer); // as late as the wave is
        wave->release();
        waveTimer += WAVE_INTERVAL;
        ++waveCount;
    }
}

void CLarsBeam::throwSparks(float dt)
{
    if (phase != STRIKE && phase != NARROWING)
    {
        return;
    }
    sparkTimer -= std::min(dt, LONGEST_SPARK_STEP);
    while (sparkTimer <= 0.0f)
    {
        // Horizontal speed runs from 10 to just under 20, the angle covers one full turn, and the
        // upward speed stays below 10.
        const float s = static_cast<float>(random15() % 500 + 500) * 20.0f * 0.001f;
        const float a = static_cast<float>(random15() % 1000) * 0.0062832f;
        const float h = static_cast<float>(random15() % 1000) * 0.01f;
        const CVector3 velocity{std::sin(a) * s, h, std::cos(a) * s};
        if (gEffectManager != nullptr)
        {
            gEffectManager->spawn(SPARK_KIND, &strikePoint, &velocity, nullptr, 0.0f);
        }
        sparkTimer += SPARK_INTERVAL;
    }
}

void CLarsBeam::update(float dt)
{
    if (!isAlive())
    {
        return;
    }
    if (phase != IDLE)
    {
        phaseTime += dt;
    }
    advancePhase();
    sendWaves(dt);
    throwSparks(dt);
    // Every point gets the same shift, so the texture slides along the beam without stretching.
    for (TrailPoint& p : points)
    {
        p.u += TEXTURE_SPEED * dt;
        p.halfWidth = width / 2.0f;
    }
}
