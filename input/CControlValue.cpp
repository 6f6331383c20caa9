/*
 * Holds the single definition of the heap declared in the header.
 */
#include "input/CControlValue.h"

CNamedHeap gControlsHeap("Controls", 0, 0);
