#pragma once

#include "core/CVector3.h"

class CEntity;

// An explosion of kind 0 to 4 at the point: area damage of radius damage x 0.0025, its sound and
// effect. The damage manager, the effect manager and the sound of a running game session do not
// exist in the editor, so here an explosion changes nothing in the world.
void spawnExplosion(int kind, const CVector3& point, float damage, CEntity* attacker, int flag);
