#include "core/CGameClock.h"
#include "vehicles/CCombatVehicle.h"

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
