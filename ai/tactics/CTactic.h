#pragma once

#include <cstdint>
#include <cstdio>

class CActor;
class CEntity;

constexpr int TACTIC_COUNT = 38;
constexpr int TACTIC_LIST_SIZE = 10;  // prerequisites, transitions, states
constexpr int TACTIC_NEXT_SIZE = 16;  // next tactics of a state
constexpr int TACTIC_WEIGHT_ROWS = 5; // weight rows of a state

using TacticHook = void (*)(CActor& actor, CEntity* target);
using TacticTest = bool (*)(CActor& actor, CEntity* target);

struct TacticTransition
{
    TacticTest condition = nullptr;
    int32_t targetId = 0;
};

// A guarded exit: when the guard holds, the next tactic is drawn from nextIds by weight.
struct TacticState
{
    TacticTest guard = nullptr;
    char name[20] = {};
    int32_t nextCount = 0;
    int32_t nextIds[TACTIC_NEXT_SIZE] = {};
    int32_t weights[TACTIC_WEIGHT_ROWS][TACTIC_NEXT_SIZE] = {};
    int32_t weightTotals[TACTIC_WEIGHT_ROWS] = {}; // filled when the tactic object is made
};

// One tactic: its tests and hooks, evaluated first-wins in array order (some tests change the
// controller, so the order is part of the behaviour).
struct TacticDescriptor
{
    char name[80] = {};
    int32_t id = 0; // 0 to 37, the registry index
    int32_t tier = 0;
    TacticHook runHook = nullptr;
    TacticHook enterHook = nullptr;
    int32_t prerequisiteCount = 0;
    TacticTest prerequisites[TACTIC_LIST_SIZE] = {};
    int32_t transitionCount = 0;
    TacticTransition transitions[TACTIC_LIST_SIZE] = {};
    int32_t stateCount = 0;
    TacticState states[TACTIC_LIST_SIZE] = {};
    TacticHook exitHook = nullptr;
};

class CTacticBase
{
  public:
    virtual ~CTacticBase() = default;
    virtual void run(CActor& actor, CEntity* target);
    virtual int32_t firstState(CActor& actor, CEntity* target);
    virtual int32_t firstTransition(CActor& actor, CEntity* target);
    virtual void exitHook(CActor& actor, CEntity* target);
    virtual void enterHook(CActor& actor, CEntity* target);
    virtual int32_t query5(int32_t a, int32_t b, int32_t c, int32_t d);
    virtual bool prerequisitesHold(CActor& actor, CEntity* target);
    // The descriptor, whose first field is the tactic's name; "None" for the base.
    virtual const char* getDescriptor() const;
};

// A tactic driven by its descriptor; the one object of each id serves every actor.
class CTactic : public CTacticBase
{
  public:
    // Registers the object under the descriptor's id and sums its weights.
    explicit CTactic(TacticDescriptor& descriptor);

    void run(CActor& actor, CEntity* target) override;
    int32_t firstState(CActor& actor, CEntity* target) override;
    int32_t firstTransition(CActor& actor, CEntity* target) override;
    void exitHook(CActor& actor, CEntity* target) override;
    void enterHook(CActor& actor, CEntity* target) override;
    bool prerequisitesHold(CActor& actor, CEntity* target) override;
    const char* getDescriptor() const override;

    const TacticDescriptor& descriptor() const { return m_descriptor; }

  private:
    void sumWeights();

    TacticDescriptor& m_descriptor;
};

// The tactic objects by id; null for an id whose tactic is not built.
extern CTactic* gTacticRegistry[TACTIC_COUNT];

// The tactic state each controller owns. The tactics use timeUpAt; the rest belongs to the
// tactic driver and is only saved and loaded here.
struct TacticMemory
{
    int32_t driverData[50] = {};
    int32_t driverValue = 0;
    int32_t unsaved = 0;
    float timeUpAt = 0.0f; // game-clock seconds at which a timed tactic ends
    CEntity* driverEntity = nullptr;

    bool serialize(FILE* stream, bool writing, bool textMode);
};
