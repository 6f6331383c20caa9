// Map-wall tail input: the tail reader of each version, then the index built from what it read.
#include "terrain/CMapWallSet.h"
#include "terrain/CTerrain.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CTerrain terrain;
    static const bool made = (terrain.createFlat(), true);
    (void)made;
    // Records are followed by zero bytes, as the record cache hands them out.
    std::vector<uint8_t> record(data, data + size);
    record.resize(size + 16, 0);
    for (const int version : {2, 3})
    {
        CRecordCursor cursor(record.data(), size);
        CMapWallSet walls;
        std::string error;
        if (walls.read(cursor, version, error))
        {
            walls.buildCellIndex(&terrain);
            int edge = 0;
            for (int i = 0; i < int(walls.cellEntries.size()); ++i)
            {
                walls.getCellEntry(i, &edge);
            }
        }
    }
    return 0;
}
