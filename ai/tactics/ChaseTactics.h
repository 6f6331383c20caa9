#pragma once

#include "core/CVector3.h"

class CActor;
class CEntity;

// Planning on the AI mesh around a target. The mesh chase plans toward the target (or, once it
// was reached, away from it) and hands over to the attack handler, which rushes the target in
// sight and else drives the path, or to the evade handler. The mesh follow keeps formation
// behind a leader and plans to the formation point, or to the leader, when no straight way
// leads there.
void enterMeshChase(CActor& actor, CEntity* target);
void enterMeshFollow(CActor& actor, CEntity* target);
void enterMeshHandler(CActor& actor, CEntity* target);
void runMeshChase(CActor& actor, CEntity* target);
void runMeshAttack(CActor& actor, CEntity* target);
void runMeshWaypoints(CActor& actor, CEntity* target);
void runMeshFollow(CActor& actor, CEntity* leader);

bool isOnAIMesh(CActor& actor, CEntity* target);
bool isOffAIMesh(CActor& actor, CEntity* target);
bool meshSearchReadyToAttack(CActor& actor, CEntity* target);
bool meshSearchReadyToEvade(CActor& actor, CEntity* target);
// Within 18 units of the target the attack is over and the actor turns to evading.
bool minMaxAttackOver(CActor& actor, CEntity* target);
// The escape is over when its path is done, or beyond 70 units, where attacking starts again.
bool minMaxEvadeOver(CActor& actor, CEntity* target);
bool meshSearchReadyForPoint(CActor& actor, CEntity* leader);
bool meshSearchReadyForLeader(CActor& actor, CEntity* leader);
bool meshPointFollowOver(CActor& actor, CEntity* leader);
bool meshLeaderFollowOver(CActor& actor, CEntity* leader);

// Whether the full segment test from the actor to the point meets nothing but the actor.
bool hasClearLine(CActor& actor, const CVector3& point);
// Starts the mesh search afresh; a search the actor was continuing is given up, with the pool
// records and the gate it held.
void restartMeshSearch(CActor& actor);
