#include "weapons/CWeaponFileCache.h"

#include <string_view>

const WeaponFileValues& CWeaponFileCache::valuesOf(const CRecord& record)
{
    File& file = m_files[record.fileName()];
    const std::string_view bytes(reinterpret_cast<const char*>(record.data()), record.size());
    if (!file.read || file.bytes != bytes)
    {
        file.bytes = bytes;
        file.values = m_reader(record.cursor());
        file.read = true;
    }
    return file.values;
}
