#pragma once

#include "vehicles/CCombatVehicle.h"

#include <cstdint>

class CControls;

constexpr int32_t BUNKER_RECORD_VERSION = 4;

// Mesh set 1 (killed) or 0 (intact) on the node and everything below it, and on its later
// siblings unless thisSubtreeOnly.
void selectMeshSetTree(CHierarchyNode* node, int set, bool thisSubtreeOnly);

// The stationary combat vehicle of the "Bunker_Object" files: a gun emplacement whose turret
// ("PIVOTY") turns about its up axis and whose barrel ("PIVOTX") pitches.
class CBunker : public CCombatVehicle
{
  public:
    static constexpr uint32_t TAG = typeTag("BUNK");
    static constexpr float HALF_PI = 1.5707964f;
    static constexpr float TWENTY_DEGREES = 0.34906587f;

    CBunker(const char* objectName, const CRecordCursor* cursor);

    bool isKindOf(uint32_t tag) const override;
    void activate() override;
    // When the last Havik shell falls off, an AI or a driver starts the stalled engine again.
    void endEffectA() override;
    bool save(FILE* stream) override;
    // Refuses a record of another version than 4.
    bool load(FILE* stream) override;
    bool resolveReferences() override;
    // Loose whatever is asked: a bunker is a target with its engine off too.
    bool isTargetableBy(CEntity* shooter, int) override
    {
        return CCombatVehicle::isTargetableBy(shooter, 1);
    }
    const char* getDisplayName() override { return "Bunker"; }
    // The AI's answers: full throttle either way, nothing to steer with a body that stays put.
    float throttleLimit(float) override { return 1.0f; }
    float steeringLimit() override { return 1.0f; }
    float throttleForSpeed(float wanted) override;
    float steeringToward(float) override { return 0.0f; }
    void resetRangeFactor() override { rangeFactor = 1.0f; }
    // The base placing, then the fixed box is built again where the bunker now stands.
    void placeOnGround(const CMatrix43& matrix, float speed) override;
    // A carried flag rides 1.0 higher on a bunker.
    void attachRider(CFlag* flag) override;
    void update(float dt) override { advance(dt, true); }
    void extrapolate(float dt) override { advance(dt, false); }
    // The sleep rules: awake, then asleep in a network game when killed or without a living
    // gunner, in a single-player game when more than 300 units (on the ground plane) from the
    // viewed object.
    void applyPendingMotion(int argument) override;
    // Asleep only once activated and with the turret still; a copy of another machine's bunker
    // at once when its records stopped, never within 2 seconds of its last record.
    void clearResortFlag() override;
    // The control step: the player's record for the viewed bunker without an active AI, else
    // the AI controller's after it thinks; the commands feed the turret step.
    void applyControls(int32_t a, int32_t b, int32_t c) override;
    // The driver gets out by a free door, which turns with the turret; auto-aim stops.
    CPedestrian* ejectDriver(int force) override;
    // Killed once: the kill is scored, the gunner dies, a carried flag is told; an activated
    // bunker then burns, throws sixteen effects about, breaks pieces off its turret and shows
    // its killed meshes.
    void die() override;
    // Alive again: the intact meshes and the weapons show.
    void afterNetUpdate() override;

    // One frame of the turret: aimed at the target (auto-aim) or following the steering (yaw)
    // and drive (pitch) commands, held within the pitch limits and the engine's power.
    void advance(float dt, bool alsoEntityStep);
    // The barrel's pitch, radians, 0 without a barrel frame.
    float barrelPitch() const;
    // The turret's yaw, radians, about its own up axis.
    float turretYaw() const;

    static constexpr int HEADER_SIZE = 8;
    static constexpr int POSE_SIZE = 12;
    static constexpr int EXTRA_STATE_SIZE = 6;
    // The header, the combat-vehicle record, the pose when complete, and the weapon-system
    // record. 0 when nothing is to be sent or the record went out as a refresh event; -1 when
    // the capacity is too small.
    int packNetState(uint8_t* record, int capacity, int full, int passThrough) override;
    // Bytes read, -1 for a record shorter than its parts; an activated bunker is then stepped
    // by the record's age.
    int unpackNetState(const uint8_t* record, int size, double time) override;
    // The turret alone: yaw, pitch and both rates.
    int extraStateSize() const override { return EXTRA_STATE_SIZE; }
    int packExtraState(uint8_t* record) const override;
    int unpackExtraState(const uint8_t* record) override;

    // False when the chassis file it names is missing (the bunker is then dead).
    bool readVehicleData(CRecordCursor& cursor);
    bool readChassisFile(const char* name);

    float yawRate = 0.0f;        // fraction of yawSpeed
    float pitchRate = 0.0f;      // fraction of pitchSpeed
    float pitchSpeed = HALF_PI;  // radians per second
    float yawSpeed = HALF_PI;    // radians per second
    float spinInertia = HALF_PI; // radians per second squared
    float pitchMin = -TWENTY_DEGREES;
    float pitchMax = TWENTY_DEGREES;
    float rateLimit = 1.0f;
    float aimAccuracy = 0.5f;
    float fireEagerness = 0.5f;
    CVector3 aimOffset;
    uint8_t leadTarget = 1;
    int32_t autoAim = 0;
    double nextBurstTime = 0.0; // seconds of game time
    double burstEndTime = 0.0;
    CEntity* target = nullptr; // not counted
    int32_t targetIndex = -1;  // a loaded target until references are resolved
    uint8_t fireNow = 0;
    CHierarchyNode* pivotY = nullptr; // nodes of the bunker's own tree
    CHierarchyNode* pivotX = nullptr;
    CMatrix43 pivotMatrix;
    // The seat of the bunker's driver: the turret frame's world transform.
    const CMatrix43& seatTransform() const { return pivotMatrix; }
    uint8_t hasNetState = 0;  // 0 after a refresh, 1 while records flow
    double refreshTime = 0.0; // game time of the last refresh, seconds

  protected:
    const CMatrix43& doorBase() const override { return pivotMatrix; }

  private:
    void driveFrom(const CControls& controls, bool player, bool aiDriven);
    void fireAtTarget();
    void writeHeader(uint8_t* record) const;
    void stopForRefresh();
    void aimAtTarget(float dt, float pitch0, float& yawStep, float& pitchStep);
    void followCommands(float dt, float& yawStep, float& pitchStep);
    void readKey(int32_t code, CRecordCursor& cursor, bool chassis, bool& ok);
    void skipStrings(CRecordCursor& cursor);
    void readWeapons(CRecordCursor& cursor);
    void updatePivotMatrix();
    // A group volume over one fixed box around the whole bunker, placed by its transform now.
    void buildCollisionTree();
    void throwDebris();
};
