/*
 * Maps string, integer or pointer keys to values through a fixed array of buckets, each the head
 * of a singly linked chain. The hash picks the bucket and findNode walks its chain for insert,
 * find and remove, so a key is compared only with entries of its own bucket. Each link owns the
 * node after it, so redirecting a link is what frees a node. The walks share one cursor and one
 * bucket index with insert and remove, so changing the table in the middle of a walk moves the
 * walk.
 */
#include "core/CHashTable.h"

#include "core/CNamedHeap.h"
#include "core/Crc32.h"

#include <cassert>
#include <cstring>

namespace
{

CNamedHeap gHashTableHeap("Hash Table", 0, 0);

uint32_t hashString(uintptr_t key) { return crc32String(reinterpret_cast<const char*>(key)); }

uint32_t hashInteger(uintptr_t key)
{
    // Only the low 32 bits are hashed. Keyless pointers that differ only above them share a
    // bucket, and matches still tells them apart by the full word.
    return crc32Int(static_cast<int32_t>(static_cast<uint32_t>(key)));
}

} // namespace

// The ownership bit is masked off so that the stored kind compares directly with the enumerators;
// copying values is left to CHashTableOf.
CHashTable::CHashTable(uint32_t keyKind, uint32_t bucketCount, HashFunction hash)
    : m_buckets(bucketCount), m_keyKind(keyKind & ~OWNS_VALUES), m_bucketCount(bucketCount),
      m_hash(hash)
{
    assert(bucketCount > 0 && m_keyKind <= KEYLESS);
    if (m_hash == nullptr)
    {
        m_hash = m_keyKind <= BORROWED_STRING ? hashString : hashInteger;
    }
}

CHashTable::~CHashTable() { clear(); }

void CHashTable::clear()
{
    if (m_count == 0)
    {
        return;
    }
    for (std::unique_ptr<Node>& head : m_buckets)
    {
        while (head != nullptr)
        {
            // Unlinks one node per step, so a long chain is not destroyed through nested node
            // destructors.
            head = std::move(head->next);
        }
    }
    m_cursor = nullptr; // would point at a freed node; the current bucket stays
    m_count = 0;
}

bool CHashTable::matches(const Node& node, uintptr_t key) const
{
    switch (m_keyKind)
    {
    case COPIED_STRING:
    case BORROWED_STRING:
        return std::strcmp(reinterpret_cast<const char*>(node.key),
                           reinterpret_cast<const char*>(key)) == 0;
    case INTEGER:
        return node.key == key;
    default:
        return reinterpret_cast<uintptr_t>(node.value) == key;
    }
}

CHashTable::Node* CHashTable::findNode(uintptr_t key, uint32_t bucket, Node** previous) const
{
    Node* before = nullptr;
    for (Node* node = m_buckets[bucket].get(); node != nullptr; node = node->next.get())
    {
        if (matches(*node, key))
        {
            // A null predecessor with a found node means the node heads its chain; remove relies
            // on this to choose the link to change.
            if (previous != nullptr)
            {
                *previous = before;
            }
            return node;
        }
        before = node;
    }
    if (previous != nullptr)
    {
        *previous = nullptr;
    }
    return nullptr;
}

bool CHashTable::insert(void* value, HashKey key)
{
    const uint32_t bucket = bucketOf(key);
    if (findNode(key.word, bucket, nullptr) != nullptr)
    {
        return false;
    }
    auto node = std::make_unique<Node>();
    node->value = value;
    if (m_keyKind == COPIED_STRING)
    {
        const char* text = reinterpret_cast<const char*>(key.word);
        const size_t size = std::strlen(text) + 1;
        node->owned = std::make_unique<char[]>(size);
        std::memcpy(node->owned.get(), text, size);
        node->key = reinterpret_cast<uintptr_t>(node->owned.get());
    }
    else if (m_keyKind != KEYLESS)
    {
        node->key = key.word;
    }
    node->next = std::move(m_buckets[bucket]);
    // Taken before the move below, which leaves the local pointer empty.
    m_cursor = node.get();
    m_buckets[bucket] = std::move(node);
    m_currentBucket = static_cast<int32_t>(bucket);
    ++m_count;
    return true;
}

void* CHashTable::find(HashKey key) const
{
    const Node* node = findNode(key.word, bucketOf(key), nullptr);
    return node != nullptr ? node->value : nullptr;
}

void* CHashTable::remove(HashKey key)
{
    const uint32_t bucket = bucketOf(key);
    Node* previous = nullptr;
    Node* node = findNode(key.word, bucket, &previous);
    if (node == nullptr)
    {
        return nullptr;
    }
    // Read first, because the node is destroyed when its owning link is reassigned.
    void* value = node->value;
    std::unique_ptr<Node>& owner = previous != nullptr ? previous->next : m_buckets[bucket];
    owner = std::move(node->next); // frees the node and its key copy
    m_cursor = nullptr;
    m_currentBucket = -1;
    --m_count;
    return value;
}

void* CHashTable::firstInBucket(uint32_t bucket)
{
    assert(bucket < m_bucketCount);
    m_currentBucket = static_cast<int32_t>(bucket);
    m_cursor = m_buckets[bucket].get();
    return m_cursor != nullptr ? m_cursor->value : nullptr;
}

void* CHashTable::nextInBucket()
{
    if (m_cursor != nullptr)
    {
        m_cursor = m_cursor->next.get();
    }
    return m_cursor != nullptr ? m_cursor->value : nullptr;
}

void* CHashTable::first()
{
    m_currentBucket = -1;
    m_cursor = nullptr;
    return next();
}

void* CHashTable::next()
{
    if (m_cursor != nullptr)
    {
        m_cursor = m_cursor->next.get();
    }
    // The cast keeps the comparison signed, so the start value -1 counts as below bucket 0. With 4
    // buckets the loop runs while the index is below 3, and so looks last into bucket 3.
    while (m_cursor == nullptr && m_currentBucket < static_cast<int32_t>(m_bucketCount) - 1)
    {
        ++m_currentBucket;
        m_cursor = m_buckets[m_currentBucket].get();
    }
    return m_cursor != nullptr ? m_cursor->value : nullptr;
}

void* CHashTable::copyValue(const void* block, size_t bytes)
{
    void* copy = gHashTableHeap.alloc(bytes);
    if (copy != nullptr)
    {
        std::memcpy(copy, block, bytes);
    }
    return copy;
}

void CHashTable::freeValue(void* copy) { gHashTableHeap.free(copy); }
