/*
 * Implements two animated structures that share one class: a gate that plays its animation once
 * when it dies, and a switch that plays the same sequence forwards or backwards on each toggle.
 * The saved position byte picks the pose after loading.
 */
#include "objects/CGate.h"

#include "core/ArchiveStream.h"
#include "meshes/CMeshFile.h"
#include "objects/ObjectBuilders.h"

namespace
{
CKindBuilder<CGate> gGateBuilder("Gate_Object");
CKindBuilder<CSwitch> gSwitchBuilder("Switch_Object");

constexpr int32_t GATE_PLAY_ONCE = 0;
constexpr int32_t GATE_HOLD_START = PLAY_STOPPED;
// Backwards play begins at the last frame, so stopping it there holds the end pose.
constexpr int32_t GATE_HOLD_END = PLAY_STOPPED | PLAY_BACKWARDS;
} // namespace

CGate::CGate(const char* objectName, const CRecordCursor* cursor) : CStructure(objectName, cursor)
{
    hitPoints = HIT_POINTS;
    maxHitPoints = HIT_POINTS; // its class block, a gate's or a switch's, stores nothing
    setAnimSequence(0, GATE_HOLD_START, false);
}

bool CGate::isKindOf(uint32_t tag) const { return tag == TAG || CStructure::isKindOf(tag); }

void CGate::update(float dt)
{
    // Contacts are discarded before the update, so a collision does not push the gate.
    if (contact.active != 0)
    {
        contact.clear();
    }
    CEntity::update(dt);
}

void CGate::applyPendingMotion(int) {}

bool CGate::save(FILE* stream)
{
    // The position byte comes before the structure's data, and load must read them in the same
    // order.
    writeBool(stream, on);
    CStructure::save(stream);
    return true;
}

bool CGate::load(FILE* stream)
{
    if (!readBool(stream, on) || !CStructure::load(stream))
    {
        return false;
    }
    setAnimSequence(0, on ? GATE_HOLD_END : GATE_HOLD_START, false);
    return true;
}

void CGate::die()
{
    if (isKilled())
    {
        return;
    }
    // A mesh without this frame plays nothing, but the gate still counts as killed.
    if (const MeshFrame* frame = geometry ? geometry->findFrame("frm-H_ANIM", 0, false) : nullptr)
    {
        applyFrameMeshes(frame, 0, true, true);
        setAnimSequence(0, GATE_PLAY_ONCE, false);
    }
    stateFlags |= KILLED;
}

CSwitch::CSwitch(const char* objectName, const CRecordCursor* cursor) : CGate(objectName, cursor) {}

// Skips CGate on purpose of the tag test: a switch does not answer to the gate's tag although it
// derives from it.
bool CSwitch::isKindOf(uint32_t tag) const { return tag == TAG || CStructure::isKindOf(tag); }

void CSwitch::toggle()
{
    on = !on;
    setAnimSequence(0, on ? GATE_PLAY_ONCE : PLAY_BACKWARDS, false);
}
