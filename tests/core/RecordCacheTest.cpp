/*
 * Tests a cache that shares loaded records between users, counts their uses and keeps released
 * records until their room is needed. Small cases pin down one rule at a time: what an entry is
 * charged, which released record goes first, eviction by key and how keys are compared. The last
 * test runs random steps on the cache and on a plain model side by side and compares the two after
 * every step. An insert counts as the first use, so it needs a release of its own.
 */
#include "core/RecordCache.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <list>
#include <map>
#include <random>
#include <string>
#include <strings.h>

namespace
{

// The copy includes the closing zero, so that a record can be read back as a C string. The sizes
// the tests give to insert() leave that zero out or are made up for the charge alone.
FileBytesBlock bytes(const char* text)
{
    FileBytesBlock data = newFileBytes(std::strlen(text) + 1);
    std::memcpy(data.get(), text, std::strlen(text) + 1);
    return data;
}

} // namespace

TEST(RecordCache, SharesRecordsAndKeepsReleasedOnesForTheNextLoad)
{
    RecordCache cache(1024, 4194304);
    const uint8_t* const data = cache.insert("TANK.STF", bytes("tank"), 4, 16).data.get();
    uint32_t size = 0;
    EXPECT_EQ(cache.acquire("tank.stf", &size), data);
    EXPECT_EQ(size, 4u);
    // Two releases match the two uses, one from insert() and one from acquire(). With no uses left
    // the record stays cached, so the next acquire() returns the same pointer.
    EXPECT_TRUE(cache.release("TANK.STF"));
    EXPECT_TRUE(cache.release("TANK.STF"));
    EXPECT_EQ(cache.acquire("Tank.Stf", nullptr), data);
    // The charge is the size plus the last argument of insert(), 4 + 16, however many uses were
    // taken.
    EXPECT_EQ(cache.bytesCharged(), 20);
    EXPECT_FALSE(cache.release("GUN.WDF"));
    EXPECT_EQ(cache.acquire("GUN.WDF", &size), nullptr);
}

TEST(RecordCache, DropsOldestReleasedFirstAndNeverARecordInUse)
{
    RecordCache cache(16, 100);
    cache.insert("A.X", bytes("a"), 30, 0);
    cache.insert("B.X", bytes("b"), 30, 0);
    cache.insert("C.X", bytes("c"), 30, 0);
    cache.acquire("C.X", nullptr);
    // Released in the order B, A, C (C still holds a use).
    cache.release("B.X");
    cache.release("A.X");
    cache.release("C.X");

    cache.insert("D.X", bytes("d"), 20, 0); // 110 charged: B goes
    EXPECT_EQ(cache.find("B.X"), nullptr);
    EXPECT_NE(cache.find("A.X"), nullptr);
    EXPECT_EQ(cache.bytesCharged(), 80);

    // 80 + 30 would pass the budget of 100, and A is the only released record left. C was used
    // twice and released once.
    cache.insert("E.X", bytes("e"), 30, 0); // A goes; C and D are in use and stay
    EXPECT_EQ(cache.find("A.X"), nullptr);
    EXPECT_NE(cache.find("C.X"), nullptr);
    EXPECT_EQ(cache.bytesCharged(), 80);
    EXPECT_EQ(cache.entryCount(), 3);
}

TEST(RecordCache, CachesARecordLargerThanTheBudgetAfterDroppingEveryReleasedOne)
{
    RecordCache cache(16, 100);
    cache.insert("A.X", bytes("a"), 10, 0);
    cache.insert("B.X", bytes("b"), 10, 0);
    cache.release("A.X");
    cache.release("B.X");
    // Even with A and B gone, 516 is over the budget of 100. The insert goes through all the same.
    cache.insert("BIG.X", bytes("big"), 500, 16);
    EXPECT_EQ(cache.entryCount(), 1);
    EXPECT_EQ(cache.bytesCharged(), 516);
    EXPECT_NE(cache.acquire("BIG.X", nullptr), nullptr);
}

TEST(RecordCache, EvictsByKeyWhateverTheUses)
{
    RecordCache cache(16, 100);
    cache.insert("A.MSA", bytes("a"), 5, 0);
    cache.acquire("A.MSA", nullptr);
    EXPECT_TRUE(cache.evict("a.msa"));
    EXPECT_EQ(cache.find("A.MSA"), nullptr);
    EXPECT_EQ(cache.bytesCharged(), 0);
    EXPECT_FALSE(cache.evict("A.MSA"));
    EXPECT_FALSE(cache.evict(""));
}

TEST(RecordCache, FoldsCaseInTheHashAndTellsApartKeysSharingABucket)
{
    EXPECT_EQ(hashRecordKey("tank.stf"), hashRecordKey("TANK.STF"));
    // These keys differ only after the dot and still share this hash, so a lookup has to compare
    // the keys themselves to tell them apart.
    EXPECT_EQ(hashRecordKey("ABCDEFGH.ONE"), hashRecordKey("ABCDEFGH.TWO"));
    EXPECT_EQ(hashRecordKey(""), 0u);
    EXPECT_EQ(hashRecordKey("A"), 0x41u << 7);

    RecordCache cache(1024, 4194304);
    cache.insert("ABCDEFGH.ONE", bytes("one"), 3, 0);
    cache.insert("ABCDEFGH.TWO", bytes("two"), 3, 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(cache.acquire("abcdefgh.one", nullptr)), "one");
    EXPECT_STREQ(reinterpret_cast<const char*>(cache.acquire("abcdefgh.two", nullptr)), "two");
}

TEST(RecordCache, FindsEachOfManyKeysCrowdingFewBucketsInAnyCase)
{
    EXPECT_EQ(foldedKeyHash("tank.stf"), foldedKeyHash("TANK.STF"));
    EXPECT_NE(foldedKeyHash("ABCDEFGH.ONE"), foldedKeyHash("ABCDEFGH.TWO"));
    RecordCache cache(1024, 4194304);
    char key[16];
    for (int i = 0; i < 1000; ++i)
    {
        std::snprintf(key, sizeof key, "R%04d.TXT", i);
        cache.insert(key, bytes(key), 9, 0);
    }
    for (int i = 0; i < 1000; ++i)
    {
        std::snprintf(key, sizeof key, "r%04d.txt", i);
        const uint8_t* const data = cache.acquire(key, nullptr);
        ASSERT_NE(data, nullptr) << key;
        // The record holds the upper-case key it was stored under, so a match proves that the
        // lookup landed on its own entry among the thousand.
        EXPECT_EQ(strcasecmp(reinterpret_cast<const char*>(data), key), 0);
    }
}

TEST(RecordCache, ComparesKeysAsCStringsUpToAZeroByte)
{
    RecordCache cache(1024, 4194304);
    cache.insert("TANK.STF", bytes("tank"), 4, 0);
    using namespace std::string_view_literals;
    // The sv literals keep the zero byte and what follows it. The key ends at that zero: this one
    // equals TANK.STF, while the shorter one below ends as tank.st and finds nothing.
    EXPECT_NE(cache.find("tank.stf\0junk"sv), nullptr);
    EXPECT_EQ(foldedKeyHash("tank.stf\0junk"sv), foldedKeyHash("TANK.STF"));
    EXPECT_EQ(cache.find("tank.st\0f"sv), nullptr);
    EXPECT_EQ(cache.find("TANK.STFF"), nullptr);
    EXPECT_EQ(cache.find("TANK.ST"), nullptr);
}

namespace
{

// A plain model of the cache: the uses and charge of each key, and the released keys oldest first.
struct CacheModel
{
    struct Entry
    {
        int32_t uses = 1;
        int32_t charge = 0;
    };
    int32_t budget = 0;
    int32_t charged = 0;
    std::map<std::string, Entry> entries;
    std::list<std::string> released;

    void drop(const std::string key) // a copy: the key may be an element of released
    {
        released.remove(key);
        charged -= entries[key].charge;
        entries.erase(key);
    }
    void insert(const std::string& key, int32_t charge)
    {
        // A sum equal to the budget already makes room: with a budget of 300, a charge of 50 on
        // top of 250 drops the oldest released key. Once none is left, the insert goes through
        // whatever the sum.
        while (charge + charged >= budget && !released.empty())
        {
            drop(released.front());
        }
        entries[key] = {1, charge};
        charged += charge;
    }
    void use(const std::string& key, int32_t change)
    {
        // The key must be in the model already, since operator[] would add a fresh entry.
        Entry& entry = entries[key];
        // A key released once more than it was used leaves its place and goes back in as the
        // newest: releasing A, B and A again leaves B, A.
        if (entry.uses < 1)
        {
            released.remove(key);
        }
        entry.uses += change;
        // A use taken leaves the entry off the list even when its uses stay below 1.
        if (change < 0 && entry.uses < 1)
        {
            released.push_back(key);
        }
    }
};

} // namespace

// Random inserts, uses, releases (more than were taken, at times) and evictions over few keys and a
// small budget: the cache holds the keys, uses and charges the model does after every step,
// whatever the case of the key asked.
TEST(RecordCache, KeepsTheReleasedOrderOfAPlainModelThroughManySteps)
{
    // The fixed seed repeats the same steps on every run, so the step number printed by a failure
    // can be reached again.
    std::mt19937 random(5);
    RecordCache cache(7, 300);
    CacheModel model;
    model.budget = 300;
    for (int step = 0; step < 5000; ++step)
    {
        char key[16];
        std::snprintf(key, sizeof key, "K%02u.X", static_cast<unsigned>(random() % 20));
        std::string asked = key;
        if (random() % 2 == 0)
        {
            asked[0] = 'k';
            asked[4] = 'x';
        }
        const bool cached = model.entries.contains(key);
        switch (random() % 5)
        {
        case 0:
            if (!cached)
            {
                // Charges run from 4 to 93, so about six of the twenty keys fill the budget and
                // inserts often have to drop others.
                const auto size = static_cast<uint32_t>(random() % 90);
                cache.insert(key, bytes(key), size, 4);
                model.insert(key, static_cast<int32_t>(size) + 4);
            }
            break;
        case 1:
            EXPECT_EQ(cache.acquire(asked, nullptr) != nullptr, cached);
            if (cached)
            {
                model.use(key, 1);
            }
            break;
        // Releases are drawn twice as often as uses, which drives counts to zero and below.
        case 2:
        case 3:
            EXPECT_EQ(cache.release(asked), cached);
            if (cached)
            {
                model.use(key, -1);
            }
            break;
        default:
        {
            const bool oldest = random() % 2 == 0;
            const bool any = oldest ? !model.released.empty() : cached;
            EXPECT_EQ(cache.evict(oldest ? "" : asked), any);
            if (any)
            {
                model.drop(oldest ? model.released.front() : std::string(key));
            }
        }
        }
        ASSERT_EQ(cache.entryCount(), static_cast<int32_t>(model.entries.size())) << step;
        ASSERT_EQ(cache.bytesCharged(), model.charged) << step;
        // With equal entry counts, finding each name of the model shows that both hold the same
        // keys. find() must take no use, or this check would upset the counts it compares.
        for (const auto& [name, entry] : model.entries)
        {
            const RecordCacheEntry* const found = cache.find(name);
            ASSERT_NE(found, nullptr) << step << " " << name;
            ASSERT_EQ(found->useCount, entry.uses) << step << " " << name;
        }
    }
}
