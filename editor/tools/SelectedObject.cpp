/*
 * Defines the 3D brushes' shared object pointer, null at startup.
 */
#include "editor/tools/SelectedObject.h"

CObjectHeader* gSelectedObject = nullptr;
