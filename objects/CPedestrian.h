#pragma once

#include "objects/CActor.h"

#include <cstdint>
#include <memory>

class CChunk;
class CHierarchyNode;
class CLightFlare;
class CMapWallContact;
class CMaterial;
class CMeshFile;
class CSoundInstance;
class CSpotLight;
class CSrtSequence;
class CTargetTracker;
class CControls;

constexpr int32_t PEDESTRIAN_RECORD_VERSION = 6;
constexpr size_t CHARACTER_NAME_SIZE = 32; // 31 characters and the terminator
constexpr int32_t PEDESTRIAN_ACTIONS = 31;
constexpr int32_t ACTION_DRIVING = 20;
constexpr uint16_t AT_REST_EVENT = 0x3a49;
constexpr uint16_t KILL_EVENT = 0x3649;
constexpr int KILL_RECORD_SIZE = 17;
constexpr int ANIMATION_SLOTS = 31;
constexpr int ROOT_VELOCITY_SLOTS = 64;

// The animation sequence of each of the 31 slots that every pedestrian plays.
extern const int32_t gPedestrianAnimations[ANIMATION_SLOTS];

// A person on foot, or the driver sitting hidden inside a vehicle: an actor built from a
// "Pedestrian_Data" block, with its target tracker, its control inputs and its network state.
class CPedestrian : public CActor
{
  public:
    static constexpr uint32_t TAG = typeTag("PEDO");
    static constexpr float HOLD_SECONDS = 3.0f;
    static constexpr float MASS = 100.0f; // of its rigid body and its map-wall springs

    // State-record flags.
    static constexpr uint8_t STATE_DRIVING = 0x01;
    static constexpr uint8_t STATE_KILLED = 0x02;
    static constexpr uint8_t STATE_PUSHING = 0x04;
    static constexpr uint8_t STATE_AT_REST = 0x08;
    static constexpr uint8_t STATE_FIRED = 0x80;

    CPedestrian(const char* objectName, const CRecordCursor* cursor);
    ~CPedestrian() override;

    bool isKindOf(uint32_t tag) const override;
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;
    bool resolveReferences() override;
    int unpackNetState(const uint8_t* record, int size, double time) override;
    int packNetState(uint8_t* record, int capacity, int force, int extra) override;
    void updateRemoteState() override;
    CEntity* getVehicle() override;
    float getTurnFactor() override;
    void releaseReferences() override;
    CTargetTracker* getPedRecord() override;
    CEntity* getPedVehicle() override;
    int32_t getPlayerId() override;
    uint8_t setHoldState(uint8_t flag, bool reset, float dt) override;
    bool holdTimerWithin() override;
    void resetHoldTimer() override;
    void clearResortFlag() override;
    void setDriverLabel(const char* text) override;
    const char* getDriverLabel() override;
    void attachRider(CFlag* flag) override;
    void update(float dt) override;
    void applyPendingMotion(int argument) override;
    void draw(const CMatrix43& placement, CView* view) override;
    void die() override;
    void activate() override;
    void weaponFileHook(int argument) override;
    bool checkDestroyed() override;
    void afterNetUpdate() override;
    void applyControls(int32_t a, int32_t b, int32_t c) override;
    void placeOnGround(const CMatrix43& matrix, float speed) override;

    // Actions: force bit 0 set always succeeds; an unforced request waits for the playing
    // animation to reach its end.
    void setAction(int32_t newAction, int force);
    void think(float dt);
    bool startRoll();
    // Motion.
    void moveOnGround(float dt);
    void turn(float angle);
    void knockBack(const CVector3& impulse);
    // The push response to the recorded collision, a frame of dt seconds.
    void respondToCollision(float dt);
    // Reads a controls record into the inputs.
    void readControls(const CControls& controls);
    // Vehicles and switches.
    bool useNearby();
    static bool canBoard(CPedestrian* pedestrian, CEntity* vehicle, bool& pushed);
    void flipCar(CEntity* car, float side);
    bool cancelBoarding(CEntity* seat, bool keep);
    CMatrix43& getCarrierTransform(CMatrix43& out);
    // The point of view kept up to date by the pedestrian's own update: its aim matrix.
    const CMatrix43& viewTransform() const { return aimMatrix; }
    // The hand weapon and the target keys.
    void updateUpperBody(float dt);
    void fireShot();
    // Forward upright, the right row leaning right, minus it leaning left.
    CVector3 shotDirection() const;
    void handleTargetKeys(const CControls& controls);
    // Death.
    void kill();
    void revive();
    void applyKillEvent(const uint8_t* record);
    void announceKill(CEntity* killer);
    void switchHeadLamp(bool on);
    // The speed of the "Handle" frame over a sequence's translation keys; zero without a span.
    static CVector3 rootVelocityOf(const CSrtSequence* sequence);
    // The lean amount, -1 (full left) to 1 (full right).
    float leanAmount() const { return leanDirection() * leanProgress; }

    void setVehicle(CEntity* seat) { vehicle = seat; }
    void setTargetVehicle(CEntity* target);
    // The character's id of a name: 1 to 7, 0 for a name that is no character's.
    static int32_t characterId(const char* characterName);

    float turnInput = 0.0f;    // -1..1
    float forwardInput = 0.0f; // -1..1
    float turnFactor = 1.0f;
    int32_t playerId = 0;
    uint8_t useRequest = 0;
    uint8_t rollLeftRequest = 0;
    uint8_t rollRightRequest = 0;
    uint8_t fireRequest = 0;
    float lookInput = 0.0f; // -1..1
    int32_t animationEvents = 0;
    int32_t action = 1; // 1..31
    int32_t reservedWord = 0;
    int32_t groundState = 0;
    float referenceHeight = 0.0f;
    float reservedFloat = 0.0f;
    float actionTimer = 0.0f;
    CVector3 velocity;
    CVector3 acceleration;
    CVector3 reservedVector;
    std::unique_ptr<CTargetTracker> tracker;
    float holdTimer = HOLD_SECONDS;
    CEntity* targetVehicle = nullptr; // not counted
    uint32_t targetVehicleId = 0;
    uint8_t inVehicle = 1;
    uint8_t boarding = 0;
    double boardingStart = 0.0;
    CEntity* pushTarget = nullptr; // not counted
    CEntity* vehicle = nullptr;    // not counted
    int32_t aimPose = 0;
    float fireTime = 0.0f;
    int32_t leanState = 0;
    float leanTimer = 0.0f;
    float deathTimer = 0.0f;
    char characterName[CHARACTER_NAME_SIZE] = {};
    int32_t character = 0;
    int32_t animationSlot = 2;
    uint8_t reversed = 0;
    std::unique_ptr<char[]> driverLabel;
    size_t driverLabelSize = 0;
    int32_t pendingVehicle = -1; // indices in gMissionObjects read by a load
    int32_t pendingTargetVehicle = -1;

    CHierarchyNode* muzzleFrame = nullptr; // frames of the own hierarchy, null when absent
    CHierarchyNode* leanFrame = nullptr;
    CHierarchyNode* fireFrame = nullptr;
    CHierarchyNode* spineFrame = nullptr;
    CHierarchyNode* eyeFrame = nullptr;
    float leanStart = 0.0f;
    float leanEnd = 0.0f;
    float fireStart = 0.0f;
    float fireEnd = 0.0f;
    float leanProgress = 0.0f; // 0..1, how far the current lean has gone
    CVector3 animationVelocity;
    uint32_t collided = 0;
    CVector3 rootVelocities[ROOT_VELOCITY_SLOTS];
    const int32_t* animationTable = gPedestrianAnimations;
    CSoundInstance* gunshotSound = nullptr;
    CSoundInstance* enterVehicleSound = nullptr;
    CSoundInstance* pushSound = nullptr;
    CSoundInstance* regenerateSound = nullptr;
    CSpotLight* headLamp = nullptr;       // held by its light node under the muzzle frame
    CLightFlare* headLampFlare = nullptr; // counted
    CMaterial* glowMaterial = nullptr;    // counted
    CMaterial* ghostMaterial = nullptr;   // counted
    uint8_t headLampOn = 0;
    CMatrix43 aimMatrix;
    std::unique_ptr<CMapWallContact> wallContact; // made by each activation
    // Shown instead of the body when the camera looks through the pedestrian's eyes.
    CRef<CHierarchyNode> firstPersonModel;
    CHierarchyNode* firstPersonMuzzle = nullptr; // the model's "POF" frame
    CRef<CMeshFile> firstPersonMesh;

  private:
    void readData(CRecordCursor cursor);
    void buildBody();
    void findRootVelocities();
    void buildHeadLamp();
    void buildFirstPersonModel();
    void leaveBody(); // the corpse of a dead pedestrian on foot
    void playSlot(int32_t slot, int32_t playFlags);
    void stepLean(float dt, bool shotDue);
    void buildAimMatrix();
    float leanDirection() const;
    void exitVehicle(int32_t exitAction);
    void seatInTarget();
    void keepOnTerrain(const CVector3& before);
    void catchUp(double recordTime, int32_t actionBefore);
    // A stored vehicle index back to its vehicle; false when it names no vehicle.
    static CEntity* vehicleAt(int32_t index, bool& resolved);
};
