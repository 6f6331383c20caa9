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
