#include "terrain/CColourQuantiser.h"

#include "terrain/CPaletteSearch.h"
#include "terrain/CTerrain.h"
#include "terrain/NormalPalette.h"
#include "tests/terrain/TerrainTestSupport.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

TEST(CColourQuantiser, ClampsItsCellBits)
{
    EXPECT_EQ(CColourQuantiser(4).bits, 5);
    EXPECT_EQ(CColourQuantiser(9).bits, 7);
    EXPECT_EQ(CColourQuantiser(9).histogram.size(), size_t(1) << 21);
}

TEST(CColourQuantiser, OneCellGivesOneEntry)
{
    CColourQuantiser quantiser(7);
    addNormalToHistogram({0, 3, 0}, quantiser);
    addNormalToHistogram({0, 1, 0}, quantiser);
    ASSERT_EQ(quantiser.build(255), 1);
    EXPECT_EQ(
        std::vector<uint8_t>(quantiser.paletteBytes.begin(), quantiser.paletteBytes.begin() + 3),
        (std::vector<uint8_t>{128, 126, 128}));
}

// Two cells: one split; the high box, pushed last onto an equal key, comes out first.
TEST(CColourQuantiser, TwoCellsGiveTwoEntriesHighFirst)
{
    CColourQuantiser quantiser(7);
    quantiser.add(10, 20, 30);
    quantiser.add(90, 20, 30);
    ASSERT_EQ(quantiser.build(255), 2);
    EXPECT_EQ(
        std::vector<uint8_t>(quantiser.paletteBytes.begin(), quantiser.paletteBytes.begin() + 6),
        (std::vector<uint8_t>{180, 40, 60, 20, 40, 60}));
}

TEST(CColourQuantiser, ManyCellsFillThePalette)
{
    CColourQuantiser quantiser(5);
    for (int x = 0; x < 32; ++x)
    {
        for (int z = 0; z < 16; ++z)
        {
            quantiser.add(x, x % 7, z, 1 + x);
        }
    }
    EXPECT_EQ(quantiser.build(255), 255);
}

TEST(CColourQuantiser, NearestEntryNeedsAPositiveDot)
{
    const CVector3 palette[3] = {{1, 0, 0}, {0, 1, 0}, {0, 1, 0}};
    EXPECT_EQ(nearestPaletteEntry({0, 0.9f, 0.1f}, 3, palette), 1); // the first of equals
    EXPECT_EQ(nearestPaletteEntry({0, -1, 0}, 3, palette), 0);
    EXPECT_EQ(nearestPaletteEntry({0, 1, 0}, 0, palette), 0);
}

// The four-at-a-time search answers what one entry at a time answers: the first of the largest
// positive products, over palettes with repeated entries, every count and a product that is not a
// number.
TEST(CColourQuantiser, NearestEntryAgreesWithTheOneAtATimeSearch)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pick(0, 6);
    const float values[7] = {-1.0f, -0.5f, 0.0f, 0.25f, 0.5f, 1.0f, NAN};
    CVector3 palette[PALETTE_ENTRIES];
    for (int trial = 0; trial < 4000; ++trial)
    {
        const int count = trial % (PALETTE_ENTRIES + 1);
        for (int i = 0; i < count; ++i)
        {
            palette[i] = {values[pick(random)], values[pick(random)], values[pick(random) % 6]};
        }
        const CVector3 normal{values[pick(random) % 6], values[pick(random) % 6],
                              values[pick(random)]};
        float best = 0.0f;
        int expected = 0;
        for (int i = 0; i < count; ++i)
        {
            const float d = normal.dot(palette[i]);
            if (d > best)
            {
                best = d;
                expected = i;
            }
        }
        ASSERT_EQ(nearestPaletteEntry(normal, count, palette), expected) << "trial " << trial;
    }
}

TEST(CColourQuantiser, FlatTerrainHasOneNormal)
{
    CTerrain terrain;
    terrain.reset();
    EXPECT_EQ(terrain.paletteCount, 1);
    EXPECT_EQ(terrain.palette[0].x, 0.0f);
    EXPECT_FLOAT_EQ(terrain.palette[0].y, 0.9999999f);
    EXPECT_EQ(terrain.palette[0].z, 0.0f);
    const auto* cluster = static_cast<const CHeightCluster*>(terrain.getCluster(300));
    EXPECT_EQ(std::vector<uint16_t>(cluster->normalIndices, cluster->normalIndices + 9),
              std::vector<uint16_t>(9, 0));
}

// A bump gives normals in several directions; each vertex then takes the nearest entry.
TEST(CColourQuantiser, VerticesTakeTheirNearestEntry)
{
    CTerrain terrain;
    terrain.createFlat();
    terrain.setHeightAt(16 * 32 + 16, 16 * 32 + 16, 30.0f);
    terrain.buildNormalPalette();
    EXPECT_GT(terrain.paletteCount, 1);
    const auto* bump = static_cast<const CHeightCluster*>(terrain.getCluster(16 * 128 + 16));
    const uint16_t west = bump->normalIndices[3];
    const uint16_t east = bump->normalIndices[5];
    EXPECT_LT(terrain.palette[west].x, 0.0f); // the slope falls toward -x
    EXPECT_GT(terrain.palette[east].x, 0.0f);
    EXPECT_NEAR(terrain.palette[bump->normalIndices[4]].x, 0.0f, 0.05f); // the top is level
}

// The search from the previous answer gives the full search's answer: over palettes of close
// unit vectors with repeated and zero entries, for normals that wander (each near the last),
// jump, point down, have other lengths or are not numbers.
TEST(CColourQuantiser, PaletteSearchAgreesWithTheFullSearch)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> spread(-1.0f, 1.0f);
    const auto upward = [&](float tilt)
    {
        CVector3 v{tilt * spread(random), 1.0f, tilt * spread(random)};
        v.scale(0.9999999f / v.length());
        return v;
    };
    CVector3 palette[PALETTE_ENTRIES];
    for (int trial = 0; trial < 40; ++trial)
    {
        const int count = trial == 0 ? 1 : PALETTE_ENTRIES - trial;
        const float tilt = trial % 2 == 0 ? 0.05f : 2.0f;
        for (int i = 0; i < count; ++i)
        {
            palette[i] = i % 17 == 5 ? palette[i - 3] : upward(tilt);
        }
        palette[count / 2] = {0.0f, 0.0f, 0.0f};
        CPaletteSearch search(count, palette);
        CVector3 normal = upward(tilt);
        for (int query = 0; query < 3000; ++query)
        {
            if (query % 50 == 0)
            {
                normal = upward(tilt);
            }
            normal = {normal.x + 0.002f * spread(random), normal.y,
                      normal.z + 0.002f * spread(random)};
            normal.scale(0.9999999f / normal.length());
            CVector3 asked = normal;
            if (query % 97 == 0)
            {
                asked = {normal.x, -normal.y, normal.z};
            }
            else if (query % 101 == 0)
            {
                asked.scale(3.0f);
            }
            else if (query % 103 == 0)
            {
                asked.y = NAN;
            }
            else if (query % 7 == 0)
            {
                asked = palette[query % count]; // a tie between repeated entries
            }
            ASSERT_EQ(search.nearest(asked), nearestPaletteEntry(asked, count, palette))
                << "trial " << trial << " query " << query;
        }
    }
}

// A search started from where a normal's previous entry went gives the full search's answer
// whatever the previous entry: one that moved, one that is gone, one out of range, one for
// another normal.
TEST(CColourQuantiser, HintedPaletteSearchAgreesWithTheFullSearch)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> spread(-1.0f, 1.0f);
    const auto upward = [&]
    {
        CVector3 v{0.3f * spread(random), 1.0f, 0.3f * spread(random)};
        v.scale(0.9999999f / v.length());
        return v;
    };
    CVector3 previous[PALETTE_ENTRIES];
    for (CVector3& entry : previous)
    {
        entry = upward();
    }
    for (const int shift : {0, 1, 40})
    {
        // The same entries moved along by the shift, a few of them replaced, one repeated.
        CVector3 palette[PALETTE_ENTRIES];
        const int count = PALETTE_ENTRIES - shift / 4;
        for (int i = 0; i < count; ++i)
        {
            palette[i] = i % 29 == 3 ? upward() : previous[(i + shift) % PALETTE_ENTRIES];
        }
        palette[count - 1] = palette[count / 2];
        CPaletteSearch search(count, palette);
        search.hintFrom(PALETTE_ENTRIES, previous);
        for (int query = 0; query < 4000; ++query)
        {
            const CVector3 normal = upward();
            const int entry = nearestPaletteEntry(normal, PALETTE_ENTRIES, previous);
            const int hint = query % 5 == 0   ? int(random() % PALETTE_ENTRIES)
                             : query % 7 == 0 ? (query % 2 == 0 ? -1 : PALETTE_ENTRIES + 3)
                                              : entry;
            ASSERT_EQ(search.nearest(normal, hint), nearestPaletteEntry(normal, count, palette))
                << "shift " << shift << " query " << query;
        }
    }
}

namespace
{

CVector3 unitNormal(CVector3 v)
{
    v.scale(0.9999999f / v.length());
    return v;
}

// Upward unit entries, 5k + 2 and 5k + 3 mirroring each other across x = 0: a normal with no x
// part has equal products with the two.
std::vector<CVector3> mirroredPalette(std::mt19937& random)
{
    std::uniform_real_distribution<float> spread(-0.3f, 0.3f);
    std::vector<CVector3> palette(PALETTE_ENTRIES);
    for (size_t i = 0; i < palette.size(); ++i)
    {
        const CVector3 free = unitNormal({spread(random), 1.0f, spread(random)});
        const CVector3 paired = unitNormal({0.003f, 1.0f, spread(random)});
        const CVector3& before = palette[i > 0 ? i - 1 : 0];
        palette[i] = i % 5 == 3   ? CVector3{-before.x, before.y, before.z}
                     : i % 5 == 2 ? paired
                                  : free;
    }
    return palette;
}

} // namespace

// After a reordering of the palette's entries, a normal unchanged since asked for with its
// previous entry gets the full search's answer in the new order: kept where the previous answer
// was the only one, searched again where it was tied with a mirrored entry, or where the answer
// is entry 0 for a normal with no positive product or one that is not a number. Each order is
// taken from the one before, with that search's ties.
TEST(CColourQuantiser, AReorderedPaletteKeepsUntiedEntries)
{
    using Entries = std::vector<CVector3>;
    const struct
    {
        const char* name;
        void (*reorder)(Entries&, std::mt19937&);
    } orders[] = {
        {"reversed", [](Entries& p, std::mt19937&) { std::reverse(p.begin(), p.end()); }},
        {"rotated",
         [](Entries& p, std::mt19937&) { std::rotate(p.begin(), p.begin() + 7, p.end()); }},
        {"shuffled", [](Entries& p, std::mt19937& r) { std::shuffle(p.begin(), p.end(), r); }},
        {"reversed again", [](Entries& p, std::mt19937&) { std::reverse(p.begin(), p.end()); }},
    };
    for (const CVector3 odd : {CVector3{0.0f, -1.0f, 0.0f}, CVector3{NAN, 1.0f, 0.0f}})
    {
        SCOPED_TRACE(odd.y);
        std::mt19937 random(5);
        std::uniform_real_distribution<float> spread(-0.3f, 0.3f);
        Entries palette = mirroredPalette(random);
        std::vector<CVector3> normals;
        for (int k = 0; k < 3000; ++k)
        {
            const CVector3& pair = palette[size_t(5 * (random() % 50) + 2)];
            normals.push_back(k % 3 == 0   ? unitNormal({0.0f, pair.y, pair.z})
                              : k % 7 == 1 ? odd
                                           : unitNormal({spread(random), 1.0f, spread(random)}));
        }
        CPaletteSearch first(PALETTE_ENTRIES, palette.data());
        std::vector<int> answers;
        for (const CVector3& normal : normals)
        {
            answers.push_back(first.nearest(normal));
        }
        EXPECT_GT(first.tied().count(), 40u);
        TiedEntries tied = first.tied();
        for (const auto& order : orders)
        {
            SCOPED_TRACE(order.name);
            Entries next = palette;
            order.reorder(next, random);
            CPaletteSearch search(PALETTE_ENTRIES, next.data());
            search.hintFrom(PALETTE_ENTRIES, palette.data());
            ASSERT_TRUE(search.keepUntied(tied));
            search.setUnchanged(true);
            for (size_t k = 0; k < normals.size(); ++k)
            {
                answers[k] = search.nearest(answers[k], [&] { return normals[k]; });
                ASSERT_EQ(answers[k], nearestPaletteEntry(normals[k], PALETTE_ENTRIES, next.data()))
                    << "normal " << k;
            }
            tied = search.tied();
            palette = next;
        }
    }
}

// A palette that differs from the previous one in more than the order of distinct entries keeps
// nothing: a normal asked for as unchanged is searched.
TEST(CColourQuantiser, APaletteOfOtherEntriesKeepsNoPreviousEntry)
{
    std::mt19937 random(9);
    const std::vector<CVector3> previous = mirroredPalette(random);
    const struct
    {
        const char* name;
        int previousCount;
        int count;
        int changed;    // the entry given another value, or -1
        int repeated;   // the entry given entry 0's value, or -1
        bool fromTwins; // the previous palette has entry 1 equal to entry 0
    } cases[] = {
        {"an entry replaced", PALETTE_ENTRIES, PALETTE_ENTRIES, 100, -1, false},
        {"an entry repeated", PALETTE_ENTRIES, PALETTE_ENTRIES, -1, 100, false},
        {"one entry fewer", PALETTE_ENTRIES, PALETTE_ENTRIES - 1, -1, -1, false},
        {"one entry more", PALETTE_ENTRIES - 1, PALETTE_ENTRIES, -1, -1, false},
        {"a previous entry repeated", PALETTE_ENTRIES, PALETTE_ENTRIES, -1, -1, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<CVector3> before = previous;
        if (c.fromTwins)
        {
            before[1] = before[0];
        }
        std::vector<CVector3> next(before.rbegin(), before.rend());
        if (c.changed >= 0)
        {
            next[size_t(c.changed)] = unitNormal({0.5f, 1.0f, 0.5f});
        }
        if (c.repeated >= 0)
        {
            next[size_t(c.repeated)] = next[0];
        }
        CPaletteSearch search(c.count, next.data());
        search.hintFrom(c.previousCount, before.data());
        EXPECT_FALSE(search.keepUntied(TiedEntries{}));
        search.setUnchanged(true);
        for (int e = 0; e < c.previousCount; ++e)
        {
            // Each previous entry itself, whose answer was that entry alone.
            ASSERT_EQ(search.nearest(e, [&] { return before[size_t(e)]; }),
                      nearestPaletteEntry(before[size_t(e)], c.count, next.data()))
                << "entry " << e;
        }
    }
}
