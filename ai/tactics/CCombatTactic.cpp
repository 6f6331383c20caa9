/*
 * Each run goes straight to selectManoeuvre with the stored style, bypassing the descriptor's
 * runHook.
 */
#include "ai/tactics/CCombatTactic.h"

#include "ai/tactics/CombatManoeuvres.h"

CCombatTactic::CCombatTactic(TacticDescriptor& descriptor, int32_t tacticStyle)
    : CTactic(descriptor), style(tacticStyle)
{
}

void CCombatTactic::run(CActor& actor, CEntity* target) { selectManoeuvre(actor, target, style); }
