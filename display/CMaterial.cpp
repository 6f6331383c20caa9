/*
 * Defines the shared heap that CMaterial names for its allocations.
 */
#include "display/CMaterial.h"

CNamedHeap gMaterialsHeap("Materials", 0, 0);
