/*
 * Turns a newly spawned effect record into one of the effect kinds. setupKind copies the kind's
 * row of the look table and its texture into the record, then a switch derives life, growth,
 * fades, motion and spin, mostly from random rolls. Order inside a case matters: the growth and
 * spin helpers divide by lifeTime, and some cases read the caller's position or velocity as
 * parameters before overwriting them. An emitter's callback can in turn spawn further records
 * through gEffectManager.
 */
#include "core/CGameConfig.h"
#include "core/CRandom.h"
#include "display/CCameraView.h"
#include "display/CameraGlobals.h"
#include "effects/CEffectController.h"
#include "effects/CEffectManager.h"
#include "effects/CEffectRecord.h"
#include "effects/CEmitter.h"
#include "effects/EffectGlobals.h"
#include "weapons/CFlareAttachedEffect.h"
#include "weapons/CPaintSplatEffect.h"

#include <algorithm>

namespace
{

// Gives whole steps up to 999, never 1000, so (rand1000() - 500) * 0.001 runs from -0.5 to 0.499.
float rand1000() { return static_cast<float>(random15() % 1000); }
float rand100() { return static_cast<float>(random15() % 100); }
float rand3000() { return static_cast<float>(random15() % 3000); }
// The largest roll gives 999 * 0.0062832 = 6.277 radians, just short of a full turn.
float randomAngle() { return rand1000() * 0.0062832f; }

struct KindLook
{
    int32_t renderState;
    uint32_t flags;
    float width;
    float height;
    uint8_t colour[4];
};

// Render state, flags, size and colour of each kind; the rest of a set-up is code.

constexpr KindLook KIND_LOOKS[EFFECT_KINDS] = {
    {13, 0x400c03e, 0.5f, 0.5f, {255, 255, 255, 255}},
    {13, 0x400c012, 0.05f, 4.0f, {255, 255, 255, 255}},
    {13, 0xc3a3, 0.2f, 0.2f, {255, 255, 255, 255}},
    {13, 0xc3a3, 0.2f, 0.2f, {128, 128, 128, 255}},
    {13, 0xc3a3, 0.2f, 0.2f, {255, 255, 255, 255}},
    {13, 0x2c3af, 2.0f, 2.0f, {32, 32, 32, 255}},
    {13, 0x2c3a1, 2.5f, 2.5f, {255, 255, 255, 255}},
    {13, 0x2c3a1, 1.25f, 1.25f, {224, 224, 224, 255}},
    {13, 0x2c3a1, 2.0f, 2.0f, {32, 32, 32, 255}},
    {13, 0x400c381, 0.4f, 0.4f, {16, 16, 16, 255}},
    {13, 0x400c381, 0.4f, 0.4f, {255, 255, 255, 255}},
    {13, 0x400c381, 0.4f, 0.4f, {128, 128, 128, 255}},
    {14, 0x60321, 0.4f, 0.4f, {255, 255, 255, 255}},
    {14, 0x60301, 0.4f, 0.4f, {255, 255, 255, 255}},
    {14, 0x4020207, 10.0f, 10.0f, {0, 255, 255, 255}},
    {13, 0x643af, 1.2f, 1.2f, {255, 255, 255, 255}},
    {13, 0x253a7, 1.2f, 1.2f, {255, 255, 255, 255}},
    {13, 0x400c087, 0.15f, 0.15f, {255, 255, 255, 255}},
    {13, 0x400c087, 0.2f, 0.2f, {255, 255, 255, 255}},
    {13, 0x400c087, 0.3f, 0.3f, {255, 255, 255, 255}},
    {14, 0x20007, 0.2f, 0.2f, {255, 255, 255, 255}},
    {13, 0x2c387, 1.2f, 1.2f, {255, 255, 255, 255}},
    {13, 0x2c387, 0.2f, 0.2f, {230, 255, 230, 128}},
    {13, 0x402c387, 0.5f, 0.5f, {255, 255, 255, 255}},
    {14, 0x40a1227, 2.0f, 2.0f, {255, 255, 255, 255}},
    {14, 0x4020400, 15.0f, 15.0f, {255, 255, 255, 255}},
    {14, 0x4040e01, 0.4f, 0.4f, {255, 255, 255, 255}},
    {13, 0x2e387, 0.5f, 0.5f, {255, 255, 255, 255}},
    {14, 0x41a3227, 2.0f, 2.0f, {200, 166, 128, 255}},
    {13, 0x20c281, 0.5f, 0.5f, {255, 255, 255, 255}},
    {13, 0x20c281, 1.0f, 1.0f, {255, 255, 255, 255}},
    {13, 0x20c281, 1.0f, 1.0f, {255, 255, 255, 255}},
    {13, 0x20c281, 1.0f, 1.0f, {255, 255, 255, 255}},
    {13, 0x20c281, 1.0f, 1.0f, {255, 255, 255, 255}},
    {13, 0x20c281, 1.0f, 1.0f, {255, 255, 255, 255}},
    {13, 0x300c287, 0.4f, 0.4f, {255, 255, 255, 255}},
    {14, 0x20c281, 0.5f, 0.5f, {255, 255, 255, 255}},
    {14, 0x20c281, 0.5f, 0.5f, {255, 255, 255, 255}},
    {14, 0x20c281, 0.5f, 0.5f, {255, 255, 255, 255}},
    {14, 0x201, 0.03f, 0.07f, {255, 255, 255, 255}},
    {13, 0x408201, 16.0f, 16.0f, {255, 255, 255, 255}},
};

// Burning debris sheds flames (kind 15) along its path.
void emitDebrisFlame(const CVector3& point, const CVector3&, CObjectHeader*)
{
    gEffectManager->spawn(15, &point, nullptr, nullptr, 0.0f);
}

constexpr uint8_t LEAF_COLOURS[4][3] = {{110, 109, 5}, {153, 41, 6}, {3, 89, 45}, {25, 123, 15}};

} // namespace

// The caller sets kind first, and position and velocity too for the kinds that use them. On false
// the record has no usable look: either nothing was copied, or flags was put back to 0.
bool CEffectRecord::setupKind(CAnimSequenceSet* animations)
{
    // The range test must come first, as kind indexes the table. A kind added to EFFECT_KINDS
    // without a row would get a zero-filled one, and its zero flags refuse it here.
    if (kind < 0 || kind >= EFFECT_KINDS || KIND_LOOKS[kind].flags == 0)
    {
        return false;
    }
    const KindLook& look = KIND_LOOKS[kind];
    renderState = look.renderState;
    flags = look.flags;
    width = look.width;
    height = look.height;
    std::copy(look.colour, look.colour + 4, colour);
    texture = gEffectTextures[kind];
    auto ramps = [this](float in, float out)
    {
        fadeInTime = in;
        fadeOutTime = out;
    };
    // Spin starts between -2 and 1.996, and its rate is chosen to bring it to zero as life ends:
    // spin 1 with lifeTime 4 gives a rate of -0.25.
    auto standardSpin = [this]
    {
        spin = (rand1000() - 500.0f) * 0.004f;
        spinRate = -spin / lifeTime;
    };
    // Unlike standardSpin this never starts near zero: the roll is 1000 to 1999 times base, so
    // 0.0025 gives 2.5 to 4.998, and a random bit picks the direction.
    auto fastSpin = [this](float base)
    {
        spin = (rand1000() + 1000.0f) * base;
        if ((random15() & 1) != 0)
        {
            spin = -spin;
        }
        spinRate = -spin / lifeTime;
    };
    // total is the size gained over the whole life: 1.2 over 0.5 seconds is a constant growth of
    // 2.4 per second.
    auto steadyGrowth = [this](float total)
    {
        growth = total / lifeTime;
        growthRate = 0.0f;
    };
    switch (kind)
    {
    case 0:
    case 1:
        position = {rand1000() * 0.1f, rand1000() * 0.1f, rand1000() * 0.1f};
        velocity = kind == 0 ? CVector3{0.0f, -(rand100() * 0.03f + 2.0f), 0.0f}
                             : CVector3{0.0f, -(rand100() * 0.05f + 30.0f), 0.0f};
        acceleration = {};
        jitterMax = {0.75f, 0.0f, 0.75f};
        jitterMin = {-0.75f, 0.0f, -0.75f};
        break;
    case 2:
    case 3:
    case 4:
        lifeTime = kind == 4 ? (rand1000() - 500.0f) / 1000.0f + 3.0f
                             : (rand1000() - 500.0f) / 250.0f + 3.0f;
        // velocity.z is a strength here, so it must be read before velocity is replaced below.
        // With velocity.z 2 and lifeTime 2.5, growth starts at 1.0 / 2.5 = 0.4 and falls by 0.16
        // per second, reaching zero at the end of life; the rise speed becomes 0.1.
        growth = (velocity.z * 0.4f + 0.2f) / lifeTime;
        growthRate = -growth / lifeTime;
        ramps(0.0f, lifeTime);
        position.y += 0.2f;
        velocity = {0.0f, growth * 0.25f, 0.0f};
        angle = randomAngle();
        standardSpin();
        break;
    case 5:
        lifeTime = rand1000() * 0.002f + 5.0f;
        steadyGrowth(4.0f);
        ramps(0.2f * lifeTime, lifeTime - 0.2f * lifeTime);
        velocity = {0.0f, 2.0f, 0.0f};
        acceleration = {0.0f, -0.1f, 0.0f};
        jitterMax = {0.3f, 0.0f, 0.3f};
        jitterMin = {-0.3f, -0.2f, -0.3f};
        angle = randomAngle();
        standardSpin();
        break;
    case 6:
    case 7:
        lifeTime = (rand1000() - 500.0f) * 0.001f + 1.5f;
        // Doubled before growth and fades are derived, so both fit the longer life: kind 6 lives 1
        // to 1.999 seconds, kind 7 lives 2 to 3.998.
        if (kind == 7)
        {
            lifeTime *= 2.0f;
        }
        steadyGrowth(kind == 6 ? 1.5f : 0.75f);
        ramps(0.5f * lifeTime, lifeTime - 0.5f * lifeTime);
        angle = randomAngle();
        standardSpin();
        break;
    case 8:
        lifeTime = rand1000() * 0.001f + 5.0f;
        steadyGrowth(4.0f);
        ramps(0.0f, lifeTime);
        angle = randomAngle();
        standardSpin();
        break;
    case 9:
    case 10:
    case 11:
        lifeTime = 1.0f;
        steadyGrowth(0.6f);
        ramps(0.0f, 0.5f * lifeTime);
        angle = randomAngle();
        standardSpin();
        break;
    case 12:
    case 13:
        lifeTime = (rand1000() - 500.0f) * 0.0003f + (kind == 12 ? 0.3f : 1.0f);
        steadyGrowth(1.2f);
        ramps(0.2f * lifeTime, lifeTime - 0.2f * lifeTime);
        controller = new CLightSmokeController();
        break;
    case 14:
        lifeTime = rand1000() * 0.001f + 1.5f;
        ramps(0.2f * lifeTime, lifeTime - 0.2f * lifeTime);
        // Brakes the caller's velocity to rest exactly at the end of life: speed 6 with lifeTime 2
        // gives -3 per second.
        acceleration = vectorScale(-1.0f / lifeTime, velocity);
        break;
    case 15:
        lifeTime = (rand1000() - 500.0f) * 0.001f + 2.0f;
        steadyGrowth(1.2f);
        ramps(0.2f * lifeTime, lifeTime - 0.2f * lifeTime);
        velocity = {0.0f, 2.0f, 0.0f};
        acceleration = {};
        jitterMax = {1.0f, 0.0f, 1.0f};
        jitterMin = {-1.0f, 0.0f, -1.0f};
        angle = randomAngle();
        fastSpin(0.0025f);
        controller = new CDarkSmokeController();
        break;
    case 16:
        lifeTime = 0.5f;
        steadyGrowth(1.2f);
        ramps(0.2f * lifeTime, lifeTime - 0.2f * lifeTime);
        acceleration = vectorScale(-1.0f / lifeTime, velocity);
        angle = randomAngle();
        fastSpin(0.0025f);
        emitter = new CEmitter(false, 0.1f, 0.0f, nullptr, emitDebrisFlame);
        break;
    case 17:
    case 18:
    case 19:
        lifeTime = 2.0f;
        acceleration = {0.0f, -gGravity, 0.0f};
        angle = randomAngle();
        fastSpin(0.001f);
        break;
    case 20:
        lifeTime = 3.0f;
        acceleration = {0.0f, -gGravity, 0.0f};
        break;
    case 21:
    case 22:
        lifeTime = (rand1000() - 500.0f) * 0.001f + (kind == 21 ? 1.5f : 3.0f);
        steadyGrowth(kind == 21 ? 0.79999995f : 4.3f);
        if (kind == 21)
        {
            ramps(0.5f * lifeTime, 0.5f * lifeTime);
        }
        else
        {
            ramps(0.0f, lifeTime);
        }
        // The factors are -1 / 1.5 and -1 / 3, from the middle of each life range and not from the
        // rolled life. A kind 21 record with velocity.x 3 slows by 2 per second: it still moves at
        // 1 if it dies after 1 second, and has turned back if it lives past 1.5.
        acceleration = vectorScale(kind == 21 ? -0.6666667f : -0.33333334f, velocity);
        // Replaces the vertical braking, so the caller's upward speed is only worn down by a
        // constant pull.
        acceleration.y = -1.0f;
        angle = randomAngle();
        fastSpin(0.001f);
        break;
    case 23:
        lifeTime = 5.0f;
        steadyGrowth(1.1f);
        ramps(0.0f, 0.25f * lifeTime);
        acceleration = vectorScale(-1.0f / lifeTime, velocity);
        // Taken off after the braking is computed, so the sideways motion stops at 5 seconds while
        // the vertical speed ends at -2.5.
        acceleration.y -= 0.5f;
        angle = randomAngle();
        standardSpin();
        break;
    case 24:
        lifeTime = (rand1000() - 500.0f) * 0.002f + 2.0f;
        ramps(0.2f * lifeTime, 0.3f * lifeTime);
        acceleration = {0.0f, -gGravity, 0.0f};
        lightRange = 20.0f;
        emitter = new CEmitter(true, 1.0f, 0.5f, nullptr, emitLightSmoke);
        break;
    case 25:
    case 26:
        if (kind == 26)
        {
            lifeTime = rand100() * 0.005f - 0.25f + 0.75f;
            ramps(0.5f * lifeTime, lifeTime - 0.5f * lifeTime);
            position = {};
            controller = nullptr; // the spawner attaches one
        }
        // Kind 25 plays sequence 0 and kind 26 sequence 1. The look was copied above, so a failure
        // has to clear flags again.
        if (!startAnimation(kind - 25, animations))
        {
            flags = 0; // no sprite sequence to play
            return false;
        }
        break;
    case 27:
        lifeTime = (rand1000() - 500.0f) / 250.0f + 5.0f;
        growth = 7.5f / lifeTime;
        growthRate = -growth / lifeTime;
        ramps(0.0f, lifeTime);
        // The lift is added before the braking is derived from velocity, so it fades out with the
        // rest; at lifeTime 5 it adds 0.8.
        velocity.y += 4.0f / lifeTime;
        acceleration = vectorScale(-1.0f / lifeTime, velocity);
        angle = randomAngle();
        standardSpin();
        // The effect is given the address of this record's position, not a copy, so the record
        // must stay in place for as long as the effect uses it.
        attachEffect(new CPaintSplatEffect(&position, width), 1.0f);
        break;
    case 28:
        lifeTime = (rand1000() - 500.0f) * 0.002f + 5.0f;
        ramps(0.2f * lifeTime, 0.3f * lifeTime);
        velocity.y += 15.0f;
        acceleration = vectorScale(-1.0f / lifeTime, velocity);
        // Stronger vertical braking makes the climb peak at two thirds of the life, after which
        // the record sinks. With velocity.y 15 and lifeTime 5 the pull is 4.5, the peak comes at
        // 3.33 seconds and the final speed is -7.5.
        acceleration.y *= 1.5f;
        emitter = new CEmitter(true, 1.0f, 0.5f, nullptr, emitLightSmoke);
        attachEffect(new CFlareAttachedEffect(&position, CFlareAttachedEffect::LURE_RADIUS), 75.0f);
        lightRange = 50.0f;
        flareParam = 10.0f;
        break;
    case 29:
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    {
        // velocity.z shortens the life: 0 gives 1 second, 30 gives half a second, and from 60 up
        // the clamp holds it at 0 instead of letting it go negative.
        lifeTime = std::max(1.0f - velocity.z / 60.0f, 0.0f);
        ramps(0.2f * lifeTime, 0.5f * lifeTime);
        angle = randomAngle();
        standardSpin();
        const float divisor = kind == 33 ? 25.0f : 50.0f;
        // With velocity.y 2 and velocity.z 30, kind 29 gets 1.7, kind 33 gets 3.4 and the others
        // 2.2.
        pulseScale = velocity.y * velocity.z / divisor + (kind == 29 ? 0.5f : 1.0f);
        break;
    }
    case 35:
    {
        lifeTime = (rand1000() - 500.0f) / 250.0f + 2.0f;
        ramps(0.0f, 0.1f * lifeTime);
        position.y += 0.4f;
        // The old velocity.z is read while the new vector is built, so 20 becomes a rise of 2,
        // plus up to 0.999 from the next line. The acceleration of minus half that speed ends the
        // rise after 2 seconds.
        velocity = {0.0f, velocity.z * 0.1f, 0.0f};
        velocity.y += rand1000() * 0.001f;
        acceleration = vectorScale(-0.5f, velocity);
        angle = (rand1000() - 500.0f) * 0.00157f;
        spin = (rand3000() + 3000.0f) * 0.001f;
        if ((random15() & 1) != 0)
        {
            spin = -spin;
        }
        spinRate = -spin / lifeTime;
        maxFallSpeed = 0.5f;
        // The mask yields 0 to 3, matching the four rows. Only three bytes are copied, so the
        // alpha from the look table stays.
        const uint8_t* leaf = LEAF_COLOURS[random15() & 3];
        std::copy(leaf, leaf + 3, colour);
        break;
    }
    case 36:
    case 37:
    case 38:
        lifeTime = std::max((rand1000() - 500.0f) * 0.002f + 2.0f, 0.0f);
        ramps(0.2f * lifeTime, 0.2f * lifeTime);
        angle = randomAngle();
        spin = (rand1000() - 500.0f) * 0.004f;
        // No slowing here: the record keeps its rolled spin for its whole life.
        spinRate = 0.0f;
        pulseScale = velocity.y + 0.5f;
        break;
    case 39:
        lifeTime = 0.6f;
        ramps(0.0f, 0.3f * lifeTime);
        break;
    case 40:
        lifeTime = (rand1000() - 500.0f) * 0.001f + 2.0f;
        ramps(0.0f, 0.25f * lifeTime);
        // On entry x and y of position are the anchor, so they are saved before position is
        // replaced by the camera's. Without a camera view, position keeps the anchor values.
        screenAnchor[0] = position.x;
        screenAnchor[1] = position.y;
        if (gCameraView != nullptr)
        {
            position = gCameraView->cameraTransform.row(3);
        }
        break;
    default:
        break;
    }
    return true;
}
