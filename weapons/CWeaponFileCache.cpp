/*
 * Returns a weapon file's values, running the reader only when the name is new, the bytes differ
 * or the last reading refused a value.
 */
#include "weapons/CWeaponFileCache.h"

#include "core/CheckedScan.h"

#include <string_view>

const WeaponFileValues& CWeaponFileCache::valuesOf(const CRecord& record)
{
    File& file = m_files[record.fileName()];
    const std::string_view bytes(reinterpret_cast<const char*>(record.data()), record.size());
    if (!file.read || file.bytes != bytes)
    {
        const CRecordInReading reading(record.fileName(), record.data(), record.size());
        // A count that grew during the reading means a refusal.
        const uint64_t refusals = valueRefusalCount();
        file.bytes = bytes;
        file.values = m_reader(record.cursor());
        file.read = valueRefusalCount() == refusals; // read again, and refused again, next time
    }
    return file.values;
}
