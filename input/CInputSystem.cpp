/*
 * Defines the global input system pointer that the header declares extern.
 */
#include "input/CInputSystem.h"

CInputSystem* gInputSystem = nullptr;
