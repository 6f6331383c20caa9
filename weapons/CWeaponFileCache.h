#pragma once

#include "core/CRecord.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// One value a weapon file gives, in file order: the keyword's code and what was read after it.
struct WeaponFileValue
{
    int32_t code = 0;
    float number = 0.0f;
    int32_t integer = 0;
    std::string text;
};

using WeaponFileValues = std::vector<WeaponFileValue>;

// The values of weapon files by record name, each kept beside the bytes it was read from: every
// vehicle of every mission load builds its weapons and specials again, and a file whose bytes are
// unchanged gives its values without being parsed again. Changed bytes, and bytes
// whose reading refused a value, are parsed afresh.
class CWeaponFileCache
{
  public:
    using Reader = WeaponFileValues (*)(CRecordCursor cursor);

    explicit CWeaponFileCache(Reader reader) : m_reader(reader) {}
    CWeaponFileCache(const CWeaponFileCache&) = delete;
    CWeaponFileCache& operator=(const CWeaponFileCache&) = delete;

    // What the reader gives for the record's bytes.
    const WeaponFileValues& valuesOf(const CRecord& record);

  private:
    struct File
    {
        bool read = false;
        std::string bytes;
        WeaponFileValues values;
    };

    Reader m_reader;
    std::unordered_map<std::string, File> m_files;
};
