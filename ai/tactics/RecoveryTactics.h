#pragma once

class CActor;
class CEntity;

// The stuck test and the reverse handler that the path tactics hand over to: an actor that
// gives throttle without moving backs out, steering hard, for a fixed time.
bool isStuck(CActor& actor, CEntity* target);
bool handlerTimeUp(CActor& actor, CEntity* target);
void enterFollowReverse(CActor& actor, CEntity* target);
void runReverseSlowly(CActor& actor, CEntity* target);
void exitFollowReverse(CActor& actor, CEntity* target);

// The forward probes: two parallel segments from the front corners, longer the faster the actor
// goes. collisionAhead ignores the target; obstacleAhead counts anything.
bool collisionAhead(CActor& actor, CEntity* target);
bool obstacleAhead(CActor& actor, CEntity* target);
bool collisionCleared(CActor& actor, CEntity* target);
bool isReversing(CActor& actor);
bool notReversing(CActor& actor, CEntity* target);

// Steering past what the probes found, toward the side with more room.
void enterAvoidCollision(CActor& actor, CEntity* target);
void runAvoidCollision(CActor& actor, CEntity* target);
void exitAvoidCollision(CActor& actor, CEntity* target);
// Straight on at full throttle for a moment.
void enterJustDoIt(CActor& actor, CEntity* target);
void runJustDoIt(CActor& actor, CEntity* target);
void exitJustDoIt(CActor& actor, CEntity* target);
// Full reverse throttle, the steering sign flipped at each entry.
void enterReverse(CActor& actor, CEntity* target);
void runReverse(CActor& actor, CEntity* target);
// Backing out of a stuck position, steering away from the surface the stuck test found.
void enterQuadrantReverse(CActor& actor, CEntity* target);
void exitQuadrantReverse(CActor& actor, CEntity* target);
