#pragma once

class CActor;
class CEntity;

// The route search and path following tactics: a search tactic plans toward the current route
// point on the AI mesh through the shared search gate, and hands over to a follow tactic that
// drives the planned portals.
void enterRouteSearch(CActor& actor, CEntity* target);
// As enterRouteSearch; a route not yet done resumes at the point ahead of the actor.
void enterRaceSearch(CActor& actor, CEntity* target);
// Plans to the target's position at a cruise speed of 25.
void enterTooFarSearch(CActor& actor, CEntity* target);
void enterPathFollow(CActor& actor, CEntity* target);
void enterPathToTarget(CActor& actor, CEntity* target);
void enterExactPath(CActor& actor, CEntity* target);
void runRouteSearch(CActor& actor, CEntity* target);
void runPathFollow(CActor& actor, CEntity* target);
void runExactPath(CActor& actor, CEntity* target);
// Driving the waypoints with a lane change near the target: racing, or evading with a tighter
// turn limit far from it.
void runRace(CActor& actor, CEntity* target);
void runEvade(CActor& actor, CEntity* target);

bool searchFinished(CActor& actor, CEntity* target);
bool routeSearchOver(CActor& actor, CEntity* target);
bool pathFollowOver(CActor& actor, CEntity* target);
bool exactPathOver(CActor& actor, CEntity* target);
bool never(CActor& actor, CEntity* target);
// Off the mesh a target counts as too far beyond 200 units (180 for a vehicle, or any distance
// for a vehicle more than 30 units above or below); on the mesh beyond 90.
bool targetTooFar(CActor& actor, CEntity* target);
bool targetNearEnough(CActor& actor, CEntity* target);

// The route point to resume at: from the point nearest the actor, the first one on the walk
// forward that lies ahead of the actor (the actor behind it, seen along the route).
void resumeRouteAhead(CActor& actor);

// Whether the gate lets this actor search: only the owner of a search in progress, else anyone
// while no search was refused this frame.
bool searchGateOpen(const CActor& actor);
