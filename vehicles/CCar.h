#pragma once

#include "input/DriveInput.h"
#include "vehicles/CCombatVehicle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CControls;
class CFireStream;
class CMapWallContact;
class CLightFlare;
class CMountedGunPair;
class CSurfaceSound;
class CSpotLight;
class CWheel;
struct MeshFrame;
struct SurfaceQuality;

// How a frame of dt seconds is cut into substeps: count and length.
struct Substeps
{
    int count;
    float step;
};

constexpr int32_t CAR_RECORD_VERSION = 2;
constexpr size_t STOCK_PAINT_SIZE = 16;  // 15 characters and the terminator
constexpr size_t HORN_NAME_SIZE = 32;    // 31 characters and the terminator
constexpr size_t DISPLAY_NAME_SIZE = 80; // 79 characters and the terminator

// Float constant of the definition files: pounds to kilograms.
constexpr float POUNDS_TO_KILOGRAMS = 0.454545f;

// One body probe: a point of the car's collision box with its spring against the ground.
struct BodyProbe
{
    CVector3 point;
    CVector3 normal;
    float stiffness = 0.0f;
    float damping = 0.0f;
    float compression = 0.0f;
    float previousCompression = 0.0f;
    float force = 0.0f;
    uint8_t touching = 0;
};

// The wheeled combat vehicle of the ".vdf" car files ("Vehicle_Object"). Its Vehicle_Data block
// names a chassis file, whose Chassis_Data block gives the body's tables by component grade and
// its wheel meshes; activation builds the collision box, the rigid body and the suspension.
class CCar : public CCombatVehicle
{
  public:
    static constexpr uint32_t TAG = typeTag("CAR\0");
    static constexpr int PROBE_COUNT = 8;

    CCar(const char* objectName, const CRecordCursor* cursor);
    ~CCar() override;

    bool isKindOf(uint32_t tag) const override;
    // Chooses the wheels' detail for the view, then draws the car's tree.
    void draw(const CMatrix43& placement, CView* view) override;
    // The drawn transform: while a received correction is being smoothed, blended from the
    // transform drawn before it toward the car's own over blendTime seconds.
    void getTransform(CMatrix43& out) override;
    // The translucent shell over the car's "BDY" body in colour (alpha in the top byte).
    void drawShell(CView* view, uint32_t colour);
    void activate() override;
    // When the last Havik shell falls off, an AI driver starts the stalled engine again.
    void endEffectA() override;
    bool save(FILE* stream) override;
    // Refuses a record of another version than 2 or one that lacks a wheel the car has.
    bool load(FILE* stream) override;
    float getTurnFactor() override { return driveDirection; }
    bool hasStrChassis() override { return structoBumper != 0; }
    const char* getDisplayName() override { return displayName; }

    bool readVehicleData(CRecordCursor& cursor);
    void readChassisFile(const char* name);
    // The four wheels from the wheel meshes' "H_RIGHT" and "H_LEFT" frames, hung on the car's
    // "WH??" mount frames below "H_WHEELS"; false when the front mesh is "none" or missing.
    bool setupWheels(const char* front, const char* back);
    void setupSuspension();

    // State flags of the simulation.
    static constexpr uint32_t TRACTION = 0x2;
    static constexpr uint32_t AIRBORNE = 0x4;
    static constexpr uint32_t SIMPLIFIED = 0x20000;
    static constexpr uint32_t AT_REST = 0x40000;
    static constexpr float FRAME_CAP = 0.1f;    // seconds: a longer frame is stepped so
    static constexpr float LETHAL_FALL = 30.0f; // units of fall that kill on landing
    static constexpr float EDGE_LOW = 32.0f;    // a car outside 32..4064 in x or z dies
    static constexpr float EDGE_HIGH = 4064.0f;
    static constexpr float EXHAUST_SPACING = 0.2f;            // seconds between smoke puffs
    static constexpr float DEAD_DRIVER_HORN = 15.0f;          // seconds
    static constexpr float SLEEP_DISTANCE_SQUARED = 90000.0f; // 300 units from the camera

    // The substeps of a frame: 40 a second (80 for the viewed car, 40 again when upside down),
    // at most 4 (8) of them, the frame first capped at 0.1 s.
    static Substeps substepsFor(float dt, bool viewed, bool upsideDown);
    // Landing damage from the impact speed into the ground, the body speed and the dot of the
    // impact normal with the car's up axis (below 0: on the roof).
    static float impactDamage(float impactSpeed, float bodySpeed, float roof);
    // The volume of a landing's "Impact" sound: 50 and a further 50 per 3000 of damage, at most
    // 100.
    static int32_t impactVolume(float impactDamage);
    void scarBody(const CVector3& point, const CVector3& normal, float impactDamage);
    // The front wheels' steer angle for a steering value at a forward speed.
    static float steerAngleFor(float steeringValue, float forwardSpeed);

    // One frame of the running game: advance with mode 4 and the entity step.
    void update(float dt) override;
    // Lights, the regeneration of a destroyed car, the step (dead reckoning for a remote car),
    // the dead driver's horn, the body fire and the damage smoke, the AI-mesh hint, the base
    // update and the map-edge death. The mode changes nothing.
    void advance(float dt, int32_t mode, bool alsoEntityStep);
    // Wakes the car, then puts it back to sleep when it is out of play: beyond 300 units of the
    // camera in a single-player game, dead or driverless in a network game.
    void applyPendingMotion(int argument) override;
    // The regeneration sequence: out of the collision world at once, its sound at 0.4 s, off
    // the terrain at 0.8 s.
    void stepRegeneration(float dt);
    void stepPhysics(float dt);
    bool updateRestState();
    void stepFullModel(float dt);
    void stepWreck(float dt);
    void enterSimplifiedModel();
    void leaveSimplifiedModel();
    void stepSimplifiedModel(float dt);
    void placeOnGround(const CMatrix43& frame, float speed);
    // The deepest penetration of the body probes into the ground, 0 when none touches; normal
    // ends with the ground normal under the last probe tested.
    float probeBodyContacts(CVector3& normal, CVector3* point, const SurfaceQuality** surface);
    // Quadratic air drag, then the tyre force of each wheel unless the car is destroyed, into
    // the secondary accumulators.
    void applyDragAndTyreForces();
    void applyTyreForce(CWheel& wheel);
    // The wheel's spring and drive force into the main accumulators.
    void applyWheelDriveForce(CWheel& wheel);
    // The body contacts' springs into the main accumulators and their friction into the
    // secondary ones; a contact deeper than 2 moving inward bounces the car off at 20%.
    void applyBodyContacts(BodyProbe* contacts, int count, float dt);
    // The viewed car sliding on all four wheels turns toward its steering.
    void applyDriftAssist(const CVector3& previousSpin, float factor);
    // Above a speed of 2 and of limit, the car is slowed to 0.8 x limit.
    void capSpeed(float limit);
    // Steers the front wheels (narrower with speed) and rolls all four.
    void updateWheelPoses(float dt);
    // The wheels' skid decisions and the car's skidding flag, once a frame.
    void updateWheelEffects();
    // Distant wheels of the car draw as two quads each.
    void updateWheelDetail(CView* view);
    void updateTraction();
    // From the car's centre of mass to where the wheel's forces act, car space.
    CVector3 leverArm(const CWheel& wheel) const;
    bool isViewed() const;
    bool isUpsideDown() const { return transform.m[1][1] < 0.0f; }

    static constexpr int HEADER_SIZE = 5;
    static constexpr int EXTRA_STATE_SIZE = 18;
    // The car header, the combat-vehicle record and the entity record. 0 when nothing is to be
    // sent or the record went out as a rest refresh; -1 when the capacity is too small.
    int packNetState(uint8_t* record, int capacity, int full, int passThrough) override;
    // Bytes read, -1 for a record shorter than its parts.
    int unpackNetState(const uint8_t* record, int size, double time) override;
    // A copy driven from another machine: its wheels lay the skid marks of the received bits.
    void updateRemoteState() override;
    // Stays awake while airborne, moving faster than 0.25, with a wheel off the ground or with its
    // damage smoke seen from the viewed object; a copy of another machine's car stays awake
    // within 2 seconds of a record and sleeps at once when its records say it rests.
    void clearResortFlag() override;
    // The pose alone: angles, spin about up, position and velocity.
    int extraStateSize() const override { return EXTRA_STATE_SIZE; }
    int packExtraState(uint8_t* record) const override;
    int unpackExtraState(const uint8_t* record) override;

    // The lamps of the car's "HLGTL", "HLGTR", "TLGTL", "TLGTR", "RLGTL" and "RLGTR" frames:
    // the head beam and the head, tail, brake and reverse flares; a missing frame makes none.
    void buildLights();
    // Shows the lamps while the lights are on, the engine runs and the car lives; refresh
    // applies that even when nothing changed.
    void updateLights(bool refresh, float dt);
    void toggleLights();
    // The driver's wish for the lights; quiet leaves the lamps as they are until the next frame.
    void setLightsOn(bool on, bool quiet)
    {
        lightsOn = on ? 1 : 0;
        updateLights(!quiet, 0.0f);
    }
    bool areLightsOn() const { return lightsOn != 0; }
    // The brake flares show from the second frame of braking on, never for a killed car or one
    // dazed by a Havik shell.
    void updateBrakeLights();

    // The lamps' materials: head glow "lfhhead.tga", white ghost "lffwhite.tga", brake glow
    // "lfhbrake.tga", tail glow "lfhtail.tga"; owned, the flares hold references of their own.
    enum GlowMaterial
    {
        HEAD_GLOW,
        WHITE_GHOST,
        BRAKE_GLOW,
        TAIL_GLOW,
        GLOW_MATERIALS
    };
    CMaterial* glowMaterials[GLOW_MATERIALS] = {};
    CSpotLight* headlights[2] = {};       // left, right; the holder under each lamp frame keeps it
    CLightFlare* headlightFlares[2] = {}; // left, right; counted
    CLightFlare* tailFlares[2] = {};      // counted
    CLightFlare* brakeFlares[2] = {};     // counted
    CLightFlare* reverseFlares[2] = {};   // counted
    // The siren beacons of the "CLGTR" (red, 0) and "CLGTB" (blue, 1) frames: each beam on a
    // holder node under its frame that turns it, the flare on the holder.
    CSpotLight* beaconBeams[2] = {};       // the holders keep them
    CHierarchyNode* beaconHolders[2] = {}; // the car's tree keeps them
    CLightFlare* beaconFlares[2] = {};     // counted
    float beaconAngle = 0.0f;              // radians, a random start
    // The control step: the player's record for the viewed car without an active AI, else the
    // AI controller's after it thinks; a driverless car brakes to a stop.
    void applyControls(int32_t a, int32_t b, int32_t c) override;
    // The brakes component's share of a hard brake (an output above 0.4).
    static float brakesFactor(int32_t level);
    // The driver leaves by the positive door when it is clear, else by the negative one; with
    // both blocked only a forced exit goes, by the positive door.
    CPedestrian* ejectDriver(int force) override;
    // The AI's controls: a throttle toward a wanted speed (a dead band of 0.4 either side) and a
    // steering toward a wanted heading (radians).
    float throttleForSpeed(float target) override;
    float throttleLimit(float direction) override { return direction > 0.0f ? 1.0f : -1.0f; }
    float steeringLimit() override { return 1.0f; }
    void resetRangeFactor() override;
    float getMaxArmor() const { return damage.maxArmor; }
    float steeringToward(float heading) override;
    // Scratches the paint: stamps "paintdmg.tga" into the car's own paint texture where the
    // segment point -/+ halfExtent first meets the node's meshes. Nothing without a paint
    // texture or a hit.
    void applyPaintDamage(const CVector3& point, const CVector3& halfExtent, CHierarchyNode* node);
    // Stamps "paintdmg.tga" into the car's own paint texture at the texture coordinate (u, v).
    void stampPaintDamage(float u, float v);
    // Marks a newly destroyed car and starts its leaving stages; true once.
    bool checkDestroyed() override;
    // Counted destroyed: the destroyed state bit that checkDestroyed sets on a local car.
    bool removalMark() const { return (stateFlags & DESTROYED) != 0; }
    // The wreck, once: the kill is scored and sent, the driver dies, and an activated car goes
    // dark, disappears, tumbles, blasts its surroundings and throws its hulk, wheels and chunks.
    void die() override;
    // A destroyed copy comes back: shown, in the collision world, its wheels and weapons shown.
    void afterNetUpdate() override;
    // A car driven from another machine settles on its wheels.
    void respawnHook() override;
    // A random spin about one of four axes and an upward kick of 6 to 9, at most 20 upward.
    void startWreckTumble();
    // The paint job: the definition's stock paint names the car's own copy of its texture.
    void setStockPaint(const char* paint);
    // Repaints the car: every material of the frame tree showing the current paint texture shows
    // the new one, which becomes the car's own paint. False, with nothing changed, when no file
    // of the new name exists.
    bool swapPaintTexture(const MeshFrame* root, const char* current, const char* paint);
    // Repaints the car's meshes from the stock paint; on success the name (15 characters at
    // most) is the stock paint.
    bool applyPaintJob(const char* paint);
    // For the viewed car: the driving jolt of its tilt, the skid and road-noise sounds of the
    // surface under its right front wheel, and the damaged suspension's and brakes' sounds that
    // the physics step asked for.
    void updateDrivingSounds();
    // Percent volume of the damaged brakes' sound by the brakes' state.
    static int32_t brakeDamageVolume(int32_t brakesLevel);
    // An explosion's push: velocity and spin from the impulse; the car moves again.
    void applyBlast(const CVector3& impulse) override;

    uint8_t lightsShown = 0;
    uint32_t brakeStartFrame = 0;
    uint8_t inMotion = 1;       // the last record sent or received described a moving car
    double lastRestTime = 0.0;  // game time the car last came to rest, seconds
    uint8_t hornSounded = 0;    // the horn was pressed since the last record
    uint8_t remoteSkidBits = 0; // the four wheels' skid bits of the last record received
    uint8_t contactThisFrame = 0;
    uint8_t brakeSqueal = 0;                  // the physics step asks for the damaged brakes' sound
    uint8_t suspensionKnock = 0;              // and for the damaged suspension's
    uint8_t skidding = 0;                     // at least two wheels skid at speed
    uint8_t wheelDetail = 0;                  // distant wheels may draw as quads
    CSoundInstance* skidSound = nullptr;      // owned, of the surface under the car
    CSoundInstance* roadNoiseSound = nullptr; // owned
    const CSurfaceSound* skidSoundSet = nullptr;
    const CSurfaceSound* roadNoiseSet = nullptr;
    CSoundInstance* brakeDamageSound = nullptr;      // owned
    CSoundInstance* suspensionDamageSound = nullptr; // owned
    uint8_t eBrake = 0;
    uint8_t hasBeacons = 0;  // the horn key works the siren alone
    uint8_t hasSiren = 0;    // the chassis gives the car a siren
    uint8_t hasNetState = 0; // a remote copy has received a state record
    // The transform drawn when the last record arrived: rotation rows, then the offset from the
    // received position back to the drawn one; a start time of 0 takes the record at once.
    struct BlendRecord
    {
        double startTime = 0.0; // seconds of game time
        CMatrix43 transform;
    };
    std::unique_ptr<BlendRecord> blendRecord; // only on a copy that receives records
    float blendTime = 0.0f;                   // seconds; the session's, in a networked game
    int32_t regenPhase = 0;                   // 0 idle, 1 to 3 leaving the world
    float regenTimer = 0.0f;                  // seconds
    CSoundInstance* regenSound = nullptr;
    CSoundInstance* pintoSound = nullptr; // "pintocar.wav": the door, as the driver gets out
    float hornTimer = 0.0f;               // seconds the dead driver's horn still sounds
    uint8_t hornStarted = 0;
    int32_t aiNodeHint = -1;
    // Smoke of a badly damaged car, midway between the head lamps; owned.
    CEmitter* exhaustEmitter = nullptr;
    uint8_t hornHeld = 0;
    uint8_t sirenRequest = 0;
    DriveInput driveInput;
    float peakHeight = 0.0f; // highest y while airborne
    float lastImpactDamage = 0.0f;

    float mass = 0.0f; // kilograms
    int32_t suspensionGrade = 0;
    int32_t brakesGrade = 0;
    int32_t engineGrade = 0;
    int32_t transmissionGrade = 0;
    uint8_t burnout = 1;
    float brakesForce[3] = {1.0f, 1.0f, 1.0f};
    float tireFriction[3] = {2.0f, 2.0f, 2.0f};
    float tireSkidFriction[3] = {1.0f, 1.0f, 1.0f};
    float springs[3] = {1.0f, 1.0f, 1.0f};
    float cgOffset[3] = {};
    float enginePower[4] = {260.0f, 260.0f, 260.0f, 260.0f};
    float dragCoefficient[4] = {};
    float rearDifferential[4] = {3.538f, 3.538f, 3.538f, 3.538f};
    float bboxOffsets[6] = {}; // front, rear, top, bottom, left, right insets
    char stockPaint[STOCK_PAINT_SIZE] = {};
    char hornName[HORN_NAME_SIZE] = "vhorn4xx.wav";
    char displayName[DISPLAY_NAME_SIZE] = {};
    float cost = 0.0f;
    uint8_t structoBumper = 0;
    uint8_t lightsOn = 0;
    int32_t transmissionMode = 3;
    float driveDirection = 1.0f; // 1 forward, negative in reverse
    float wheelbase = 0.0f;
    float halfInverseWheelbase = 0.0f;
    CWheel* wheels[4] = {}; // left front, right front, left back, right back; the tree holds them
    BodyProbe probes[PROBE_COUNT];
    CVector3 boxMin;
    CVector3 boxMax;
    CVector3 boxCorners[8];
    CSoundInstance* hornSound = nullptr;
    CSoundInstance* switchSound = nullptr; // the light switch's click, owned
    CRef<CMountedGunPair> gunPair;         // the side guns, made at activation
    // The nitrous flames at the rear mounts (left, right), made at activation: children of the
    // car and in the world's draw list; they burn while the engine boosts.
    CRef<CFireStream> boostFlames[2];
    // The map-wall springs of the viewed car, made at activation.
    std::unique_ptr<CMapWallContact> mapWallContact;
    int32_t stateWords[2] = {}; // kept for the save record
    int32_t paintTexture = -1;  // the display manager's index of the car's own paint texture
    int32_t keptValue = 0;
    CVector3 keptVector;
    float gravity = 19.6f;
    int32_t specialUnits[6] = {}; // by special kind, the last for names of no special

  private:
    void driveFrom(const CControls& controls, bool local);
    void stopAtRest();
    void writeHeader(uint8_t* record, bool full);
    void readHeader(const uint8_t* record);
    void readKey(int32_t code, CRecordCursor& cursor, bool chassis);
    void readBoxOffsets(CRecordCursor& cursor);
    void readWheelsBlock(CRecordCursor& cursor);
    // "{" (word* "{" ("Name" " = " word | key)* "}")* "}": the last Name of each entry, empty
    // for an entry without one.
    static std::vector<std::string> readEntryNames(CRecordCursor& cursor);
    void readShields(CRecordCursor& cursor);
    void readSpecials(CRecordCursor& cursor);
    // Each special gets its per-unit charges times the units the Specials block named, full.
    void fitSpecials();
    void readWeapons(CRecordCursor& cursor);
    void mountWeapon(const char* tag, const char* mount, int32_t kind, bool inSystem);
    bool makeWheel(int slot, int32_t code, CMeshFile& mesh, const char* side, const char* mount);
    void measureWheelbase();
    void makeRigidBody();
    void setBodyPoints();
    bool smokeSeen() const;
    void makeBoostFlames();
    void throwWreckage();
    void removeFromCollisionWorld();
    // A loaded wreck: the car and its wheels hidden, its volume out of the collision world.
    void hideWreck();
    // The texture becomes the car's paint: its own, redrawn whole, its pixel copy dropped.
    void adoptPaintTexture(int32_t index);
    // The texture is shared again and its pixel copy dropped.
    void releasePaintTexture(int32_t index);
    void buildBeacon(int index, CHierarchyNode& frame, float red, float blue);
    void switchHeadlightBeam(bool shown);
    void clickSwitch();
    void turnBeacons(float dt);
};
