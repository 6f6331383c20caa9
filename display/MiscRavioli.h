#pragma once

#include "core/CNamedHeap.h"

#include <cstddef>

// "Misc Ravioli": the views' clip rectangles, occlusion buffers, sorters and bucket storage.
extern CNamedHeap gMiscRavioliHeap;

// Null for 0 bytes or when the heap refuses.
void* allocMiscRavioli(size_t bytes);
void freeMiscRavioli(void* block);
