#include "core/ArchiveStream.h"
#include "core/CGameClock.h"
#include "core/WorldGlobals.h"
#include "objects/CScoreBoard.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CChipGasShell.h"
#include "weapons/CHavikShell.h"
#include "weapons/CMagmaShell.h"

#include <cstdlib>

// True when the strike is this machine's to count.
bool CCombatVehicle::beginShellEffect(int shell, const CVector3& hitOffset)
{
    shells[shell] += 1;
    if (remoteWord != 0)
    {
        return false; // a replica only mirrors what sticks to it
    }
    shellTotals[shell] += 1;
    lastShellOffset = hitOffset;
    lastShellTime = gGameClock.elapsedTime();
    return true;
}

void CCombatVehicle::endShellEffect(int shell)
{
    if (shells[shell] >= 1)
    {
        shells[shell] -= 1;
    }
}

void CCombatVehicle::beginEffectA(const CVector3& hitOffset)
{
    if (beginShellEffect(0, hitOffset) && engine.isRunning())
    {
        engine.toggleEngine(false);
    }
}

void CCombatVehicle::endEffectA() { endShellEffect(0); }

void CCombatVehicle::beginEffectB(const CVector3& hitOffset) { beginShellEffect(1, hitOffset); }

void CCombatVehicle::endEffectB() { endShellEffect(1); }

void CCombatVehicle::beginEffectC(const CVector3& hitOffset) { beginShellEffect(2, hitOffset); }

void CCombatVehicle::endEffectC() { endShellEffect(2); }

namespace
{
constexpr int32_t SHELLS_END = 1;           // the marker after the stuck shells' records
constexpr float REPLAYED_FLIGHT = 10000.0f; // seconds: a replayed shell never runs out in flight

// A shell of a kind (0 Havik, 1 magma, 2 chip gas) as the vehicle re-creates one: no speed, no
// damage, in no list.
CShell* makeShell(int kind, CHierarchyNode* launcher, float flight)
{
    switch (kind)
    {
    case 0:
        return new CHavikShell(launcher, 0.0f, flight, 0.0f, true);
    case 1:
        return new CMagmaShell(launcher, 0.0f, flight, 0.0f, true);
    default:
        return new CChipGasShell(launcher, 0.0f, flight, 0.0f, true);
    }
}

// The kind of a saved shell's code, -1 for a code of no shell.
int kindOfSaveCode(int32_t code)
{
    switch (code)
    {
    case CHavikShell::SAVE_CODE:
        return 0;
    case CMagmaShell::SAVE_CODE:
        return 1;
    case CChipGasShell::SAVE_CODE:
        return 2;
    default:
        return -1;
    }
}
} // namespace

uint32_t CCombatVehicle::labelColour()
{
    if (stuckShellCount() == 0)
    {
        return CEntity::labelColour();
    }
    const uint32_t low = uint32_t(std::rand()) & 0xFFFFu;
    const uint32_t high = uint32_t(std::rand()) << 16;
    return 0xFF000000u | high | low;
}

int64_t CCombatVehicle::stuckShellCount() const
{
    return int64_t(shells[0]) + shells[1] + shells[2];
}

bool CCombatVehicle::saveStuckShells(FILE* stream)
{
    int64_t remaining = stuckShellCount();
    if (remaining <= 0)
    {
        return true;
    }
    CHierarchyNode* body = findNode("BDY", true);
    if (body == nullptr)
    {
        return false;
    }
    for (CHierarchyNode* child = body->firstChild; child != nullptr && remaining > 0;
         child = child->nextSibling)
    {
        if (child->isKindOf(CShell::TAG))
        {
            if (!child->save(stream))
            {
                return false;
            }
            --remaining;
        }
    }
    return remaining == 0 && writeInt(stream, SHELLS_END);
}

bool CCombatVehicle::loadStuckShells(FILE* stream)
{
    const int64_t counted = stuckShellCount();
    if (counted <= 0)
    {
        return true;
    }
    // Only a vehicle with a body frame could have written shells; more records than the counts
    // say belong to no save of ours.
    if (findNode("BDY", true) == nullptr)
    {
        return false;
    }
    int64_t made = 0;
    for (;;)
    {
        int32_t code = 0;
        if (!readInt(stream, code))
        {
            return false;
        }
        if (code == SHELLS_END)
        {
            return true;
        }
        const int kind = kindOfSaveCode(code);
        if (kind < 0)
        {
            continue; // a code of no shell of ours: passed over
        }
        CHierarchyNode* launcher =
            gViewedObject != nullptr && gViewedObject->isKindOf(CHierarchyNode::TAG)
                ? static_cast<CHierarchyNode*>(gViewedObject)
                : nullptr;
        CShell* shell = makeShell(kind, launcher, 0.0f);
        if (++made > counted || !shell->load(stream))
        {
            shell->release();
            return false;
        }
        // The body frame's child list keeps the shell's one reference.
        shell->stickTo(this, nullptr);
    }
}

void CCombatVehicle::replayShellStrike(int shell, const CVector3& at, float late)
{
    if (findNode("BDY", true) == nullptr)
    {
        return; // nothing for the shell to ride on
    }
    // The user's shot as far as this machine knows: it strikes where the record says and is
    // brought up to the time it has already spent on the vehicle.
    CShell* made = makeShell(shell, gUserEntity, REPLAYED_FLIGHT);
    CVector3 point = at;
    made->strike(this, &point); // the body frame takes the shell's reference
    // Only the new shell catches up: a shell's update walks on to its siblings, and the shells
    // already on the body frame have lived their own time.
    const CRef<CShell> keep(made);
    CHierarchyNode* body = made->bodyFrame;
    CHierarchyNode* older = made->nextSibling;
    made->nextSibling = nullptr;
    made->update(late);
    if (made->parent == body)
    {
        made->nextSibling = older;
    }
    else if (older != nullptr)
    {
        body->addChild(older); // it expired and left the frame: the older shells head it again
    }
}
