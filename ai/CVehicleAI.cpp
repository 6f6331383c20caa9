/*
 * Drives one computer-controlled actor by running its current tactic each frame and turning the
 * result into control values. Tactics are looked up by id in gTacticRegistry and get the actor and
 * target on each call; what they decide comes back through the steering and throttle methods,
 * which write slots of controls. start() has to make a tactic current before step() does anything,
 * and park() returns the controller to that idle state. Within step() the order is selectors,
 * transition, run, trigger, then the draw of a next tactic. One serialize() serves saving and
 * loading, so the two share a single record layout.
 */
#include "ai/CVehicleAI.h"

#include "ai/SearchGate.h"
#include "core/ArchiveStream.h"
#include "core/CEntity.h"
#include "core/CGameClock.h"
#include "objects/CActor.h"
#include "objects/CPedestrian.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CWeapon.h"
#include "weapons/CWeaponSystem.h"

#include <algorithm>

namespace
{
// Scales a steering or throttle limit to just inside it, so full lock and full throttle stop a
// hair short of the limit.
constexpr float HARD_STEER = 0.9999f;
// Stands for "no such hit" in the hit record. It lies far enough below 0 that even at frame 0 it
// equals neither the current frame nor the one before.
constexpr int32_t NO_FRAME = -10;
constexpr int32_t AFTER_HANDLER = 14; // a "term..." exit's next id: back to the home tactic
// These three values go into saves and are compared on load, so changing one makes existing saves
// fail at that sub-record.
constexpr int32_t PERSONALITY_TAG = 11;
constexpr int32_t FOLLOW_TAG = 12;
constexpr int32_t AVOID_TAG = 13;
constexpr float FIRE_EAGERNESS = 0.5f; // the weapons' own fire test: how readily, how well
constexpr float AIM_ACCURACY = 0.5f;

// A sub-record's tag: written, or read and compared.
bool serializeTag(FILE* stream, int32_t tag, bool writing)
{
    // The copy takes whatever a read delivers, so the expected tag stays intact for the
    // comparison.
    int32_t value = tag;
    return serializeInt(stream, value, writing, false) && value == tag;
}

// Stops at the first value that fails; the ones after it are neither read nor written.
bool serializeFloats(FILE* stream, float* values, int count, bool writing)
{
    for (int i = 0; i < count; ++i)
    {
        if (!serializeFloat(stream, values[i], writing, false))
        {
            return false;
        }
    }
    return true;
}

bool serializePersonality(FILE* stream, AIPersonality& personality, bool writing)
{
    return serializeTag(stream, PERSONALITY_TAG, writing) &&
           serializeInt(stream, personality.level, writing, false) &&
           serializeFloats(stream, personality.traits, 4, writing);
}

bool serializeFollowSpec(FILE* stream, AIFollowSpec& follow, bool writing)
{
    return serializeTag(stream, FOLLOW_TAG, writing) &&
           serializeFloat(stream, follow.sideOffset, writing, false) &&
           serializeFloat(stream, follow.backOffset, writing, false) &&
           serializeInt(stream, follow.close, writing, false) &&
           serializeEntityRef(stream, follow.leader, writing, false);
}

// A selector has no hooks and no transitions, and its first state has no guard, so all it can do
// is pass control on. The stateCount test must come before states[0] is read.
bool isSelector(const TacticDescriptor& d)
{
    return d.runHook == nullptr && d.enterHook == nullptr && d.exitHook == nullptr &&
           d.transitionCount == 0 && d.stateCount > 0 && d.states[0].guard == nullptr;
}
} // namespace

CNamedHeap gVehicleAIHeap("Vehicle AI", 0, 0);

// The game clock counts milliseconds: 1500 gives 1.5. The cast comes before the division, so the
// fraction is kept. A float holds every whole millisecond only up to 16,777,216, about 4.7 hours.
float aiGameSeconds() { return static_cast<float>(gGameClock.gameTime) / 1000.0f; }

void beginAIFrame()
{
    gSearchRefused = false;
    gSearchRan = false;
}

CVehicleAI* vehicleAIOf(const CActor& actor)
{
    // The cast also gives null when the actor has no controller or one of another class, so
    // callers must test the result.
    return dynamic_cast<CVehicleAI*>(actor.aiController);
}

CVehicleAI::CVehicleAI() : controls(CRef<CControls>::adopt(new CVehicleControls()))
{
    // Both overlay items exist from the start, because serialize() calls them without a null test.
    for (CRef<DebugOverlayItem>& item : overlays)
    {
        item = CRef<DebugOverlayItem>::adopt(new DebugOverlayItem());
    }
}

// Going through setTarget() gives back the counted reference to the target.
CVehicleAI::~CVehicleAI() { setTarget(nullptr); }

float CVehicleAI::throttle() const
{
    // An empty slot reads as 0, and setControl() ignores writes to one, so the steering and
    // throttle formulas need no test of their own.
    const CControlValue* value = controls->slots[AI_THROTTLE_SLOT];
    return value != nullptr ? value->getValue() : 0.0f;
}

float CVehicleAI::steering() const
{
    const CControlValue* value = controls->slots[AI_STEERING_SLOT];
    return value != nullptr ? value->getValue() : 0.0f;
}

void CVehicleAI::setControl(int slot, float value)
{
    if (CControlValue* control = controls->slots[slot])
    {
        control->setValue(value);
    }
}

void CVehicleAI::setSpeed(CActor& actor, float speed)
{
    setControl(AI_THROTTLE_SLOT, actor.throttleForSpeed(speed));
}

void CVehicleAI::halfThrottle(CActor&) { setControl(AI_THROTTLE_SLOT, 0.5f); }

// Each call closes half the gap to the goal, which smooths the wheel over frames: from 0 towards
// 0.8 the slot takes 0.4, 0.6, 0.7. The ramp's target gets the full goal, not the halved step.
void CVehicleAI::steerToHeading(CActor& actor, float heading)
{
    const float goal = actor.steeringToward(heading);
    const float current = steering();
    setControl(AI_STEERING_SLOT, current + (goal - current) * 0.5f);
    steeringRamp.target = goal;
}

void CVehicleAI::steerHardPositive(CActor& actor)
{
    const float goal = HARD_STEER * actor.steeringLimit();
    setControl(AI_STEERING_SLOT, steering() + (goal - steering()) * 0.5f);
    steeringRamp.target = goal;
}

void CVehicleAI::steerHardNegative(CActor& actor)
{
    const float goal = -HARD_STEER * actor.steeringLimit();
    setControl(AI_STEERING_SLOT, steering() + (goal - steering()) * 0.5f);
    steeringRamp.target = goal;
}

// Halves the steering on each call, the same smoothing as steerToHeading() with a goal of 0.
void CVehicleAI::steerStraight(CActor&)
{
    setControl(AI_STEERING_SLOT, steering() * 0.5f);
    steeringRamp.target = 0.0f;
}

// Closes the share traits[0] of the gap to the throttle limit on each call, under a cap that rises
// with the same trait. With 0.2 and a limit of 1.0, the throttle goes 0, 0.2, 0.36 and so on, and
// stops at 0.75 + 0.05 = 0.80.
void CVehicleAI::easeThrottleUp(CActor& actor)
{
    const float k = personality.traits[0];
    const float t = throttle();
    const float v = t + (actor.throttleLimit(1.0f) - t) * k;
    setControl(AI_THROTTLE_SLOT, std::min(v, 0.75f + 0.25f * k));
}

void CVehicleAI::fullThrottle(CActor& actor)
{
    setControl(AI_THROTTLE_SLOT, HARD_STEER * actor.throttleLimit(1.0f));
}

void CVehicleAI::fullReverseThrottle(CActor& actor)
{
    // HARD_STEER is positive, so the direction has to come from the sign of what
    // throttleLimit(-1.0f) returns.
    setControl(AI_THROTTLE_SLOT, HARD_STEER * actor.throttleLimit(-1.0f));
}

void CVehicleAI::setTarget(CEntity* entity)
{
    // Must come before the comparison below, so that passing in the current target after its death
    // clears it instead of counting as no change.
    if (entity != nullptr && !entity->isAlive())
    {
        entity = nullptr;
    }
    if (entity == target)
    {
        return;
    }
    if (entity != nullptr)
    {
        entity->addRef();
    }
    // The member is switched before the old reference is given back, so anything that release()
    // sets off already sees the new target.
    CEntity* old = target;
    target = entity;
    if (old != nullptr)
    {
        old->release();
    }
}

void CVehicleAI::recordHit(CEntity* attacker, uint8_t flag)
{
    const auto frame = static_cast<int32_t>(gGameClock.frameCount);
    // Without an attacker nothing is recorded; the call only expires old hits. A last hit at frame
    // 100 survives such a call at frame 101 and is cleared at frame 102. The attacker pointers and
    // the time stay as they were.
    if (attacker == nullptr)
    {
        const int32_t last = hitRecord.values[2];
        if (last != frame && last != frame - 1)
        {
            hitRecord.values[0] = hitRecord.values[1] = hitRecord.values[2] = NO_FRAME;
        }
        return;
    }
    if (attacker->isKindOf(typeTag("PEDO")))
    {
        auto* pedestrian = dynamic_cast<CPedestrian*>(attacker);
        // A pedestrian that has both a vehicle and a target vehicle is not blamed itself: the hit
        // is charged to the target vehicle. Otherwise the pedestrian stays the attacker.
        if (pedestrian != nullptr && pedestrian->getVehicle() != nullptr &&
            pedestrian->targetVehicle != nullptr)
        {
            attacker = pedestrian->targetVehicle;
        }
    }
    // Each kind of hit keeps its own frame and attacker, so one does not overwrite the other; the
    // last-hit fields below are set for both.
    if (flag == 0)
    {
        hitRecord.values[1] = frame;
        unflaggedAttacker = attacker;
    }
    else
    {
        hitRecord.values[0] = frame;
        flaggedAttacker = attacker;
    }
    hitRecord.values[2] = frame;
    lastAttacker = attacker;
    hitRecord.scalar = aiGameSeconds();
}

void CVehicleAI::start(CActor& actor, int32_t tacticId)
{
    // Home is set before the switch because switchTo() falls back on it when the id is unusable.
    m_home = tacticId;
    switchTo(actor, tacticId);
}

// The old tactic's exit hook runs while it is still current, and the new one's enter hook after
// the change. There is no test for the same id: switching to the current tactic exits and enters
// it again.
void CVehicleAI::switchTo(CActor& actor, int32_t tacticId)
{
    if (tacticId < 0 || tacticId >= TACTIC_COUNT || gTacticRegistry[tacticId] == nullptr)
    {
        tacticId = m_home;
    }
    if (m_tactic >= 0 && gTacticRegistry[m_tactic] != nullptr)
    {
        gTacticRegistry[m_tactic]->exitHook(actor, target);
    }
    m_tactic = tacticId;
    if (m_tactic >= 0 && gTacticRegistry[m_tactic] != nullptr)
    {
        gTacticRegistry[m_tactic]->enterHook(actor, target);
    }
}

// Among the state's next tactics whose prerequisites hold, one drawn by the weights of the row
// of the personality's level. Next id 14 stands for the home tactic; backHome tells that the
// draw went there, or that nothing could be meant.
int32_t CVehicleAI::drawNext(CActor& actor, const TacticState& state, bool& backHome)
{
    // A level outside the table uses the nearest row instead of reading past the weights.
    const int row = std::clamp(personality.level, 0, TACTIC_WEIGHT_ROWS - 1);
    int32_t total = 0;
    bool usable[TACTIC_NEXT_SIZE] = {};
    int32_t ids[TACTIC_NEXT_SIZE] = {};
    const int count = std::clamp(state.nextCount, 0, TACTIC_NEXT_SIZE);
    for (int k = 0; k < count; ++k)
    {
        // The id is resolved to home before the checks, so the home tactic's own prerequisites
        // must hold too for this choice to be usable.
        const int32_t id = state.nextIds[k] == AFTER_HANDLER ? m_home : state.nextIds[k];
        ids[k] = id;
        usable[k] = id >= 0 && id < TACTIC_COUNT && gTacticRegistry[id] != nullptr &&
                    gTacticRegistry[id]->prerequisitesHold(actor, target);
        total += usable[k] ? state.weights[row][k] : 0;
    }
    backHome = true;
    if (total <= 0)
    {
        return m_home;
    }
    // The seed moves on only when there is something to draw. The low 8 bits are dropped because
    // the low bits of such a generator repeat in short cycles.
    m_seed = m_seed * 1664525u + 1013904223u;
    int32_t pick = static_cast<int32_t>((m_seed >> 8) % static_cast<uint32_t>(total));
    // Walks the usable weights until the pick falls below 0. With weights 3, 5, 2 and the second
    // unusable, the total is 5: picks 0 to 2 take the first, 3 and 4 the third. A weight of 0 is
    // never drawn.
    for (int k = 0; k < count; ++k)
    {
        if (usable[k] && (pick -= state.weights[row][k]) < 0)
        {
            // Decided by the raw id, not the resolved one: an entry that names the home tactic by
            // its own number counts as an ordinary switch, with its enter hook.
            backHome = state.nextIds[k] == AFTER_HANDLER;
            return ids[k];
        }
    }
    return m_home;
}

void CVehicleAI::leaveSelectors(CActor& actor)
{
    // The hop limit ends the walk when selectors lead to each other in a circle; the actor is then
    // parked below.
    for (int hop = 0; hop < TACTIC_COUNT && m_tactic >= 0; ++hop)
    {
        const TacticDescriptor& d = gTacticRegistry[m_tactic]->descriptor();
        if (!isSelector(d))
        {
            return;
        }
        bool backHome = false;
        const int32_t chosen = drawNext(actor, d.states[0], backHome);
        if (backHome)
        {
            break; // nothing it could choose
        }
        switchTo(actor, chosen);
    }
    if (m_tactic >= 0)
    {
        park(actor);
    }
}

void CVehicleAI::decideFire(CActor& actor)
{
    // The cast fails for actors that are not combat vehicles, and their fire slot is left alone.
    const auto* vehicle = dynamic_cast<const CCombatVehicle*>(&actor);
    if (vehicle == nullptr)
    {
        return; // a pedestrian's tactics shoot for themselves
    }
    CWeapon* weapon = vehicle->weaponSystem != nullptr
                          ? vehicle->weaponSystem->weapon(vehicle->weaponSystem->selectedWeapon)
                          : nullptr;
    // The weapon's test runs only when there is both a target and a weapon. The slot is written
    // either way, so the trigger is let go on the first frame the test fails.
    const bool fire = target != nullptr && weapon != nullptr &&
                      weapon->trackTarget(target, FIRE_EAGERNESS, AIM_ACCURACY, true);
    setControl(AI_FIRE_SLOT, fire ? 1.0f : 0.0f);
}

void CVehicleAI::step(CActor& actor)
{
    if (m_tactic < 0 || gTacticRegistry[m_tactic] == nullptr)
    {
        return;
    }
    leaveSelectors(actor);
    // leaveSelectors() may have parked the actor, which leaves no tactic to index the registry
    // with.
    if (m_tactic < 0)
    {
        return;
    }
    const int32_t next = gTacticRegistry[m_tactic]->firstTransition(actor, target);
    if (next != -1)
    {
        switchTo(actor, next);
    }
    // Fetched after the transition, so the tactic just entered already runs in this frame and its
    // own states are the ones tested below.
    CTactic* tactic = gTacticRegistry[m_tactic];
    tactic->run(actor, target);
    decideFire(actor);
    const int32_t state = tactic->firstState(actor, target);
    if (state < 0)
    {
        return;
    }
    bool backHome = false;
    const int32_t chosen = drawNext(actor, tactic->descriptor().states[state], backHome);
    if (backHome && m_tactic == m_home)
    {
        park(actor); // the home tactic itself is over: the actor holds still
    }
    else if (backHome)
    {
        // Back from a handler: the home tactic goes on where it was and plans again.
        tactic->exitHook(actor, target);
        // Set directly because switchTo() would call the home tactic's enter hook and start it
        // over. Status 2 makes the path search begin anew, since the handler may have moved the
        // actor off its old path.
        m_tactic = m_home;
        pathFollower->searchStatus = 2;
    }
    else
    {
        switchTo(actor, chosen);
    }
}

// Needs a current tactic, as the registry is indexed without a test. Afterwards step() returns at
// once until start() is called again.
void CVehicleAI::park(CActor& actor)
{
    gTacticRegistry[m_tactic]->exitHook(actor, target);
    m_tactic = -1;
    setControl(AI_THROTTLE_SLOT, 0.0f);
    setControl(AI_STEERING_SLOT, 0.0f);
}

bool CVehicleAI::save(FILE* stream) { return serialize(stream, true, false); }

bool CVehicleAI::load(FILE* stream) { return serialize(stream, false, false); }

bool CVehicleAI::loadAfterTag(FILE* stream) { return serialize(stream, false, true); }

// The chain is the file layout: values go in this order in both directions, and the first failure
// stops the rest. A failed load keeps the fields it had already read. The current tactic, the home
// and the seed are not in the record, so a load leaves them as they are.
bool CVehicleAI::serialize(FILE* stream, bool writing, bool tagDone)
{
    float avoidStartTime = static_cast<float>(avoidStart); // saved as a 32-bit float
    // Starts as the current target, so a load that fails before reaching this value hands the same
    // entity back to setTarget().
    CEntity* targetRef = target;
    const bool done = (tagDone || serializeTag(stream, int32_t(AI_RECORD_TAG), writing)) &&
                      serializePersonality(stream, personality, writing) &&
                      (writing ? pathFollower->save(stream) : pathFollower->load(stream)) &&
                      serializeAIStateRecord(stream, hitRecord, writing, false) &&
                      serializeFollowSpec(stream, followSpec, writing) &&
                      serializeTag(stream, AVOID_TAG, writing) &&
                      serializeFloat(stream, avoidStartTime, writing, false) &&
                      serializeFloat(stream, probeLength, writing, false) &&
                      serializeVec3(stream, escapeNormal, writing, false) &&
                      serializeFloat(stream, avoidHeading, writing, false) &&
                      serializeInt(stream, avoidSide, writing, false) &&
                      serializeBool(stream, probesEnabled, writing, false) &&
                      serializeBool(stream, leftHit, writing, false) &&
                      serializeBool(stream, rightHit, writing, false) &&
                      serializeEntityRef(stream, targetRef, writing, false) &&
                      (writing ? overlays[0]->save(stream) : overlays[0]->load(stream)) &&
                      (writing ? overlays[1]->save(stream) : overlays[1]->load(stream)) &&
                      serializeFloat(stream, reverseSteer, writing, false) &&
                      serializeFloat(stream, interceptValue, writing, false) &&
                      serializeFloat(stream, jinkSign, writing, false) &&
                      serializeInt(stream, tacticFlags, writing, false) &&
                      serializeInt(stream, tacticWord, writing, false) &&
                      serializeBool(stream, aiActive, writing, false) &&
                      serializeInt(stream, tacticWordAfterActive, writing, false) &&
                      serializeFloats(stream, tacticValues, 4, writing) &&
                      tacticMemory.serialize(stream, writing, false) &&
                      serializeFloat(stream, handlerDeadline, writing, false) &&
                      serializeBool(stream, handlerFlag, writing, false);
    if (!writing)
    {
        avoidStart = avoidStartTime;
        // Goes through setTarget() so that the old target is released, the loaded one is counted,
        // and one that is no longer alive becomes none.
        setTarget(targetRef);
    }
    return done;
}
