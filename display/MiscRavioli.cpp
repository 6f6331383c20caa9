/*
 * Routes the allocations and frees through one named heap they share.
 */
#include "display/MiscRavioli.h"

CNamedHeap gMiscRavioliHeap("Misc Ravioli", 0, 0);

void* allocMiscRavioli(size_t bytes) { return gMiscRavioliHeap.alloc(bytes); }

void freeMiscRavioli(void* block) { gMiscRavioliHeap.free(block); }
