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
