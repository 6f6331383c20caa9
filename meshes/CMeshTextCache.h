#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

constexpr size_t MESH_TEXT_CACHE_BYTES = 8u << 20; // of texts and values kept at once

// The values of mesh files read in the text form, kept by record name beside the text they were
// read from, in the binary form's bytes: a file read again with the very same text is read from
// them, which gives the same frames without splitting lines and scanning numbers again. A text
// that differs in any byte finds nothing, so an edited file is read afresh.
class CMeshTextCache
{
  public:
    // The values kept for exactly this text of the record (any case of its name); null if none.
    const std::string* find(const std::string& recordName, const uint8_t* text, size_t size) const;
    // Keeps the values of a text that read whole, in place of the record's earlier ones; when the
    // cache would outgrow MESH_TEXT_CACHE_BYTES it starts again empty.
    void keep(const std::string& recordName, const uint8_t* text, size_t size, std::string fields);

  private:
    struct Entry
    {
        std::string text;
        std::string fields;
    };

    std::unordered_map<std::string, Entry> m_entries; // by lower-case record name
    size_t m_bytes = 0;
};
