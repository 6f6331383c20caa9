#pragma once

class CActor;
class CEntity;

// The prerequisites and guards of the fighting tactics. A null target is neither a vehicle nor
// anything else.
bool isPedestrian(CActor& actor, CEntity* target);
bool isNotPedestrian(CActor& actor, CEntity* target);
bool targetIsVehicle(CActor& actor, CEntity* target);
bool always(CActor& actor, CEntity* target);
bool alwaysHolds(CActor& actor, CEntity* target);
// The "timeUp" states: the game time has passed the tactic memory's timeUpAt.
bool tacticTimeUp(CActor& actor, CEntity* target);

// Enter hooks of the timed tactics: each sets timeUpAt from the game time, chooses the target,
// clears tacticFlags and drives a car forward. The durations are in seconds.
void enterRam(CActor& actor, CEntity* target);         // 7
void enterBrave(CActor& actor, CEntity* target);       // 8 to 23
void enterTimedAttack(CActor& actor, CEntity* target); // 12 to 23
void enterMinMax(CActor& actor, CEntity* target);      // 16, attacking first
// 8 to 8 + 3 x level - 1; the target is kept with a chance of level in 4, else dropped.
void enterFlee(CActor& actor, CEntity* target);
void enterCircle(CActor& actor, CEntity* target); // 30 to 34, no target

// Turning right at speed 10, the goal always one radian past the present heading.
void runCircle(CActor& actor, CEntity* target);
// A pedestrian faces its target and shoots when aligned, sidestepping while it is not.
void runPedAttack(CActor& actor, CEntity* target);
// A pedestrian runs at its target only while it faces it within a fifth of pi.
void runPedRam(CActor& actor, CEntity* target);
// Holding still: a vehicle brakes with full reverse throttle, anything else asks for speed 0.
void runHold(CActor& actor, CEntity* target);
// A hiding vehicle switches its engine off, and on again when it stops hiding.
void enterHide(CActor& actor, CEntity* target);
void exitHide(CActor& actor, CEntity* target);
