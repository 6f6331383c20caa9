#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

// A key as the table keeps it: a string pointer, an integer, or (in keyless sets) the value.
struct HashKey
{
    HashKey(const char* text) : word(reinterpret_cast<uintptr_t>(text)) {}
    HashKey(int32_t value) : word(static_cast<uint32_t>(value)) {}
    HashKey(const void* value) : word(reinterpret_cast<uintptr_t>(value)) {}

    uintptr_t word;
};

using HashFunction = uint32_t (*)(uintptr_t key);

// A chained hash table with a fixed number of buckets. New entries go to the head of their
// chain, so a chain lists its entries newest first; the table never grows or rehashes. One cursor
// serves both kinds of iteration and is moved by insert and remove.
class CHashTable
{
  public:
    enum KeyKind : uint32_t
    {
        COPIED_STRING = 0,   // the table keeps its own copy of the string
        BORROWED_STRING = 1, // the caller's string must outlive the entry, unchanged
        INTEGER = 2,
        KEYLESS = 3, // the value is its own key
    };
    // Set in the key kind passed to CHashTableOf: the table keeps private copies of the values.
    static constexpr uint32_t OWNS_VALUES = 0x40000000;

    // A null hash selects the CRC-32 of the string for string keys, of the integer otherwise.
    CHashTable(uint32_t keyKind, uint32_t bucketCount, HashFunction hash = nullptr);
    CHashTable(const CHashTable&) = delete;
    CHashTable& operator=(const CHashTable&) = delete;
    ~CHashTable();

    // Frees every entry; an iteration starts again with first() or firstInBucket().
    void clear();
    // False, and nothing changes, when the key is present; else the cursor moves to the new entry.
    bool insert(void* value, HashKey key);
    void* find(HashKey key) const;
    // The removed entry's value, or null when absent; a removal restarts iteration at bucket 0.
    void* remove(HashKey key);

    // Walk of one bucket's chain; it never moves on to another bucket.
    void* firstInBucket(uint32_t bucket);
    void* nextInBucket();
    // Walk of the whole table, buckets in ascending order.
    void* first();
    void* next();

    uint32_t count() const { return m_count; }
    uint32_t bucketOf(HashKey key) const { return m_hash(key.word) % m_bucketCount; }

    // Private copies of values, on the "Hash Table" heap; null when memory runs out.
    static void* copyValue(const void* block, size_t bytes);
    static void freeValue(void* copy);

  private:
    struct Node
    {
        std::unique_ptr<Node> next;
        void* value;
        uintptr_t key;                 // unused by keyless sets
        std::unique_ptr<char[]> owned; // the key's copy for COPIED_STRING
    };

    bool matches(const Node& node, uintptr_t key) const;
    Node* findNode(uintptr_t key, uint32_t bucket, Node** previous) const;

    std::vector<std::unique_ptr<Node>> m_buckets;
    Node* m_cursor = nullptr;
    uint32_t m_keyKind;
    uint32_t m_bucketCount;
    int32_t m_currentBucket = -1;
    uint32_t m_count = 0;
    HashFunction m_hash;
};

// A table of pointers to T. With OWNS_VALUES in the key kind it stores a private copy of each
// value and gives the copy back when the entry goes.
template <typename T> class CHashTableOf : public CHashTable
{
    static_assert(std::is_trivially_copyable_v<T>, "owned values are copied byte by byte");

  public:
    CHashTableOf(uint32_t keyKind, uint32_t bucketCount, HashFunction hash = nullptr)
        : CHashTable(keyKind, bucketCount, hash), m_ownsValues((keyKind & OWNS_VALUES) != 0)
    {
    }
    ~CHashTableOf()
    {
        if (m_ownsValues)
        {
            for (void* value = CHashTable::first(); value != nullptr; value = CHashTable::next())
            {
                freeValue(value);
            }
        }
    }

    // False when the key is present (or a copy cannot be made); nothing is kept then.
    bool insert(const T* value, HashKey key)
    {
        if (!m_ownsValues)
        {
            return CHashTable::insert(const_cast<T*>(value), key);
        }
        void* copy = copyValue(value, sizeof(T));
        if (copy == nullptr || !CHashTable::insert(copy, key))
        {
            freeValue(copy);
            return false;
        }
        return true;
    }

    void remove(HashKey key)
    {
        void* value = CHashTable::remove(key);
        if (m_ownsValues)
        {
            freeValue(value);
        }
    }

    T* find(HashKey key) const { return static_cast<T*>(CHashTable::find(key)); }
    T* firstInBucket(uint32_t bucket) { return static_cast<T*>(CHashTable::firstInBucket(bucket)); }
    T* nextInBucket() { return static_cast<T*>(CHashTable::nextInBucket()); }
    T* first() { return static_cast<T*>(CHashTable::first()); }
    T* next() { return static_cast<T*>(CHashTable::next()); }

  private:
    bool m_ownsValues;
};
