#pragma once

class CObjectHeader;

// Whether an object is a pedestrian, asked by its kind only.
bool isPedestrianObject(const CObjectHeader& object);

// Whether the AI-mesh build cuts the object's footprint out of the mesh: a structure that is not
// also an actor or a tree, neither breaks away nor is marked "AI_Ignore".
bool isAIMeshObstacle(const CObjectHeader& object);
