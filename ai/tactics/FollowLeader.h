#pragma once

#include "core/CVector3.h"

class CActor;
class CEntity;
struct AIFollowSpec;

// Keeping a place in formation with a leader (the tactic's target): each frame the actor steers
// at the point offset from the leader in the leader's frame and matches the leader's speed,
// faster while behind, slower once it has overtaken its place.
void enterFollowLeader(CActor& actor, CEntity* leader);
void runFollowLeader(CActor& actor, CEntity* leader);

// The formation point: the leader's position plus the offsets along its right and forward axes.
CVector3 formationPoint(const CEntity& leader, const AIFollowSpec& spec);
