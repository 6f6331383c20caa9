/*
 * Holds what vehicles with a driver, weapons and an engine have in common: who sits in them or is
 * boarding, how others detect them, their pedals, label and windshield splat, and their saved
 * form. Much is answered through the driver, so a vehicle without one has no tracker and no player
 * id. The driver and the boarding pedestrian are counted references, dropped in advance when they
 * are no longer alive. Loading takes two passes: load reads the stream in the order save wrote it
 * and keeps the boarding pedestrian as an index, which resolveReferences later turns into a
 * pointer.
 */
#include "vehicles/CCombatVehicle.h"

#include "core/ArchiveStream.h"
#include "core/CGameClock.h"
#include "core/CGameConfig.h"
#include "core/CObjectBuilder.h"
#include "core/TextTable.h"
#include "core/WorldGlobals.h"
#include "display/CCameraView.h"
#include "display/CDisplayManager.h"
#include "display/CFont.h"
#include "display/CPlayerFeedback.h"
#include "effects/CBodyFireController.h"
#include "effects/CEmitter.h"
#include "input/CControls.h"
#include "objects/CPedestrian.h"
#include "objects/CTargetTracker.h"
#include "sound/CSoundManager.h"
#include "weapons/CWeapon.h"
#include "weapons/CWeaponSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <strings.h>

// Strength of the splat as shared between vehicles: fadeWindshield writes the viewed vehicle's
// level here and setWindshieldSplat takes its starting level from here.
int32_t gWindshieldSplatAlpha = 0;

namespace
{
constexpr double BOARDING_HOLD = 4.0;     // seconds a boarding record stays
constexpr float WINDSHIELD_FADE = 51.2f;  // alpha steps per second
constexpr int32_t WINDSHIELD_SHOWN = 256; // the texture fades only below this level
constexpr int POETRY_SLOT = 17;
constexpr int32_t NEVER_TARGETABLE = 4;
constexpr int32_t NEVER_VISIBLE = 8;
constexpr int INVULNERABLE_LABEL_TEXT = 63;
constexpr float LABEL_SIZE_MIN = 23.0f; // the label's lift is taken from the sphere's screen size
constexpr float LABEL_SIZE_MAX = 150.0f;
constexpr float LABEL_LIFT = 0.5333f;    // of that size
constexpr float LABEL_DEPTH_BIAS = 2.0f; // units nearer than the vehicle, so the body hides none
} // namespace

CCombatVehicle::CCombatVehicle(const char* objectName, const CRecordCursor* cursor, uint32_t flag)
    : CActor(objectName, cursor, flag)
{
    setThrottle(0.0f);
    releaseBrake();
    stateFlags = 0x401001;
    cash = 100.0f;
    lastShellTime = gGameClock.elapsedTime();
    weaponSystem = std::make_unique<CWeaponSystem>(6, this);
    bodyFireEmitter = new CEmitter(false, 0.025f, 0.0f, this, emitBodyFlame);
    // The emitter exists from the start but is off. Other methods use it without a null check and
    // read enabled as the sign that the body burns.
    bodyFireEmitter->enabled = false;
}

CCombatVehicle::~CCombatVehicle()
{
    // The driver is left standing where the vehicle was, with no vehicle to go back to.
    if (CPedestrian* left = releaseDriver(false))
    {
        left->transform = transform;
        left->setTargetVehicle(nullptr);
        left->setAction(1, 1);
    }
    // Passing null drops a pedestrian who was still boarding.
    setBoardingPedestrian(nullptr, false);
    CSoundManager::releaseSound(deathSound);
    CSoundManager::releaseSound(brakeSound);
    bodyFireEmitter->release();
}

void CCombatVehicle::draw(const CMatrix43& objectToWorld, CView* view)
{
    drawNameLabel(view);
    CActor::draw(objectToWorld, view);
}

void CCombatVehicle::drawNameLabel(CView* baseView)
{
    const bool invulnerableNow = invulnerable == 1 && (stateFlags & DESTROYED) == 0;
    // Invulnerability replaces the driver's name with a fixed text, and also shows the label on
    // vehicles other than the viewed one.
    const char* label = invulnerableNow ? getSimText(INVULNERABLE_LABEL_TEXT) : getDriverLabel();
    const bool viewed = gViewedObject == this;
    if (gGameConfig == nullptr || !gGameConfig->networkGame || (stateFlags & KILLED) != 0 ||
        label == nullptr || label[0] == '\0' || !(viewed || invulnerableNow) ||
        gLabelFont == nullptr || baseView == nullptr || !baseView->isKindOf(CAMERA_VIEW_TAG))
    {
        return;
    }
    // Valid only because the isKindOf test above has turned away other kinds of view.
    CCameraView& view = *static_cast<CCameraView*>(baseView);
    CMatrix43 placed;
    getTransform(placed);
    CVector3 centre;
    placed.transformPoints(&centre, &localCentre, 1);
    CVector3 q;
    view.worldToViewPoint(q, centre);
    const float nearPlane = view.clipRect->near;
    // Written as a negated comparison, the far test also rejects a depth that is not a number.
    if (q.z < nearPlane || !(q.z < view.clipRect->far))
    {
        return;
    }
    float screen[4];
    view.projectPoint(screen, q);
    // The sphere's radius in screen units, kept between 23 and 150 so that the lift stays moderate
    // near and far. A size of 100 raises the label by about 53, and a size of 400 counts as 150
    // and raises it by 80.
    const float size = std::clamp(std::fabs(std::trunc(view.projScale / q.z * localRadius)),
                                  LABEL_SIZE_MIN, LABEL_SIZE_MAX);
    // Half the scaled text width to the left, which centres the label on the vehicle.
    const float x = screen[0] - gLabelFont->measureText(label, 1.0f) * 0.5f * screen[2];
    const float y = screen[1] - (gLabelFont->textHeight(label, 1.0f) + size * LABEL_LIFT);
    float depth = q.z - LABEL_DEPTH_BIAS;
    // The viewed vehicle's own label goes to the near plane whatever the distance; for others this
    // only stops the bias from pulling the label in front of that plane.
    if (depth < nearPlane || viewed)
    {
        depth = nearPlane;
    }
    gLabelFont->printfAtDepth(view, x, y, labelColour(), 1.0f, depth, {}, "%s", label);
}

bool CCombatVehicle::isKindOf(uint32_t tag) const { return tag == TAG || CActor::isKindOf(tag); }

void CCombatVehicle::setDriverLabel(const char* text) { driverId = text != nullptr ? text : ""; }

const char* CCombatVehicle::getDriverLabel() { return driverId.c_str(); }

CEntity* CCombatVehicle::getOperator()
{
    // An empty vehicle is its own operator, so the result is never null.
    return driver != nullptr ? static_cast<CEntity*>(driver) : this;
}

CEntity* CCombatVehicle::getPedVehicle()
{
    return driver != nullptr ? driver->getPedVehicle() : nullptr;
}

const char* CCombatVehicle::getDisplayName() { return ""; }

CTargetTracker* CCombatVehicle::getPedRecord()
{
    return driver != nullptr ? driver->getPedRecord() : nullptr;
}

int32_t CCombatVehicle::getPlayerId() { return driver != nullptr ? driver->getPlayerId() : 0; }

bool CCombatVehicle::isDriverLockComplete()
{
    const CTargetTracker* tracker = getPedRecord();
    // Progress of 1 is a full lock; without a driver there is no tracker and so no lock.
    return tracker != nullptr && tracker->lockProgress >= 1.0f;
}

bool CCombatVehicle::isTarget()
{
    return (stateFlags & KILLED) == 0 && engine.isRunning() && isAlive();
}

// A magma shell's glow gives the vehicle away whatever else holds.
bool CCombatVehicle::answersTo(int32_t neverBit, bool needsRunning)
{
    // Comes before the other tests on purpose: with a magma shell attached, even a masked, stopped
    // or killed vehicle answers true.
    if (shells[1] > 0)
    {
        return true;
    }
    if ((targetMask & neverBit) != 0 ||
        (needsRunning && (!engine.isRunning() || (stateFlags & KILLED) != 0)))
    {
        return false;
    }
    return isAlive();
}

bool CCombatVehicle::isVisibleTo(bool strict) { return answersTo(NEVER_VISIBLE, strict); }

bool CCombatVehicle::isTargetableBy(CEntity*, int loose)
{
    // The sense is turned round: a loose query does not ask for a running engine or an unkilled
    // vehicle, a strict one does.
    return answersTo(NEVER_TARGETABLE, loose == 0);
}

void CCombatVehicle::clearResortFlag()
{
    // The flag may go only when nothing on the vehicle still needs attention: no stuck shells, no
    // one boarding, no body fire and idle shields. A vehicle without a weapon system keeps the
    // flag as well.
    if (shells[0] == 0 && shells[1] == 0 && shells[2] == 0 && boardingPed == nullptr &&
        !bodyFireEmitter->enabled && weaponSystem && weaponSystem->areShieldsIdle())
    {
        CActor::clearResortFlag();
    }
}

// The driver's voice: a taunt when the tracker sees no enemy to pick, else a random line.
void CCombatVehicle::handlePoetryKey(const CControls& controls)
{
    const CControlValue* poetry = controls.slots[POETRY_SLOT];
    if (poetry == nullptr || !poetry->isPressed() ||
        (gGameConfig != nullptr && gGameConfig->networkGame))
    {
        return;
    }
    CTargetTracker* tracker = getPedRecord();
    // With no driver the tracker is null and the second branch speaks. The taunt needs a tracker
    // whose selectNext finds nothing.
    if (tracker != nullptr && !tracker->selectNext(1, true, false))
    {
        CSoundManager::playRandomOfKinds(0, this, nullptr);
    }
    else
    {
        CSoundManager::playNamedOrRandom(0, nullptr);
    }
}

void CCombatVehicle::activate()
{
    if (driver != nullptr)
    {
        driver->activate();
        driver->setTargetVehicle(this);
        driver->setAction(ACTION_DRIVING, 1); // the mission's driver takes the seat
    }
    CEntity::activate();
}

void CCombatVehicle::update(float dt) { advance(dt, true); }

void CCombatVehicle::advance(float dt, bool full)
{
    // Runs before getPedRecord is used below, so the tracker is not taken from a dead driver.
    // Release and clearing the pointer belong together, or the destructor would meet a stale
    // reference.
    if (driver != nullptr && !driver->isAlive())
    {
        driver->release();
        driver = nullptr;
    }
    if (boardingPed != nullptr && !boardingPed->isAlive())
    {
        boardingPed->release();
        boardingPed = nullptr;
        boardingState = 0;
    }
    // Boarding expires only where the vehicle is simulated. A record made at 10 seconds ends once
    // the clock is past 14, and the pedestrian is given another action before the reference goes.
    if (remoteWord == 0 && boardingState != 0 &&
        boardingTime + BOARDING_HOLD < gGameClock.elapsedTime())
    {
        if (boardingPed != nullptr)
        {
            boardingPed->setAction(1, 1);
            boardingPed->release();
            boardingPed = nullptr;
        }
        boardingState = 0;
    }
    if (weaponSystem)
    {
        weaponSystem->update(dt);
    }
    if (CTargetTracker* tracker = getPedRecord())
    {
        tracker->update(dt);
    }
    // Placed every frame, burning or not, so a fire that starts later begins at the vehicle's
    // present position.
    bodyFireEmitter->transform = getWorldTransform(nullptr);
    bodyFireEmitter->update(dt);
    if (gViewedObject == this && bodyFireEmitter->enabled && gPlayerFeedback)
    {
        gPlayerFeedback->raiseChannel(2, 2);
    }
    if (splatTimeLeft > 0.0f)
    {
        splatTimeLeft -= dt;
    }
    // Limited to the viewed vehicle, because the fade changes one shared texture and one global
    // level.
    if (full && gViewedObject == this)
    {
        fadeWindshield(dt);
    }
    CActor::advance(dt, full);
}

// The splat holds its full strength for its first half and fades the texture over the second.
void CCombatVehicle::fadeWindshield(float dt)
{
    // At 51.2 steps per second a level of 512 needs 5 seconds to reach 256 with the texture
    // untouched, and 5 more to fade to 0.
    if (splatAlpha != 0)
    {
        splatFade += dt * WINDSHIELD_FADE;
        // Only whole steps are applied and the fraction is carried over, so the rate does not
        // depend on the frame time. A dt of 0.05 adds 2.56: 2 steps now, 0.56 kept, and 3 steps in
        // the next frame.
        const int32_t n = int32_t(splatFade);
        splatFade -= float(n);
        if (n != 0)
        {
            if (splatAlpha < WINDSHIELD_SHOWN && gDisplayManager != nullptr)
            {
                gDisplayManager->fadeTextureAlpha(
                    gDisplayManager->findTexture("vp_wndsh.tga", TEXTURE_LOAD | TEXTURE_KEEP_PIXELS,
                                                 0),
                    n);
            }
            splatAlpha = std::max(0, splatAlpha - n);
        }
    }
    // Written even when the level is 0, so viewing a vehicle without a splat clears the shared
    // level.
    gWindshieldSplatAlpha = splatAlpha;
}

void CCombatVehicle::setPedal(float value)
{
    // One signed value serves both pedals: 0.7 is throttle with the brake released, -0.4 is no
    // throttle and a brake of 0.4. Zero counts as throttle, so it releases the brake.
    if (value >= 0.0f)
    {
        throttle = value;
        releaseBrake();
        return;
    }
    throttle = 0.0f;
    setBrake(-value);
}

void CCombatVehicle::setBrake(float value)
{
    braking = 1;
    brake = value;
}

void CCombatVehicle::releaseBrake()
{
    braking = 0;
    brake = 0.0f;
}

void CCombatVehicle::setDriverFile(const char* text)
{
    copyText(driverFile, text != nullptr ? text : "");
}

bool CCombatVehicle::hasDriverFile() const
{
    // The word none, in either case, stands for no driver just as an empty name does.
    return driverFile[0] != '\0' && strcasecmp(driverFile, "none") != 0;
}

void CCombatVehicle::setDeathSound(const char* soundFile)
{
    // Gives up the earlier sound first, since the pointer is about to be overwritten.
    CSoundManager::releaseSound(deathSound);
    deathSound = CSoundManager::createSound(soundFile, this, 10, 7, 10, 0);
    CSoundManager::setSoundDistances(deathSound, 100, 300);
}

void CCombatVehicle::setWindshieldSplat(float seconds)
{
    splatTimeLeft = seconds;
    // The level comes from the global, so it has to be set before this call.
    splatAlpha = gWindshieldSplatAlpha;
}

void CCombatVehicle::writeDriverLines(FILE* file) const
{
    if (driverFile[0] == '\0')
    {
        CActor::writeDriverLines(file);
        return;
    }
    std::fprintf(file, "\tDriver: %s\n", driverFile);
    // An empty label would leave "Driver_ID:" taking the next line's keyword as its value.
    std::fprintf(file, "\tDriver_ID: %s\n", driverId.empty() ? "None" : driverId.c_str());
}

// The order and type of these fields are the file format, and load must be changed along with
// them. The flags for driver, weapons and damage tell load whether the block after them is
// present.
bool CCombatVehicle::save(FILE* stream)
{
    uint8_t seated = driver != nullptr ? 1 : 0;
    bool ok = writeFloat(stream, steering) && writeString(stream, driverFile) &&
              writeBool(stream, seated);
    if (seated != 0)
    {
        driver->save(stream);
        writeString(stream, driverId.empty() ? "None" : driverId.c_str());
    }
    ok = ok && writeFloat(stream, throttle) && writeFloat(stream, brake) &&
         writeBool(stream, braking) && writeBool(stream, weaponSystem ? 1 : 0);
    if (ok && weaponSystem)
    {
        ok = weaponSystem->serialize(stream, true, false);
    }
    ok = ok && writeBool(stream, weaponsLocked) && writeInt(stream, targetMask);
    for (const int32_t count : shells)
    {
        ok = ok && writeInt(stream, count);
    }
    // The boarding pedestrian goes out as a reference to an entity, not as its data; load gets an
    // index back.
    return ok && saveStuckShells(stream) && writeFloat(stream, splatFade) &&
           engine.serialize(stream, true, false) && writeBool(stream, 1) && damage.save(stream) &&
           writeBool(stream, boardable) && writeInt(stream, boardingState) &&
           writeDouble(stream, boardingTime) && saveEntityRef(stream, boardingPed, false) &&
           CActor::save(stream);
}

bool CCombatVehicle::resolveReferences()
{
    const int32_t index = boardingIndex;
    // The index is used up at once, so a second call does not resolve it again.
    boardingIndex = -1;
    if (index >= 0)
    {
        CEntity* found = entityFromIndex(index);
        if (found == nullptr || !found->isKindOf(CPedestrian::TAG))
        {
            setBoardingPedestrian(nullptr, false);
            boardingState = 0;
            return false;
        }
        // The new reference is taken before the old one is dropped; if both are the same
        // pedestrian, the other order could destroy it in between.
        found->addRef();
        if (boardingPed != nullptr)
        {
            boardingPed->release();
        }
        boardingPed = static_cast<CPedestrian*>(found);
    }
    return driver != nullptr ? driver->resolveReferences() : CActor::resolveReferences();
}

void CCombatVehicle::releaseReferences()
{
    if (driver != nullptr)
    {
        // The driver lets go of its own references first, because the release after it may be its
        // last.
        driver->releaseReferences();
        driver->release();
        driver = nullptr;
    }
    CActor::releaseReferences();
}

// Returns the seated driver, or loads one from driverFile on first use. A null result means no
// file was named, it failed to load, or it held something other than a pedestrian. A successful
// load also starts the engine.
CPedestrian* CCombatVehicle::getOrLoadDriver()
{
    if (driver != nullptr)
    {
        return driver;
    }
    if (!hasDriverFile())
    {
        return nullptr;
    }
    CObjectHeader* loaded = loadObject(driverFile);
    if (loaded == nullptr)
    {
        return nullptr;
    }
    if (!loaded->isKindOf(CPedestrian::TAG))
    {
        loaded->release(); // only a pedestrian can drive
        return nullptr;
    }
    // The reference that came with the loaded object becomes the vehicle's own, so no addRef is
    // needed; releaseReferences or advance gives it back.
    driver = static_cast<CPedestrian*>(loaded);
    driver->setTargetVehicle(this);
    driver->setName(driverFile);
    driver->team = team;
    engine.startIfStopped(true);
    return driver;
}

// Reads exactly what save wrote and stops at the first failure, which may leave the vehicle partly
// filled, so a caller should not use it after false.
bool CCombatVehicle::load(FILE* stream)
{
    uint8_t hasDriver = 0;
    uint8_t hasWeapons = 0;
    if (!readFloat(stream, steering) || !readString(stream, driverFile, sizeof driverFile) ||
        !readBool(stream, hasDriver))
    {
        return false;
    }
    if (hasDriver != 0)
    {
        // Needs driverFile, read just above. Without a pedestrian to read the driver's block the
        // stream could not be followed further, so the load fails.
        CPedestrian* seated = getOrLoadDriver();
        char id[DRIVER_ID_SIZE] = {};
        if (seated == nullptr)
        {
            return false;
        }
        seated->load(stream);
        if (!readString(stream, id, sizeof id))
        {
            return false;
        }
        driverId = id;
    }
    else
    {
        driverId = "none";
    }
    if (!readFloat(stream, throttle) || !readFloat(stream, brake) || !readBool(stream, braking) ||
        !readBool(stream, hasWeapons) ||
        (hasWeapons != 0 && (!weaponSystem || !weaponSystem->serialize(stream, false, false))) ||
        !readBool(stream, weaponsLocked) || !readInt(stream, targetMask))
    {
        return false;
    }
    for (int32_t& count : shells)
    {
        // A negative count is refused: clearResortFlag compares with 0 and would treat it as a
        // shell still attached.
        if (!readInt(stream, count) || count < 0)
        {
            return false;
        }
    }
    if (!loadStuckShells(stream))
    {
        return false;
    }
    uint8_t hasDamage = 0;
    if (!readFloat(stream, splatFade) || !engine.serialize(stream, false, false) ||
        !readBool(stream, hasDamage) || (hasDamage != 0 && !damage.load(stream)) ||
        !readBool(stream, boardable) || !readInt(stream, boardingState) ||
        !readDouble(stream, boardingTime))
    {
        return false;
    }
    // Only remembered here, as the pedestrian it points to may not be loaded yet.
    boardingIndex = loadEntityIndex(stream, false);
    if (!CActor::load(stream))
    {
        return false;
    }
    if (driver != nullptr)
    {
        // getOrLoadDriver copied the team before the base class had loaded, so it is copied again
        // now.
        driver->team = team;
    }
    return true;
}
