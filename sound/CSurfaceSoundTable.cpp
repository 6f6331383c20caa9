/*
 * Looks a name up by linear, case-sensitive search, so the first of duplicates wins.
 */
#include "sound/CSurfaceSoundTable.h"

CSurfaceSoundTable gSurfaceSoundTable;

int32_t CSurfaceSoundTable::findType(const char* name) const
{
    for (size_t i = 0; i < types.size(); ++i)
    {
        if (types[i] == name)
        {
            return int32_t(i + 1);
        }
    }
    return 0;
}
