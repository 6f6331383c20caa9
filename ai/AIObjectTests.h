#pragma once

class CActor;
class CObjectHeader;

// Whether the straight way between the two objects' eye points (0.8 above their positions) is
// free: nothing but b itself is met first, a being ignored. Without a terrain nothing is in the
// way.
bool hasLineOfSight(const CObjectHeader& a, const CObjectHeader& b);

// Whether an object is a pedestrian, asked by its kind only.
bool isPedestrianObject(const CObjectHeader& object);

// Whether the AI-mesh build cuts the object's footprint out of the mesh: a structure that is not
// also an actor or a tree, neither breaks away nor is marked "AI_Ignore".
bool isAIMeshObstacle(const CObjectHeader& object);

// The heading of the object's forward row: atan2(x, z), 0 along +z, growing toward +x.
float headingOf(const CObjectHeader& object);

// Sets a car's driveDirection (1 forward, -1 reverse); other actors have none.
void setDriveDirection(CActor& actor, float direction);
