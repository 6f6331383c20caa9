#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes resource archives for tests, benchmarks and the sample data: the header, the records
// (each padded so that a reader taking its size rounded down to 4, plus 4, stays inside), then the
// directory blocks chained one after another.
struct VmzEntry
{
    std::string name; // at most 15 characters are significant
    std::string bytes;
    uint32_t flags = 0; // bit 0: the entry is ignored
};

inline void putU32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

inline void setU32(std::string& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

constexpr size_t VMZ_HEADER = 28;
constexpr size_t VMZ_BLOCK = 3604;
constexpr size_t VMZ_ENTRY = 36;

inline std::string buildVmz(const std::vector<VmzEntry>& entries)
{
    std::string out = "VMZ3";
    putU32(out, 1);
    putU32(out, 16);
    putU32(out, 100);
    putU32(out, static_cast<uint32_t>(entries.size()));
    putU32(out, 0);
    putU32(out, 0); // first block, set below
    std::vector<uint32_t> offsets;
    for (const VmzEntry& entry : entries)
    {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out += entry.bytes;
        out.append((entry.bytes.size() & ~size_t{3}) + 4 - entry.bytes.size(), '\0');
    }
    const size_t blocks = entries.empty() ? 1 : (entries.size() + 99) / 100;
    const size_t first = out.size();
    setU32(out, 24, static_cast<uint32_t>(first));
    out.append(blocks * VMZ_BLOCK, '\0');
    for (size_t b = 0; b < blocks; ++b)
    {
        const size_t block = first + b * VMZ_BLOCK;
        setU32(out, block, b + 1 < blocks ? static_cast<uint32_t>(block + VMZ_BLOCK) : 0);
    }
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const size_t at = first + (i / 100) * VMZ_BLOCK + 4 + (i % 100) * VMZ_ENTRY;
        out.replace(at, std::min<size_t>(entries[i].name.size(), 16),
                    entries[i].name.substr(0, 16));
        setU32(out, at + 16, offsets[i]);
        setU32(out, at + 24, static_cast<uint32_t>(entries[i].bytes.size()));
        setU32(out, at + 32, entries[i].flags);
    }
    return out;
}

// The offset of entry i's 36 bytes in an archive buildVmz made.
inline size_t vmzEntryOffset(const std::string& archive, size_t i)
{
    const size_t first = static_cast<uint8_t>(archive[24]) |
                         static_cast<uint8_t>(archive[25]) << 8 |
                         static_cast<uint8_t>(archive[26]) << 16 |
                         static_cast<size_t>(static_cast<uint8_t>(archive[27])) << 24;
    return first + (i / 100) * VMZ_BLOCK + 4 + (i % 100) * VMZ_ENTRY;
}
