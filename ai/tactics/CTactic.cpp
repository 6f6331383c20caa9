/*
 * Runs a tactic from its descriptor's table of function pointers, while the base class does
 * nothing or refuses. Construction files the object in gTacticRegistry and sums the state weights
 * into the descriptor itself, which is held by reference and so must outlive the object. The tests
 * stop at the first entry that decides, so array order matters. TacticMemory saves and loads
 * through one shared routine.
 */
#include "ai/tactics/CTactic.h"

#include "core/ArchiveStream.h"
#include "core/CEntity.h"

void CTacticBase::run(CActor&, CEntity*) {}
int32_t CTacticBase::firstState(CActor&, CEntity*) { return -1; }
int32_t CTacticBase::firstTransition(CActor&, CEntity*) { return -1; }
void CTacticBase::exitHook(CActor&, CEntity*) {}
void CTacticBase::enterHook(CActor&, CEntity*) {}
int32_t CTacticBase::query5(int32_t, int32_t, int32_t, int32_t) { return 0; }
bool CTacticBase::prerequisitesHold(CActor&, CEntity*) { return false; }
const char* CTacticBase::getDescriptor() const { return "None"; }

CTactic::CTactic(TacticDescriptor& descriptor) : m_descriptor(descriptor)
{
    if (descriptor.id >= 0 && descriptor.id < TACTIC_COUNT)
    {
        // A later tactic with the same id replaces the earlier one.
        gTacticRegistry[descriptor.id] = this;
    }
    sumWeights();
}

void CTactic::sumWeights()
{
    for (int s = 0; s < m_descriptor.stateCount; ++s)
    {
        TacticState& state = m_descriptor.states[s];
        for (int r = 0; r < TACTIC_WEIGHT_ROWS; ++r)
        {
            // The totals live in the descriptor, so without this reset a second object built on it
            // would double them.
            state.weightTotals[r] = 0;
            for (int k = 0; k < state.nextCount; ++k)
            {
                // Weights 3, 5 and 2 with nextCount 3 total 10.
                state.weightTotals[r] += state.weights[r][k];
            }
        }
    }
}

void CTactic::run(CActor& actor, CEntity* target)
{
    if (m_descriptor.runHook != nullptr)
    {
        m_descriptor.runHook(actor, target);
    }
}

int32_t CTactic::firstState(CActor& actor, CEntity* target)
{
    for (int32_t s = 0; s < m_descriptor.stateCount; ++s)
    {
        const TacticTest guard = m_descriptor.states[s].guard;
        if (guard != nullptr && guard(actor, target))
        {
            // This is an index into states, whereas firstTransition returns the entry's targetId.
            return s;
        }
    }
    return -1;
}

int32_t CTactic::firstTransition(CActor& actor, CEntity* target)
{
    for (int32_t t = 0; t < m_descriptor.transitionCount; ++t)
    {
        const TacticTransition& transition = m_descriptor.transitions[t];
        if (transition.condition(actor, target))
        {
            return transition.targetId;
        }
    }
    return -1;
}

void CTactic::exitHook(CActor& actor, CEntity* target)
{
    if (m_descriptor.exitHook != nullptr)
    {
        m_descriptor.exitHook(actor, target);
    }
}

void CTactic::enterHook(CActor& actor, CEntity* target)
{
    if (m_descriptor.enterHook != nullptr)
    {
        m_descriptor.enterHook(actor, target);
    }
}

bool CTactic::prerequisitesHold(CActor& actor, CEntity* target)
{
    // With no prerequisites the loop is skipped and the answer is true.
    for (int32_t p = 0; p < m_descriptor.prerequisiteCount; ++p)
    {
        if (!m_descriptor.prerequisites[p](actor, target))
        {
            return false;
        }
    }
    return true;
}

const char* CTactic::getDescriptor() const { return m_descriptor.name; }

bool TacticMemory::serialize(FILE* stream, bool writing, bool textMode)
{
    // The order of these calls is the stream layout in both directions; unsaved is left out, and
    // the first failure stops the rest.
    for (int32_t& value : driverData)
    {
        if (!serializeInt(stream, value, writing, textMode))
        {
            return false;
        }
    }
    return serializeInt(stream, driverValue, writing, textMode) &&
           serializeFloat(stream, timeUpAt, writing, textMode) &&
           serializeEntityRef(stream, driverEntity, writing, textMode);
}
