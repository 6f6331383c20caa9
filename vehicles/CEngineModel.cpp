/*
 * Simulates a vehicle's engine and automatic gearbox one time step at a time. The car's step
 * settles driver, siren and busy time, picks a gear and target speed, eases engineSpeed towards
 * it, then derives power, torque and braking from the new speed. The fixed step sets engineSpeed
 * straight from the throttle instead. Audible starts, failed starts and siren switches set
 * busyTime, and both steps return early until it has run out. The component state handed to a step
 * is kept in engineState, which decides whether a later start can succeed.
 */
#include "vehicles/CEngineModel.h"

#include "core/ArchiveStream.h"
#include "core/CRecordCursor.h"
#include "core/WorldGlobals.h"
#include "input/CForceFeedback.h"
#include "sound/CSoundManager.h"
#include "vehicles/CCombatVehicle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace
{
// Reverse, neutral and the four forward gears before the final drive.
constexpr float BASE_RATIOS[CEngineModel::GEAR_COUNT] = {2.6f, 0.0f, 2.52f, 1.88f, 1.46f, 1.0f};
constexpr float DEFAULT_FINAL_DRIVE = 3.55f;
constexpr float DEFAULT_POWER = 193960.0f; // 260 horsepower
// 1500 squared: reverse power falls with the square of the speed above REVERSE_PEAK and reaches 0
// at 3500 + 1500 = 5000.
constexpr float REVERSE_LOSS_SCALE = 2250000.0f;
constexpr float PEAK_SPEED = 5000.0f;     // where the power curve gives the rated power
constexpr float REVERSE_PEAK = 3500.0f;   // reverse loses power above this
constexpr float CURVE_FACTOR = -5.0e-10f; // of the cubic power curve about PEAK_SPEED
constexpr float SHIFT_SPEED = 3200.0f;
constexpr float HARD_SHIFT_SPEED = 6000.0f; // for a throttle above HARD_THROTTLE
constexpr float HARD_THROTTLE = 0.8f;
// 1050 idle + 5450 gives 6500, the same as MAX_ENGINE_SPEED; the slow span ends at 1050 + 3950 =
// 5000, the same as PEAK_SPEED.
constexpr float FREE_REV_SPAN = 5450.0f;      // free engine speed above idle at full throttle
constexpr float FREE_REV_SLOW_SPAN = 3950.0f; // the same while the wheels turn below 550
constexpr float FREE_REV_SLOW_WHEELS = 550.0f;
constexpr float BRAKING_THRESHOLD = 119079088.0f;
constexpr float MAX_ENGINE_SPEED = 6500.0f;
constexpr float BOOST_FADE_TIME = 2.0f;

// The engine's share of its power by the "ENGINE__" state; a state outside 0..4 (a vehicle
// without the component) takes none off.
float powerFactor(int32_t state)
{
    static constexpr float factors[5] = {0.0f, 0.2f, 0.6f, 0.85f, 1.0f};
    return state >= 0 && state <= 4 ? factors[state] : 1.0f;
}

// Percent by the "TRANSMIS" state 0..3; an intact transmission changes gear silently.
constexpr uint16_t GEAR_SOUND_VOLUME[4] = {100, 75, 50, 25};

// Stops at exactly 0, which the equality tests on busyTime in toggleEngine and on sirenDelay in
// updateSounds depend on.
void countDown(float& seconds, float dt) { seconds = std::max(0.0f, seconds - dt); }

void release(CSoundInstance*& sound)
{
    CSoundManager::releaseSound(sound);
    sound = nullptr;
}
} // namespace

CEngineModel::CEngineModel()
{
    power = DEFAULT_POWER;
    setFinalDrive(DEFAULT_FINAL_DRIVE);
    operational = isRunning() ? 1 : 0;
}

CEngineModel::~CEngineModel()
{
    for (CSoundInstance** sound : {&sirenSound, &loopSound, &startSound, &stopSound,
                                   &destroyedSound, &startFailSound, &spareSound, &gearSound})
    {
        release(*sound);
    }
}

// reverseLoss is derived from power, so a new rating has to come through here to keep the two in
// step.
void CEngineModel::setPower(float horsepower)
{
    power = horsepower * WATTS_PER_HORSEPOWER;
    reverseLoss = power / REVERSE_LOSS_SCALE;
}

void CEngineModel::setFinalDrive(float r)
{
    finalDrive = r;
    for (int32_t i = 0; i < GEAR_COUNT; ++i)
    {
        ratio[i] = BASE_RATIOS[i] * r;
        // Neutral has ratio 0, so its inverse is set to 0 rather than divided. With the default
        // final drive, gear 2 gets 2.52 * 3.55 = 8.946.
        inverseRatio[i] = i == NEUTRAL ? 0.0f : 1.0f / ratio[i];
    }
}

void CEngineModel::updateStateTime(float dt)
{
    stateTime += dt;
    const uint8_t now = isRunning() ? 1 : 0;
    if (now != operational)
    {
        // The step in which isRunning() flips restarts the clock, so that step's dt is dropped
        // from the new state's time.
        operational = now;
        stateTime = 0.0f;
    }
}

void CEngineModel::update(float dt,
                          float throttle,
                          float driveSpeed,
                          uint32_t stateFlags,
                          bool reverse,
                          int32_t mode,
                          int32_t state)
{
    if (owner != nullptr && (owner->stateFlags & CCombatVehicle::DRIVERLESS) != 0 && running != 0)
    {
        // toggleEngine ignores the call while the engine is busy; running then stays set and the
        // next step tries again.
        toggleEngine(false);
    }
    if (sirenSound != nullptr && sirenDelay > 0.0f)
    {
        countDown(sirenDelay, dt);
    }
    if (running == 0 && sirenOn != 0)
    {
        // sirenRequested is left alone, so the branch below turns the siren back on once the
        // engine runs again. Either switch can set busyTime, which ends this same step at the busy
        // test.
        switchSiren(false, true);
    }
    else if (running != 0 && sirenRequested != 0 && sirenOn == 0)
    {
        switchSiren(true, true);
    }
    updateStateTime(dt);
    // While busy, the gear, engine speed, outputs, boost time and engineState all keep their last
    // values; boost seconds are therefore not used up during a start.
    if (busyTime > 0.0f)
    {
        countDown(busyTime, dt);
        return;
    }
    countDown(boostTime, dt);
    const float boostLeft = boostTime;
    const int32_t g = reverse ? REVERSE : std::max(gear, NEUTRAL);
    float target = 0.0f;
    if (mode == 0 || mode == 2)
    {
        // These modes only come from a network record; the gearbox idles in neutral.
        if (gear != NEUTRAL)
        {
            gearChanged = 1;
            gear = NEUTRAL;
        }
        target = running != 0 ? IDLE_SPEED : 0.0f;
    }
    else
    {
        target = targetSpeed(g, throttle, driveSpeed, stateFlags);
    }
    // The speed closes the fraction 4 * dt of the gap: at dt 0.05 a gap of 1000 shrinks by 200.
    // Above 0.95 (dt over 0.2375 s), or for a negative dt, it jumps to the target, so a long step
    // cannot overshoot.
    const float k = 4.0f * dt;
    if (k < 0.0f || k > 0.95f)
    {
        engineSpeed = target;
    }
    else
    {
        const float d = target - engineSpeed;
        engineSpeed = std::fabs(d) < 0.005f ? target : engineSpeed + k * d;
    }
    updateOutputs(throttle, reverse, state, boostLeft);
    // Compared before engineState is overwritten, so the sound is asked for once, on the change to
    // 0, and not on each step of a destroyed engine.
    if (state == 0 && engineState != 0)
    {
        CSoundManager::playSound(destroyedSound, -1);
    }
    engineState = state;
}

float CEngineModel::targetSpeed(int32_t g, float throttle, float driveSpeed, uint32_t stateFlags)
{
    if (running != 0 && (stateFlags & (SLIDING | AIRBORNE)) == 0)
    {
        // A damaged transmission loses its upper gears; a broken one stays in neutral.
        const int32_t transmission =
            owner != nullptr ? owner->damage.componentLevel("TRANSMIS") : -1;
        if (g != REVERSE)
        {
            g = selectAutoGear(driveSpeed, throttle);
        }
        // State 0 caps the gear at 1 (neutral), 1 at gear 2 and 2 at gear 3; state 3 or a missing
        // component sets no cap. Reverse is gear 0, below every cap, so it stays available.
        if (transmission >= 0 && transmission <= 2)
        {
            g = std::min(g, transmission + 1);
        }
        if (g != gear)
        {
            gearChanged = 1;
            gear = g;
        }
        return gear == NEUTRAL ? IDLE_SPEED : rpmFromDriveSpeed(driveSpeed, gear);
    }
    // Off the ground or sliding the engine revs free of the wheels.
    if (running != 0 && g != REVERSE)
    {
        // gearChanged is not set here, so a gear picked while sliding or airborne asks for no
        // shift sound.
        gear = selectAutoGear(driveSpeed, throttle);
    }
    if (running == 0)
    {
        return 0.0f;
    }
    if (throttle < 0.002f)
    {
        return IDLE_SPEED;
    }
    const float span = driveSpeed < FREE_REV_SLOW_WHEELS ? FREE_REV_SLOW_SPAN : FREE_REV_SPAN;
    return IDLE_SPEED + span * throttle;
}

void CEngineModel::updateOutputs(float throttle, bool reverse, int32_t state, float boostLeft)
{
    if (running == 0)
    {
        torqueOut = brakingOut = powerOut = 0.0f;
        return;
    }
    powerOut = powerAt(engineSpeed, gear);
    if (boostLeft > BOOST_FADE_TIME)
    {
        powerOut *= boostFactor;
    }
    else if (boostLeft > 0.0f)
    {
        // Fades the boost over its last two seconds: the scale is 1.0 at 2 s, 0.75 at 1 s and
        // nears 0.5 at the end. A factor of 2 thus passes through 1.5 and runs out at about 1,
        // without a jump.
        powerOut *= (0.25f * boostLeft + 0.5f) * boostFactor;
    }
    if (state != -1)
    {
        powerOut *= powerFactor(state);
    }
    torqueOut = driveTorque(powerOut, gear, throttle);
    brakingOut = engineBraking(gear, throttle);
    if (reverse)
    {
        torqueOut = -torqueOut;
        brakingOut = -brakingOut;
    }
}

// The inverse of rpmFromDriveSpeed with a sign for reverse. With the default ratios, 3200 in gear
// 2 gives (3200 - 1050) / 8.946, about 240.
float CEngineModel::driveSpeedFromRpm() const
{
    if (running == 0 || engineSpeed < IDLE_SPEED || gear == NEUTRAL)
    {
        return 0.0f;
    }
    const float above = (engineSpeed - IDLE_SPEED) * inverseRatio[gear];
    return gear == REVERSE ? -above : above;
}

// The choice rests on wheel speed and throttle alone, not on the current gear. With the default
// ratios, wheels at 300 give about 3734 in gear 2 and 3052 in gear 3: light throttle takes gear 3,
// throttle 0.9 stays in gear 2.
int32_t CEngineModel::selectAutoGear(float driveSpeed, float throttle) const
{
    const float limit = throttle > HARD_THROTTLE ? HARD_SHIFT_SPEED : SHIFT_SPEED;
    for (int32_t g = 2; g <= TOP_GEAR; ++g)
    {
        if (rpmFromDriveSpeed(driveSpeed, g) < limit)
        {
            return g;
        }
    }
    return TOP_GEAR;
}

float CEngineModel::powerAt(float n, int32_t g) const
{
    float p = power;
    if (g == REVERSE)
    {
        if (n > REVERSE_PEAK)
        {
            p -= (n - REVERSE_PEAK) * (n - REVERSE_PEAK) * reverseLoss;
        }
    }
    else if (steepCurve != 0 || n > PEAK_SPEED)
    {
        const float d = n - PEAK_SPEED;
        // The cube is negative below the peak, so there the curve raises power: at 4000 it is 1 +
        // 1 = 2 times the rating. Above the peak it cuts it: half at 6000, nothing from about
        // 6260, where the clamp below takes over. Without steepCurve, speeds up to the peak give
        // the plain rating.
        const float c = n < PEAK_SPEED ? 2.0f * CURVE_FACTOR : CURVE_FACTOR;
        p *= 1.0f + c * d * d * d;
    }
    return std::max(p, 0.0f);
}

// The multiplier favours pulling away: gear 2 under hard throttle gets 10 instead of 1 with
// steepCurve, or 8 instead of 2 without it. Neutral's ratio of 0 makes the torque 0.
float CEngineModel::driveTorque(float p, int32_t g, float throttle) const
{
    float m = p;
    if (g == REVERSE)
    {
        m *= 4.0f;
    }
    else if (steepCurve != 0)
    {
        m *= g == 2 && throttle > HARD_THROTTLE ? 10.0f : 1.0f;
    }
    else
    {
        m *= g == 2 && throttle > 0.5f ? 8.0f : 2.0f;
    }
    return 0.0005f * throttle * m * ratio[g];
}

// Engine braking starts only at an engine speed that the step never reaches, so it is 0 in
// practice; a speed above it is brought back to the maximum.
float CEngineModel::engineBraking(int32_t g, float throttle)
{
    if (engineSpeed < BRAKING_THRESHOLD)
    {
        return 0.0f;
    }
    const float k = 0.25f * ratio[g];
    const float braking = (engineSpeed - BRAKING_THRESHOLD) * k * (1.0f - throttle) +
                          (engineSpeed - MAX_ENGINE_SPEED) * 0.5f * k;
    engineSpeed = MAX_ENGINE_SPEED;
    return braking;
}

// throttle is both input and result: the caller gets back 0 while busy, otherwise the value capped
// by damage, for example 1.0 becomes 0.6 in state 2.
void CEngineModel::updateFixed(float dt, float& throttle, int32_t state)
{
    updateStateTime(dt);
    if (busyTime > 0.0f)
    {
        countDown(busyTime, dt);
        throttle = 0.0f;
        return;
    }
    // Taken before the cap, so the engine speed follows the requested throttle even when damage
    // limits what is handed back.
    engineSpeed = throttle * 5000.0f + IDLE_SPEED;
    if (state != -1)
    {
        throttle = std::min(throttle, powerFactor(state));
    }
    if (state == 0)
    {
        if (engineState != 0)
        {
            CSoundManager::playSound(destroyedSound, -1);
        }
    }
    else if (running != 0 && loopSound != nullptr &&
             (owner == nullptr || (owner->stateFlags & CEntity::KILLED) == 0))
    {
        CSoundManager::playSound(loopSound, -1);
    }
    engineState = state;
}

void CEngineModel::updateSounds()
{
    if (gearChanged != 0 && owner != nullptr)
    {
        const int32_t transmission = owner->damage.componentLevel("TRANSMIS");
        if (transmission >= 0 && transmission < 4)
        {
            CSoundManager::applyVolume(gearSound, GEAR_SOUND_VOLUME[transmission]);
            CSoundManager::playSound(gearSound, 0);
        }
    }
    // Cleared even when no sound was played, so an old gear change cannot sound in a later frame.
    gearChanged = 0;
    const bool killed = owner != nullptr && (owner->stateFlags & CEntity::KILLED) != 0;
    if (running != 0 && !killed && loopSound != nullptr)
    {
        CSoundManager::playSound(loopSound, -1);
    }
    if (sirenOn != 0 && sirenDelay == 0.0f)
    {
        CSoundManager::playSound(sirenSound, -1);
    }
    if (owner != nullptr && owner == gViewedObject && gForceFeedback != nullptr)
    {
        // The value falls as the engine speeds up: 90 at idle (6450 * 0.014), 14 at 6500.
        gForceFeedback->setEffectParameter("ROADVIBE",
                                           int32_t((8000.0f - engineSpeed - 500.0f) * 0.014f));
    }
}

void CEngineModel::toggleEngine(bool silent)
{
    if (busyTime != 0.0f)
    {
        return;
    }
    if (running != 0)
    {
        running = 0;
        if (!silent)
        {
            CSoundManager::playSound(stopSound, 0);
        }
        return;
    }
    // State 4 always starts, 2 starts half the time, and 0 or -1 never does. A silent call takes
    // the same draw but leaves busyTime at 0.
    if (std::rand() % 4 < engineState)
    {
        running = 1;
        if (!silent)
        {
            CSoundManager::playSound(startSound, 0);
            busyTime = 1.0f;
        }
    }
    else if (!silent)
    {
        CSoundManager::playSound(startFailSound, 0);
        busyTime = 3.0f;
    }
}

void CEngineModel::startIfStopped(bool silent)
{
    // beginEffectA stops the engine when such a shell strikes; this test keeps it off until the
    // count is back to 0.
    if (owner != nullptr && owner->shells[0] > 0)
    {
        return;
    }
    if (running == 0)
    {
        toggleEngine(silent);
    }
}

void CEngineModel::setSiren(bool on, bool audible)
{
    // The request is stored even with the engine off; update acts on it once the engine runs.
    sirenRequested = on ? 1 : 0;
    if (running != 0)
    {
        switchSiren(on, audible);
    }
    else
    {
        sirenOn = 0;
    }
}

void CEngineModel::switchSiren(bool on, bool audible)
{
    if (sirenSound == nullptr)
    {
        return;
    }
    if (!audible)
    {
        // A silent switch clears any busy time, including what a start left behind. An audible
        // call that changes nothing leaves it as it is.
        busyTime = 0.0f;
    }
    else if (on && sirenOn == 0)
    {
        busyTime = 0.5f;
    }
    else if (!on && sirenOn != 0)
    {
        busyTime = 1.0f;
    }
    sirenOn = on ? 1 : 0;
}

void CEngineModel::createSiren(const CCombatVehicle* vehicle)
{
    release(sirenSound); // a second "siren" key replaces the first instance
    sirenSound = CSoundManager::createSound("siren.wav", vehicle, 11, 6, 8, 0);
    CSoundManager::setSoundDistances(sirenSound, 0, 64);
    setSiren(false, false);
}

void CEngineModel::setSoundName(SoundName which, const char* name)
{
    // The order must match the SoundName enum, whose value is the index.
    char* const fields[] = {startSoundName, stopSoundName, stockSoundName, performanceSoundName};
    std::snprintf(fields[which], SOUND_NAME_SIZE, "%s", name);
}

void CEngineModel::readSoundName(SoundName which, CRecordCursor& cursor)
{
    char word[256] = {};
    if (recScanf(cursor, " = %255s", word) == 1)
    {
        setSoundName(which, word);
    }
}

void CEngineModel::addBoost(float seconds, float factor)
{
    // Seconds add up but the newest factor replaces the old one: 1 s left at 2.0 plus 3 s at 1.5
    // gives 4 s at 1.5.
    boostTime += seconds;
    boostFactor = factor;
}

void CEngineModel::clearBoost()
{
    boostTime = 0.0f;
    boostFactor = 1.0f;
}

bool CEngineModel::serialize(FILE* stream, bool writing, bool text)
{
    // Read into a local because gear indexes the ratio tables: a failed or out-of-range read
    // leaves the old gear. After a failure the remaining values are skipped, but those already
    // read stay changed.
    int32_t savedGear = gear;
    bool ok = serializeInt(stream, savedGear, writing, text) && savedGear >= 0 &&
              savedGear < GEAR_COUNT && serializeFloat(stream, finalDrive, writing, text);
    gear = ok ? savedGear : gear;
    for (float* table : {ratio, inverseRatio})
    {
        for (int32_t i = 0; i < GEAR_COUNT; ++i)
        {
            ok = ok && serializeFloat(stream, table[i], writing, text);
        }
    }
    for (float* value : {&torqueOut, &powerOut, &power, &engineSpeed})
    {
        ok = ok && serializeFloat(stream, *value, writing, text);
    }
    ok = ok && serializeBool(stream, steepCurve, writing, text) &&
         serializeBool(stream, disabled, writing, text) &&
         serializeInt(stream, engineState, writing, text);
    for (uint8_t* flag : {&running, &sirenRequested, &sirenOn})
    {
        ok = ok && serializeBool(stream, *flag, writing, text);
    }
    for (float* value : {&sirenDelay, &busyTime, &stateTime, &boostTime, &boostFactor})
    {
        ok = ok && serializeFloat(stream, *value, writing, text);
    }
    if (!writing)
    {
        // operational is not in the record. Deriving it here keeps the next updateStateTime from
        // seeing a false change and resetting the loaded stateTime.
        operational = isRunning() ? 1 : 0;
    }
    return ok;
}
