#pragma once

#include "ai/CPathFollower.h"
#include "ai/DebugOverlay.h"
#include "ai/PathFollowerRecords.h"
#include "ai/tactics/CTactic.h"
#include "core/CNamedHeap.h"
#include "core/CRamp.h"
#include "core/CRefCounted.h"
#include "core/CVector3.h"
#include "input/CControls.h"
#include "terrain/SegmentHit.h"

#include <cstdint>
#include <memory>

class CActor;
class CEntity;

constexpr int AI_THROTTLE_SLOT = 0; // "Accelerate" (+) against "Brake" (-)
constexpr int AI_STEERING_SLOT = 1; // "Steer Left" (+) against "Steer Right" (-)
constexpr int AI_FIRE_SLOT = 3;     // "Weapon Fire"
constexpr int AI_EBRAKE_SLOT = 12;  // "E Brake"
constexpr int AI_LOOK_SLOT = 35;    // "Look Left" (-) against "Look Right" (+)

struct AIPersonality
{
    int32_t level = 0;        // read by the tactics; also the weight row of the tactic driver
    float traits[4] = {0.2f}; // traits[0]: how fast easeThrottleUp closes on full throttle
};

// The place in formation behind a leader: offsets in the leader's frame.
struct AIFollowSpec
{
    float sideOffset = 0.0f; // along the leader's right axis
    float backOffset = 0.0f; // along its forward axis; negative lies behind the leader
    int32_t close = 0;       // set while the actor is within 2.5 units of its place
    CEntity* leader = nullptr;
};

extern CNamedHeap gVehicleAIHeap; // "Vehicle AI": the controllers

// The AI state of one computer-driven actor: the controls it drives through, its path follower,
// its current target and tactic, and the hits it took. The tactics steer with the drive
// operations; step() runs the current tactic once a frame.
class CVehicleAI : public CRefCounted
{
  public:
    NAMED_HEAP_ALLOCATION(gVehicleAIHeap)

    CVehicleAI();

    void setSpeed(CActor& actor, float speed);
    void halfThrottle(CActor& actor);
    void steerToHeading(CActor& actor, float heading);
    void steerHardPositive(CActor& actor);
    void steerHardNegative(CActor& actor);
    void steerStraight(CActor& actor);
    void easeThrottleUp(CActor& actor);
    void fullThrottle(CActor& actor);
    void fullReverseThrottle(CActor& actor);

    float throttle() const;
    float steering() const;
    void setControl(int slot, float value);

    // A target that is no longer alive counts as none; the reference is counted.
    void setTarget(CEntity* entity);
    CEntity* getTarget() const { return target; }
    // A hit by attacker (or none), flagged or not, stamped with the game clock's frame and time.
    void recordHit(CEntity* attacker, uint8_t flag);

    // The tactic driver. start() makes the tactic current and the home of the actor: where the
    // "term..." exits of handlers (next id 14) lead back to (the home goes on and plans again,
    // without a new enter). step() first follows selectors, the tactics that only choose (an
    // unguarded state and no hooks), then takes a transition that holds, runs the current
    // tactic, pulls a vehicle's trigger when its weapon would hit the target, and follows a
    // state whose guard holds to a next tactic drawn by weight from the row of the
    // personality's level, among those whose prerequisites hold. When the home tactic's own exit
    // holds, or a selector finds nothing to choose, the actor parks with its controls at rest
    // and no tactic.
    void start(CActor& actor, int32_t tacticId);
    void step(CActor& actor);
    int32_t currentTactic() const { return m_tactic; }

    // The controller's record (tag 10) in an actor's save: personality, follower, hits, follow
    // and avoidance records, target, overlay items, the tactics' values and the tactic memory.
    // A load answers false at the first value that fails or sub-record tag that differs.
    bool save(FILE* stream);
    bool load(FILE* stream);
    // The record after its tag, which the actor's load has read to learn that one follows.
    bool loadAfterTag(FILE* stream);

    AIPersonality personality;
    std::unique_ptr<CPathFollower> pathFollower = std::make_unique<CPathFollower>();
    AIStateRecord hitRecord; // flagged-hit frame, unflagged-hit frame, last-hit frame; time
    CEntity* unflaggedAttacker = nullptr;
    CEntity* flaggedAttacker = nullptr;
    CEntity* lastAttacker = nullptr;
    CRamp steeringRamp{0.0f, 0.0f, 0.5f};
    CRef<CControls> controls;
    uint8_t aiActive = 1;
    TacticMemory tacticMemory;
    CEntity* target = nullptr; // counted
    float handlerDeadline = 0.0f;
    int32_t evading = 0;
    int32_t chaseState = 0;   // 0 just entered, 1 chasing by sight, 2 driving the path (or done)
    int32_t meshGoalKind = 0; // the last mesh-follow search went to 1 the leader, 2 the formation
    AIFollowSpec followSpec;
    CVector3 evadeStart;
    CVector3 escapeNormal; // the surface the stuck test found ahead, or straight back
    // The two forward probes, kept between frames for the avoid handler.
    uint8_t probesEnabled = 1;
    float probeLength = 0.0f;
    SegmentHit rightProbe;
    SegmentHit leftProbe;
    uint8_t rightHit = 0;
    uint8_t leftHit = 0;
    double avoidStart = 0.0;
    float avoidHeading = 0.0f;
    int32_t avoidSide = 1; // +1 steers away to the right of the heading, -1 to the left
    float jinkSign = 1.0f;
    float reverseSteer = 0.0f;
    float interceptValue = 0.0f; // above 0.4 in size the intercept manoeuvre keeps range speed
    int32_t tacticFlags = 0;
    // Values kept for the tactics: saved and loaded, read by none of them.
    int32_t tacticWord = 0;
    int32_t tacticWordAfterActive = 0;
    float tacticValues[4] = {};
    uint8_t handlerFlag = 0;
    CRef<DebugOverlayItem> overlays[2];

  private:
    ~CVehicleAI() override;
    bool serialize(FILE* stream, bool writing, bool tagDone);
    // A vehicle with a target pulls the trigger when its selected weapon's own test says it
    // would hit.
    void decideFire(CActor& actor);
    void switchTo(CActor& actor, int32_t tacticId);
    void park(CActor& actor);
    int32_t drawNext(CActor& actor, const TacticState& state, bool& backHome);
    // Follows selectors (tactics that only choose among others) to a tactic that drives.
    void leaveSelectors(CActor& actor);

    int32_t m_tactic = -1;
    int32_t m_home = -1;
    uint32_t m_seed = 1; // the driver's own draw, so runs repeat
};

// The controller of an actor, or null.
CVehicleAI* vehicleAIOf(const CActor& actor);
// Game-clock seconds of game time.
float aiGameSeconds();
// Clears the search gate's per-frame flags; the tactic driver calls it between frames.
void beginAIFrame();
