#pragma once

class CActor;
class CEntity;

// The route search and path following tactics: a search tactic plans toward the current route
// point on the AI mesh through the shared search gate, and hands over to a follow tactic that
// drives the planned portals.
void enterRouteSearch(CActor& actor, CEntity* target);
void enterPathFollow(CActor& actor, CEntity* target);
void enterPathToTarget(CActor& actor, CEntity* target);
void enterExactPath(CActor& actor, CEntity* target);
void runRouteSearch(CActor& actor, CEntity* target);
void runPathFollow(CActor& actor, CEntity* target);
void runExactPath(CActor& actor, CEntity* target);

bool searchFinished(CActor& actor, CEntity* target);
bool routeSearchOver(CActor& actor, CEntity* target);
bool pathFollowOver(CActor& actor, CEntity* target);
bool exactPathOver(CActor& actor, CEntity* target);
bool never(CActor& actor, CEntity* target);

// Whether the gate lets this actor search: only the owner of a search in progress, else anyone
// while no search was refused this frame.
bool searchGateOpen(const CActor& actor);

// Closing in on a target that got too far away: the search plans to where the target stands
// and raises the cruise speed to 25. Distances are horizontal; on the AI mesh the target is too
// far beyond 90 units, off it beyond 180 (a vehicle, or one more than 30 units above or below)
// or 200 (anything else).
void enterTooFarSearch(CActor& actor, CEntity* target);
bool targetTooFar(CActor& actor, CEntity* target);
bool targetNearEnough(CActor& actor, CEntity* target);
