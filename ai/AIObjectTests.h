#pragma once

class CObjectHeader;

// Whether an object is a pedestrian, asked by its kind only.
bool isPedestrianObject(const CObjectHeader& object);
