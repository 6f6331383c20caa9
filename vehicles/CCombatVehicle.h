#pragma once

#include "objects/CActor.h"
#include "vehicles/CEngineModel.h"
#include "vehicles/CVehicleDamage.h"

#include <cstdint>
#include <memory>
#include <string>

class CControls;
class CEmitter;
class CPedestrian;
class CSoundInstance;
class CWeaponSystem;

constexpr size_t DRIVER_FILE_SIZE = 16; // 15 characters and the terminator
constexpr size_t DRIVER_ID_SIZE = 80;   // 79 characters and the terminator

// Text-table lines of a vehicle's kill announcement: the user's kill, the user killed, the word
// between a killer and its victim, and the end of a named kill.
struct KillLines
{
    int userKill;
    int userKilled;
    int killedBy;
    int victimEnd;
};

// The windshield paint level a fresh splat starts from; the paint splat sets it.
extern int32_t gWindshieldSplatAlpha;

// The armed vehicle that cars and bunkers share: pedals and steering, a driver named by the
// mission, a damage model and an engine. Never built on its own.
class CCombatVehicle : public CActor
{
  public:
    static constexpr uint32_t TAG = typeTag("VHCL");
    static constexpr uint32_t DRIVERLESS = 0x400000; // state flag: nobody sits inside
    static constexpr uint16_t REFRESH_EVENT = 0x3A49;
    static constexpr int REFRESH_CAPACITY = 231; // the state record of a refresh event

    CCombatVehicle(const char* objectName, const CRecordCursor* cursor, uint32_t flag);
    ~CCombatVehicle() override;

    bool isKindOf(uint32_t tag) const override;
    // A vehicle with shells stuck to it flickers in random colours; else the team's colour.
    uint32_t labelColour() override;
    // The driver is activated and sent to its seat, then the vehicle.
    void activate() override;
    // The per-frame update with every step.
    void update(float dt) override;
    // The name label over the vehicle in a networked game, then the actor.
    void draw(const CMatrix43& objectToWorld, CView* view) override;
    // Live, not killed and with its engine running.
    bool isTarget() override;
    // A magma shell on it makes it a target for anyone; else mask bit 4 hides it, and unless
    // loose a killed vehicle or one with its engine off is no target either.
    bool isTargetableBy(CEntity* shooter, int loose) override;
    // The same for being seen, with mask bit 8; strict asks for a running engine and no kill.
    bool isVisibleTo(bool strict) override;
    // The driver's target tracker; null without a driver.
    CTargetTracker* getPedRecord() override;
    int32_t getPlayerId() override;
    // Nothing keeps it awake: no shells stuck, no boarding, no fire, the shields idle.
    void clearResortFlag() override;
    void setDriverLabel(const char* text) override;
    const char* getDriverLabel() override;
    // The driver when one sits inside, else the vehicle itself.
    CEntity* getOperator() override;
    // What the driver's current target sits in; null without a driver.
    CEntity* getPedVehicle() override;
    bool isAirborne() override { return (stateFlags & 0x4) != 0; }
    // The pedestrian takes the seat: the vehicle holds a reference, takes the pedestrian's team
    // and may not be left for 0.5 s.
    void takeDriver(CPedestrian* pedestrian);
    // The driver leaves and is shown again; null when there was none or the release destroyed
    // it. The vehicle's team goes to its last team.
    virtual CPedestrian* ejectDriver(int flag);
    // The doors: the vehicle's frame moved by the door offset, x mirrored on the negative side.
    CMatrix43& getDoorTransformPositive(CMatrix43& out) const
    {
        return getDoorTransform(out, 1.0f);
    }
    CMatrix43& getDoorTransformNegative(CMatrix43& out) const
    {
        return getDoorTransform(out, -1.0f);
    }
    // Whether a driver can get out there: nothing of the terrain lies between the vehicle and a
    // point one and a half door offsets out, lifted onto a gentle rise.
    bool isDoorClearPositive() { return isDoorClear(1.0f); }
    bool isDoorClearNegative() { return isDoorClear(-1.0f); }
    // A boarding request, accepted or refused; null clears the record, which then stays closed
    // (as does an accepted one) until it expires.
    void setBoardingPedestrian(CPedestrian* pedestrian, bool accepted);
    // The driver rides in the record with its own; a weapon system writes its state.
    bool save(FILE* stream) override;
    // A record that seats a driver loads the driver file first; without a driver it fails.
    bool load(FILE* stream) override;
    // The boarding pedestrian of a loaded record, then the driver's own references; false when
    // the boarding record names no pedestrian (it is then cleared).
    bool resolveReferences() override;
    // The driver's references are let go and the vehicle lets go of the driver.
    void releaseReferences() override;
    // The seated driver, else the pedestrian of the driver file loaded into the seat (the
    // engine started silently); null without a driver file or when it names no pedestrian.
    CPedestrian* getOrLoadDriver();
    virtual const char* getDisplayName();
    // The combat-vehicle part of a state record: 9 bytes, 15 with stuck shells; -1 when the
    // capacity is too small. complete and passThrough belong to the records around it.
    int packNetState(uint8_t* record, int capacity, int complete, int passThrough) override;
    // Bytes read, -1 for a record shorter than its flags say or naming a boarding object that
    // is no pedestrian. A shell block replays the strikes of shells this copy has missed.
    int unpackNetState(const uint8_t* record, int size, double time) override;
    // A replica shows another machine's weapon lock on the viewed object until its records stop
    // for more than a second.
    void updateRemoteState() override;
    // The kill event: bit 0 of the first byte for the viewed vehicle, then the ids of the
    // vehicle, its kill credit, its driver and its carried flag (0 for none), 17 bytes.
    void packKillEvent(uint8_t* record);
    // A kill from the machine that simulates this vehicle: scored, then the vehicle dies once.
    // A record shorter than a kill event, or naming a driver that is no pedestrian or an object
    // that cannot be found, is dropped.
    void applyKillEvent(const uint8_t* record, int size);
    // The timed caption of the vehicle's death; no caption without the vehicle's label.
    void announceDeath(CEntity* killer, const KillLines& lines);
    // Percent of the armour and internal points left, 0 when the vehicle has none.
    float healthPercent() const;

    // The driver's tracker holds a complete lock.
    bool isDriverLockComplete();
    // The Poetry control makes the driver speak; not in a networked game.
    void handlePoetryKey(const CControls& controls);
    // The per-frame update: drops a dead driver or boarding pedestrian, lets an old boarding
    // record go, steps the weapons, the driver's tracker and the fire emitter, counts down the
    // windshield splat and, when full and viewed, fades it; then the actor's advance.
    void advance(float dt, bool full);
    // What the weapon system stores of the vehicle with a shot: nothing here.
    virtual int extraStateSize() const { return 0; }
    virtual int packExtraState(uint8_t*) const { return 0; }
    virtual int unpackExtraState(const uint8_t*) { return 0; }
    // An explosion's push; only a car moves.
    virtual void applyBlast(const CVector3&) {}

    // >= 0: throttle and the brake released; < 0: no throttle, brake = -value.
    void setPedal(float value);
    float getPedal() const { return throttle - brake; }
    void setThrottle(float value) { throttle = value; }
    void setBrake(float value);
    void applyFullBrake() { setBrake(1.0f); }
    void releaseBrake();
    // The mission's driver name, cut to 15 characters; "None" is no driver.
    void setDriverFile(const char* text);
    bool hasDriverFile() const;
    // Replaces the death sound with one of that file, heard from 100 to 300 units.
    void setDeathSound(const char* soundFile);
    // Paint on the windshield: the splat lasts seconds and starts at the shared windshield level.
    virtual void setWindshieldSplat(float seconds);
    // Shells stuck to the vehicle: Havik (A), magma (B), chip gas (C). A begin counts the shell
    // on it; on the local vehicle it also counts the strike and notes where (the offset on the
    // body frame) and when it came, and a Havik shell stalls a running engine. An end takes one
    // shell off the count.
    virtual void beginEffectA(const CVector3& hitOffset);
    virtual void endEffectA();
    virtual void beginEffectB(const CVector3& hitOffset);
    virtual void endEffectB();
    virtual void beginEffectC(const CVector3& hitOffset);
    virtual void endEffectC();

    float steering = 0.0f; // -1..1
    char driverFile[DRIVER_FILE_SIZE] = {};
    std::string driverId;          // the driver's mission label
    CPedestrian* driver = nullptr; // counted
    int32_t lastTeam = 0;          // the team before the current driver's, or before leaving
    CVector3 doorOffset{2.0f, 0.3f, 0.0f};
    // Three points on the body that a car's activation places from its wheels; the first two
    // each carry a value that it sets to -1.0. Nothing in the system reads them.
    CVector3 bodyPoints[3];
    float bodyPointValues[2] = {};
    float throttle = 0.0f; // 0..1
    float brake = 0.0f;    // 0..1
    uint8_t braking = 0;
    uint8_t weaponsLocked = 0;
    int32_t targetMask = 0;                      // 4: never targetable; 8: never visible
    std::unique_ptr<CWeaponSystem> weaponSystem; // 6 slots
    CEngineModel engine;
    CVehicleDamage damage;
    CSoundInstance* deathSound = nullptr;
    CSoundInstance* brakeSound = nullptr;
    uint8_t boardable = 1;
    int32_t shells[3] = {};      // shells stuck to the vehicle: Havik, magma, chip gas
    int32_t shellTotals[3] = {}; // shells of each kind that ever struck it
    CVector3 lastShellOffset;    // where the last shell struck, from the vehicle's position
    double lastShellTime = 0.0;  // seconds of game time
    float stateInterval = 0.0f;  // seconds between a remote copy's records, 0 for no blending
    float splatFade = 0.0f;
    float splatTimeLeft = 0.0f; // seconds
    int32_t splatAlpha = 0;
    int32_t boardingState = 0;
    double boardingTime = -1e30;        // seconds of game time
    CPedestrian* boardingPed = nullptr; // counted
    int32_t boardingIndex = -1;         // a loaded boarding pedestrian until references resolve
    uint16_t remoteLockBits = 0;        // 0x10, 0x20: another machine locks on the viewed object
    double deathTime = 0.0;             // record time of the record that reported the kill
    // Throws flames on the body while the vehicle burns; off until the damage manager sets it
    // burning. Owned.
    CEmitter* bodyFireEmitter = nullptr;

  protected:
    // The frame the doors hang on: the vehicle's own; the bunker's turns with its turret.
    virtual const CMatrix43& doorBase() const { return transform; }
    CMatrix43& getDoorTransform(CMatrix43& out, float side) const;
    // The getting-out action: 14 by a clear positive door, else 15 by a clear negative one;
    // with both blocked 14 when forced, else 0 (the driver stays).
    int32_t exitActionFor(bool force);
    // Lets the driver out and starts its getting-out action; null when it stays or was none.
    CPedestrian* leaveBy(int32_t exitAction);
    // The driver leaves the seat, back into the world's lists when intoWorld and activated (a
    // vehicle going away leaves it out: the world may be going too).
    CPedestrian* releaseDriver(bool intoWorld);
    bool isDoorClear(float side);
    // The driver's label, or the invulnerable line, over the viewed or an invulnerable vehicle;
    // only in a networked game and while the vehicle is not killed.
    void drawNameLabel(CView* view);
    void fadeWindshield(float dt);
    // shell: 0 Havik, 1 magma, 2 chip gas.
    bool beginShellEffect(int shell, const CVector3& hitOffset);
    void endShellEffect(int shell);
    int64_t stuckShellCount() const;
    // A shell of that kind (0 Havik, 1 magma, 2 chip gas) strikes the vehicle at the world
    // point, then lives late seconds; nothing on a vehicle without a body frame.
    void replayShellStrike(int shell, const CVector3& at, float late);
    // The record's lock bits for what the driver's target sits in: the selected weapon's lock
    // kind while the driver's tracker builds a lock.
    uint16_t lockFlags();
    // The six bytes after the header: 4-bit totals, the last strike's offset, its age.
    void packShellBlock(uint8_t* block) const;
    void unpackShellBlock(const uint8_t* block, float late);
    // The driver's tracker follows the sender's target; a lock on the viewed object shows.
    void followRemoteTarget(CEntity* target, uint16_t recordFlags);
    // A boarding on another machine settles ours; false when the id names no pedestrian.
    bool settleRemoteBoarding(uint32_t id, uint16_t recordFlags);
    // The records of the shells on the body frame (each opens with its kind code), then the end
    // marker; nothing without stuck shells. False without a body frame or with fewer shells on
    // it than counted.
    bool saveStuckShells(FILE* stream);
    // Re-creates the saved shells and sticks them to the body frame again; codes of no shell are
    // passed over. False at a failed read, without a body frame, or with more shells than
    // counted.
    bool loadStuckShells(FILE* stream);
    void writeDriverLines(FILE* file) const override;
    // The bookkeeping of a death, once: the killed flag, the announcement and the score, the
    // kill event, the driver's death and the carried flag. True when the vehicle is activated
    // and its visible death is to follow.
    bool recordDeath(const KillLines& lines);
    // Sixteen debris effects thrown out all round at 8 units per second.
    void spawnWreckEffects();
    // Sends a state record of count bytes as the refresh event of a vehicle gone to rest.
    void sendRefreshEvent(const uint8_t* record, int count) const;
    // The weapon system's record at offset count of a state record, as the car's and the
    // bunker's records carry it: the offset after it (count itself without a weapon system), or
    // -1 when it does not fit or, reading, when the record is shorter than it says.
    int packWeaponRecord(uint8_t* record, int capacity, int count, bool complete);
    int unpackWeaponRecord(const uint8_t* record, int size, int count, double time);

  private:
    // The body of both queries: a magma shell on the vehicle answers yes; else the mask bit
    // answers no, and where a running engine is asked for, so do a killed or stopped vehicle.
    bool answersTo(int32_t neverBit, bool needsRunning);
};
