/*
 * Remembers the fields derived from a text record, so that the same text need not be worked
 * through twice. find demands identical bytes under the lower-cased name; keep replaces the
 * record's earlier entry and empties the cache when the sum would pass MESH_TEXT_CACHE_BYTES.
 */
#include "meshes/CMeshTextCache.h"

#include "core/AsciiCase.h"

#include <cstring>

const std::string*
CMeshTextCache::find(const std::string& recordName, const uint8_t* text, size_t size) const
{
    const auto found = m_entries.find(asciiLowerCase(recordName));
    if (found == m_entries.end() || found->second.text.size() != size ||
        std::memcmp(found->second.text.data(), text, size) != 0)
    {
        return nullptr;
    }
    return &found->second.fields;
}

void CMeshTextCache::keep(const std::string& recordName,
                          const uint8_t* text,
                          size_t size,
                          std::string fields)
{
    const std::string key = asciiLowerCase(recordName);
    if (const auto earlier = m_entries.find(key); earlier != m_entries.end())
    {
        m_bytes -= earlier->second.text.size() + earlier->second.fields.size();
        m_entries.erase(earlier);
    }
    // Taken before fields is moved into the entry; the total added below must equal what a later
    // replacement subtracts.
    const size_t bytes = size + fields.size();
    if (bytes > MESH_TEXT_CACHE_BYTES)
    {
        return;
    }
    if (m_bytes + bytes > MESH_TEXT_CACHE_BYTES)
    {
        m_entries.clear();
        m_bytes = 0;
    }
    m_entries[key] =
        Entry{std::string(reinterpret_cast<const char*>(text), size), std::move(fields)};
    m_bytes += bytes;
}
