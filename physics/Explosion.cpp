#include "physics/Explosion.h"

void spawnExplosion(int, const CVector3&, float, CEntity*, int) {}
