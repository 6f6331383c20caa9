/*
 * Keeps the editor's three curve lists as function-local statics, each built on its first call.
 */
#include "editor/tools/CurveLists.h"

CurveList& getPathList()
{
    static CurveList paths;
    return paths;
}

CurveList& getRoadList()
{
    static CurveList roads;
    return roads;
}

CurveList& getGuideList()
{
    static CurveList guides;
    return guides;
}
