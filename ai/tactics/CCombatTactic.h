#pragma once

#include "ai/tactics/CTactic.h"

// A fighting tactic: each run chooses and drives one combat manoeuvre of its style (0 to 6).
class CCombatTactic : public CTactic
{
  public:
    CCombatTactic(TacticDescriptor& descriptor, int32_t tacticStyle);

    void run(CActor& actor, CEntity* target) override;

    int32_t style;
};
