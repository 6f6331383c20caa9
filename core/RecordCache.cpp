/*
 * Keeps records in buckets picked by hashRecordKey, where find tells keys apart by foldedKeyHash
 * and then by their text. acquire and release move an entry's use count, and one that falls below
 * 1 joins a list ordered by time of release. insert evicts from the old end of that list until the
 * new charge fits or the list is empty, then stores the record either way.
 */
#include "core/RecordCache.h"

#include "core/AsciiCase.h"

#include <cstring>

namespace
{

// strcasecmp(a, b) == 0 in the C locale, each key ending at its end or its first zero byte.
bool equalAsCStrings(std::string_view a, std::string_view b)
{
    // Most keys are looked up as they were stored, folded to upper case.
    if (a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0)
    {
        return true;
    }
    for (size_t i = 0;; ++i)
    {
        const char x = i < a.size() ? a[i] : '\0';
        const char y = i < b.size() ? b[i] : '\0';
        if (asciiLowerCase(x) != asciiLowerCase(y))
        {
            return false;
        }
        if (x == '\0')
        {
            return true;
        }
    }
}

} // namespace

// A key shorter than 8 is padded with zeros: "AB" and "ab" both give 0x41, then 0x82 ^ 0x42 =
// 0xC0, then after six more shifts 0x3000, which is bucket 0 of 1024.
uint32_t hashRecordKey(std::string_view key)
{
    constexpr uint32_t FOLD_CASE = ~0x20u;
    uint32_t h = 0;
    for (size_t i = 0; i < 8; ++i)
    {
        const uint32_t c =
            i < key.size()
                ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(key[i])))
                : 0;
        h = (h << 1) ^ (c & FOLD_CASE);
    }
    return h;
}

// Must fold letters and stop at a zero byte just as equalAsCStrings does: find skips an entry
// whose hash differs, so equal keys with unequal hashes would be missed.
uint32_t foldedKeyHash(std::string_view key)
{
    uint32_t h = 2166136261u; // FNV-1a
    for (const char c : key)
    {
        if (c == '\0')
        {
            break;
        }
        const auto byte = static_cast<uint8_t>(c);
        h = (h ^ (byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte)) * 16777619u;
    }
    return h;
}

// A count of zero or less becomes one bucket, since bucketOf takes the hash modulo the count.
RecordCache::RecordCache(int32_t bucketCount, int32_t budget)
    : m_budget(budget), m_buckets(bucketCount > 0 ? static_cast<size_t>(bucketCount) : 1)
{
}

std::list<RecordCacheEntry>& RecordCache::bucketOf(std::string_view key)
{
    return m_buckets[hashRecordKey(key) % m_buckets.size()];
}

void RecordCache::unlinkReleased(RecordCacheEntry& entry)
{
    // Uses below 1 but off the list: a use was taken from an entry released more often than used.
    if (entry.olderReleased == nullptr && m_oldestReleased != &entry)
    {
        return;
    }
    (entry.olderReleased ? entry.olderReleased->newerReleased : m_oldestReleased) =
        entry.newerReleased;
    (entry.newerReleased ? entry.newerReleased->olderReleased : m_newestReleased) =
        entry.olderReleased;
    // Null links mark the entry as off the list, which the test above relies on.
    entry.olderReleased = nullptr;
    entry.newerReleased = nullptr;
}

void RecordCache::linkReleased(RecordCacheEntry& entry)
{
    entry.olderReleased = m_newestReleased;
    entry.newerReleased = nullptr;
    (m_newestReleased ? m_newestReleased->newerReleased : m_oldestReleased) = &entry;
    m_newestReleased = &entry;
}

RecordCacheEntry&
RecordCache::insert(std::string_view key, FileBytesBlock data, uint32_t size, int32_t extraCharge)
{
    const int32_t charge = static_cast<int32_t>(size) + extraCharge;
    // A sum equal to the budget counts as full: with a budget of 100 and 90 charged, a charge of
    // 10 already evicts.
    while (charge + m_bytesCharged >= m_budget && evict(""))
    {
    }
    std::list<RecordCacheEntry>& bucket = bucketOf(key);
    // A list node never moves, so the released links and the references handed out stay valid
    // while other entries come and go.
    bucket.emplace_front();
    RecordCacheEntry& entry = bucket.front();
    entry.key = key;
    entry.keyHash = foldedKeyHash(key);
    entry.charge = charge;
    entry.size = size;
    entry.data = std::move(data);
    m_entryCount += 1;
    m_bytesCharged += charge;
    return entry;
}

RecordCacheEntry* RecordCache::find(std::string_view key)
{
    const uint32_t keyHash = foldedKeyHash(key);
    for (RecordCacheEntry& entry : bucketOf(key))
    {
        if (entry.keyHash == keyHash && equalAsCStrings(entry.key, key))
        {
            return &entry;
        }
    }
    return nullptr;
}

const uint8_t* RecordCache::acquire(std::string_view key, uint32_t* size)
{
    RecordCacheEntry* const entry = find(key);
    if (entry == nullptr)
    {
        return nullptr;
    }
    if (entry->useCount < 1)
    {
        unlinkReleased(*entry);
    }
    entry->useCount += 1;
    if (size != nullptr)
    {
        *size = entry->size;
    }
    return entry->data.get();
}

bool RecordCache::release(std::string_view key)
{
    RecordCacheEntry* const entry = find(key);
    if (entry == nullptr)
    {
        return false;
    }
    release(*entry);
    return true;
}

void RecordCache::release(RecordCacheEntry& entry)
{
    // Already released: taking it off first keeps it from being linked twice and moves it to the
    // newest end.
    if (entry.useCount < 1)
    {
        unlinkReleased(entry);
    }
    entry.useCount -= 1;
    if (entry.useCount < 1)
    {
        linkReleased(entry);
    }
}

bool RecordCache::evict(std::string_view key)
{
    RecordCacheEntry* const entry = key.empty() ? m_oldestReleased : find(key);
    if (entry == nullptr)
    {
        return false;
    }
    evict(*entry);
    return true;
}

void RecordCache::evict(RecordCacheEntry& entry)
{
    // Must precede the removal, or the released list would point at a destroyed entry.
    if (entry.useCount < 1)
    {
        unlinkReleased(entry);
    }
    m_bytesCharged -= entry.charge;
    m_entryCount -= 1;
    std::list<RecordCacheEntry>& bucket = bucketOf(entry.key);
    // Matched by address, not by key; entry is dangling once this returns.
    bucket.remove_if([&entry](const RecordCacheEntry& e) { return &e == &entry; });
}
