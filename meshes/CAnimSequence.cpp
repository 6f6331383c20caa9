/*
 * Defines the named heap that sequences and their sets allocate from.
 */
#include "meshes/CAnimSequence.h"

CNamedHeap gAnimationsHeap("Animations", 0, 0);
