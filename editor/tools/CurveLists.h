#pragma once

#include "editor/tools/CEditCurve.h"

#include <memory>
#include <vector>

// The curves of the 2D editor, each owned by the one list it lives in.
using CurveList = std::vector<std::unique_ptr<CEditCurve>>;

CurveList& getPathList();  // named paths and map walls
CurveList& getRoadList();  // roads, straight or curved
CurveList& getGuideList(); // curves drawn only to grade the terrain along
