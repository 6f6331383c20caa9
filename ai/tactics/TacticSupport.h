#pragma once

#include "ai/AIObjectTests.h"
#include "core/CVector3.h"

#include <cstdint>

class CActor;
class CEntity;
class CPathFollower;
class CVehicleAI;
struct AIRoute;

// What the path-planning tactics share: node checks, the search gate's bookkeeping, the goal
// box, the waiting rule and the pedestrians' throttle rule.

// A node index of the loaded AI mesh: 0 or more and below its node count.
bool validNode(int32_t node);
// A car drives forward from now on; other actors have no drive direction.
void driveForward(CActor& actor);
// Forgets the sets of an unfinished search, so that the next search starts anew.
void resetSearchProgress(CPathFollower& follower);
// After a search toward goal, its last portal becomes a 0.2-unit square around the goal.
void appendGoalBox(CPathFollower& follower, const CVector3& goal);
// The follower's own route, with at least its first point to write.
AIRoute& ownRoute(CPathFollower& follower);
// With a target the lane changes sides every 2 to 5 seconds of game time; answers whether the
// target is within 90 units in x-z, where the lanes near it apply.
bool wobbleNearTarget(CPathFollower& follower, const CVector3& position, const CEntity* target);
// After every search step: the actor keeps the gate while its search continues.
void afterSearchStep(CActor& actor, const CPathFollower& follower);
// With a path ready, the path is not done; without one the actor creeps straight on at creep
// times its range-factor speed.
void waitingRule(CActor& actor, CVehicleAI& ai, float creep);
// A pedestrian's throttle for steering magnitude s: reverse in a sharp turn, half throttle in a
// mild one or at a low cruise speed, else easing up to full.
void pedestrianThrottle(CActor& actor, CVehicleAI& ai, float s);
// The horizontal heading from a to b: atan2 of dx, dz.
float headingTo(const CVector3& a, const CVector3& b);
