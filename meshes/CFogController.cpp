#include "meshes/CFogController.h"

#include <algorithm>

CFogController::CFogController() { std::fill(fogTable, fogTable + FOG_TABLE_SIZE, 255); }
