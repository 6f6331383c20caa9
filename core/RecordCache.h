#pragma once

#include "platform/FileBytes.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct RecordCacheEntry
{
    std::string key;      // name, '.', extension; compared without regard to case
    uint32_t keyHash = 0; // foldedKeyHash of the key: most keys sharing a bucket differ in it
    // Below 1: released, on the released list, unless a use was taken since (released more often
    // than used, it stays below 1 but off the list).
    int32_t useCount = 1;
    int32_t charge = 0; // bytes charged against the budget
    uint32_t size = 0;  // the record's size as its users see it
    FileBytesBlock data;
    // The released list's neighbours, null off the list: the list is threaded through the entries
    // so that a release allocates nothing.
    RecordCacheEntry* olderReleased = nullptr;
    RecordCacheEntry* newerReleased = nullptr;
};

// The bucket of a key: its first 8 characters folded to upper case by clearing bit 5, shifted in
// one bit at a time, modulo the bucket count.
uint32_t hashRecordKey(std::string_view key);
// A hash of the whole key (as far as a zero byte) with ASCII letters folded, so that keys equal
// without regard to case hash alike. Names sharing their first characters (R0000.TXT, R0001.TXT,
// ...) crowd few buckets; within one, most keys are told apart by this hash alone.
uint32_t foldedKeyHash(std::string_view key);

// Every record read by the resource file system. A record stays while anybody uses it; released
// records stay too, until their room is needed for a new record, oldest released first. Records in
// use are never dropped for room, so they may hold the cache above its budget.
class RecordCache
{
  public:
    RecordCache(int32_t bucketCount, int32_t budget);
    RecordCache(const RecordCache&) = delete;
    RecordCache& operator=(const RecordCache&) = delete;

    // Takes the record in use once; the caller inserts only after a miss.
    RecordCacheEntry&
    insert(std::string_view key, FileBytesBlock data, uint32_t size, int32_t extraCharge);
    // Counts one more use; null when the key is not cached.
    const uint8_t* acquire(std::string_view key, uint32_t* size);
    // Gives back one use; false when the key is not cached.
    bool release(std::string_view key);
    void release(RecordCacheEntry& entry);
    // Removes the entry of the key whatever its uses, or with an empty key the oldest released
    // entry; false when there is none.
    bool evict(std::string_view key);
    void evict(RecordCacheEntry& entry);
    // Keys compare as C strings do, as far as a zero byte, without regard to ASCII case.
    RecordCacheEntry* find(std::string_view key);

    int32_t entryCount() const { return m_entryCount; }
    int32_t bytesCharged() const { return m_bytesCharged; }

  private:
    std::list<RecordCacheEntry>& bucketOf(std::string_view key);
    void unlinkReleased(RecordCacheEntry& entry);
    void linkReleased(RecordCacheEntry& entry);

    int32_t m_budget;
    int32_t m_entryCount = 0;
    int32_t m_bytesCharged = 0;
    std::vector<std::list<RecordCacheEntry>> m_buckets;
    RecordCacheEntry* m_oldestReleased = nullptr;
    RecordCacheEntry* m_newestReleased = nullptr;
};
