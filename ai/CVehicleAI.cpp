#include "ai/CVehicleAI.h"

#include "ai/SearchGate.h"
#include "core/CEntity.h"
#include "core/CGameClock.h"
#include "objects/CActor.h"
#include "objects/CPedestrian.h"

#include <algorithm>

namespace
{
constexpr float HARD_STEER = 0.9999f;
constexpr int32_t NO_FRAME = -10;
} // namespace

float aiGameSeconds() { return static_cast<float>(gGameClock.gameTime) / 1000.0f; }

void beginAIFrame()
{
    gSearchRefused = false;
    gSearchRan = false;
}

CVehicleAI* vehicleAIOf(const CActor& actor)
{
    return dynamic_cast<CVehicleAI*>(actor.aiController);
}

CVehicleAI::CVehicleAI() : controls(CRef<CControls>::adopt(new CVehicleControls())) {}

CVehicleAI::~CVehicleAI() { setTarget(nullptr); }

float CVehicleAI::throttle() const
{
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

void CVehicleAI::steerStraight(CActor&)
{
    setControl(AI_STEERING_SLOT, steering() * 0.5f);
    steeringRamp.target = 0.0f;
}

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
    setControl(AI_THROTTLE_SLOT, HARD_STEER * actor.throttleLimit(-1.0f));
}

void CVehicleAI::setTarget(CEntity* entity)
{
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
        if (pedestrian != nullptr && pedestrian->getVehicle() != nullptr &&
            pedestrian->targetVehicle != nullptr)
        {
            attacker = pedestrian->targetVehicle;
        }
    }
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
    m_home = tacticId;
    switchTo(actor, tacticId);
}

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
// of the personality's level; the home tactic when none can be meant.
int32_t CVehicleAI::drawNext(CActor& actor, const TacticState& state)
{
    const int row = std::clamp(personality.level, 0, TACTIC_WEIGHT_ROWS - 1);
    int32_t total = 0;
    bool usable[TACTIC_NEXT_SIZE] = {};
    for (int k = 0; k < state.nextCount; ++k)
    {
        const int32_t id = state.nextIds[k];
        usable[k] = id >= 0 && id < TACTIC_COUNT && gTacticRegistry[id] != nullptr &&
                    gTacticRegistry[id]->prerequisitesHold(actor, target);
        total += usable[k] ? state.weights[row][k] : 0;
    }
    if (total <= 0)
    {
        return m_home;
    }
    m_seed = m_seed * 1664525u + 1013904223u;
    int32_t pick = static_cast<int32_t>((m_seed >> 8) % static_cast<uint32_t>(total));
    for (int k = 0; k < state.nextCount; ++k)
    {
        if (usable[k] && (pick -= state.weights[row][k]) < 0)
        {
            return state.nextIds[k];
        }
    }
    return m_home;
}

void CVehicleAI::step(CActor& actor)
{
    if (m_tactic < 0 || gTacticRegistry[m_tactic] == nullptr)
    {
        return;
    }
    const int32_t next = gTacticRegistry[m_tactic]->firstTransition(actor, target);
    if (next != -1)
    {
        switchTo(actor, next);
    }
    CTactic* tactic = gTacticRegistry[m_tactic];
    tactic->run(actor, target);
    const int32_t state = tactic->firstState(actor, target);
    if (state < 0)
    {
        return;
    }
    const int32_t chosen = drawNext(actor, tactic->descriptor().states[state]);
    if (m_tactic == m_home && chosen == m_home)
    {
        park(actor); // the home tactic itself is over: the actor holds still
    }
    else if (chosen == m_home)
    {
        // Back from a handler: the home tactic goes on where it was and plans again.
        tactic->exitHook(actor, target);
        m_tactic = m_home;
        pathFollower->searchStatus = 2;
    }
    else
    {
        switchTo(actor, chosen);
    }
}

void CVehicleAI::park(CActor& actor)
{
    gTacticRegistry[m_tactic]->exitHook(actor, target);
    m_tactic = -1;
    setControl(AI_THROTTLE_SLOT, 0.0f);
    setControl(AI_STEERING_SLOT, 0.0f);
}
