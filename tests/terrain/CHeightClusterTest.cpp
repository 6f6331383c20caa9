#include "terrain/CByteStream.h"
#include "terrain/CTerrain.h"
#include "tests/terrain/TerrainTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

TEST(CHeightCluster, FlatGroundAndItsNormal)
{
    const auto cluster = flatCluster(64, 32, 1000);
    CVector3 normal;
    EXPECT_FLOAT_EQ(cluster->groundAt(70, 0, 40, &normal, nullptr, false), 10.0f);
    EXPECT_EQ(normal, (CVector3{0.0f, 0.9999999f, 0.0f}));
}

// Raising the middle point: the triangle of each point decides what it sees.
TEST(CHeightCluster, GroundFollowsTheCellTriangles)
{
    const auto cluster = flatCluster(0, 0, 1000);
    cluster->setHeightAt(16, 16, 12.0f, 0);
    EXPECT_EQ(cluster->heights[4], 1200);
    const struct
    {
        float x, z, ground;
        bool split;
    } cases[] = {
        {12, 12, 11.0f, false}, {4, 4, 10.0f, false}, {8, 8, 10.0f, false},
        {12, 4, 10.5f, true},   {4, 12, 10.5f, true}, {12, 12, 11.5f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z << " split " << c.split);
        cluster->setQuadrantBit(c.x, c.z, c.split);
        EXPECT_NEAR(cluster->groundAt(c.x, 100, c.z, nullptr, nullptr, false), c.ground, 1e-4);
    }
}

TEST(CHeightCluster, StoresHeightsInHundredths)
{
    const auto cluster = flatCluster(0, 0, 1000);
    const struct
    {
        float h;
        uint16_t stored;
    } cases[] = {{2.999f, 299}, {-1.0f, 65436}, {10.0f, 1000}};
    for (const auto& c : cases)
    {
        cluster->setHeightAt(0, 0, c.h, 0);
        EXPECT_EQ(cluster->heights[0], c.stored);
    }
    cluster->setHeightAt(15.9f, 0, 3.0f, 0);
    EXPECT_EQ(cluster->heights[0], 300);
    EXPECT_FLOAT_EQ(cluster->heightAt(15.9f, 0), 3.0f);
}

// Most heights read back lie just below their hundredths; written back they stay as they were.
TEST(CHeightCluster, AHeightWrittenBackAsReadIsKept)
{
    const auto cluster = flatCluster(0, 0, 1000);
    int changed = 0;
    for (int stored = 0; stored <= 0xFFFF; ++stored)
    {
        cluster->heights[4] = static_cast<uint16_t>(stored);
        cluster->setHeightAt(16, 16, cluster->heightAt(16, 16), 0);
        if (cluster->heights[4] != stored)
        {
            ADD_FAILURE() << stored << " became " << cluster->heights[4];
            if (++changed == 5)
            {
                break;
            }
        }
    }
    // New heights still round down to the hundredth.
    const struct
    {
        float h;
        uint16_t stored;
    } cases[] = {{29.8828125f, 2988}, {0.299f, 29}, {655.349f, 65534}};
    for (const auto& c : cases)
    {
        cluster->setHeightAt(16, 16, c.h, 0);
        EXPECT_EQ(cluster->heights[4], c.stored) << c.h;
    }
}

// A corner is shared by four clusters; a set at one copies into the other three.
TEST(CHeightCluster, CopiesSharedPointsIntoTheNeighbours)
{
    CTerrain terrain;
    terrain.createFlat();
    terrain.setHeightAt(64, 64, 20.0f);
    const struct
    {
        int column, row, point;
    } cases[] = {{2, 2, 0}, {1, 2, 2}, {2, 1, 6}, {1, 1, 8}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.column << ", " << c.row);
        const auto* cluster =
            static_cast<const CHeightCluster*>(terrain.getCluster(c.row * 128 + c.column));
        EXPECT_EQ(cluster->heights[c.point], 2000);
    }
    EXPECT_EQ(static_cast<const CHeightCluster*>(terrain.getCluster(3 * 128 + 2))->heights[0],
              1000);
}

TEST(CHeightCluster, RefinesOnlyLevelZero)
{
    CHeightCluster coarse(0, 0);
    const uint16_t heights[4] = {100, 200, 300, 400};
    std::copy(heights, heights + 4, coarse.heights);
    EXPECT_EQ(coarse.memoryUsed(), 440u);
    coarse.refine(1);
    EXPECT_EQ(coarse.gridSize, 3);
    EXPECT_EQ(std::vector<uint16_t>(coarse.heights, coarse.heights + 9),
              std::vector<uint16_t>(9, 100));
    EXPECT_EQ(coarse.memoryUsed(), 700u);
    coarse.heights[8] = 5;
    coarse.refine(1);
    EXPECT_EQ(coarse.heights[8], 5);
}

TEST(CHeightCluster, MarksSteepTriangles)
{
    const auto flat = flatCluster(0, 0, 1000);
    flat->classifySteepness();
    EXPECT_EQ(std::vector<uint8_t>(flat->quadrantFlags, flat->quadrantFlags + 4),
              std::vector<uint8_t>(4, 0));

    // Rising 16 units over the 16 of each cell in x: 45 degrees everywhere.
    const auto tilted = flatCluster(0, 0, 0);
    for (int i = 0; i < 9; ++i)
    {
        tilted->heights[i] = uint16_t(1600 * (i % 3));
    }
    tilted->classifySteepness();
    EXPECT_EQ(std::vector<uint8_t>(tilted->quadrantFlags, tilted->quadrantFlags + 4),
              std::vector<uint8_t>(4, QUADRANT_STEEP_FIRST | QUADRANT_STEEP_SECOND));
}

// The cluster's steep bits against the ground's own normal under the two sample points of each
// quadrant (on the diagonal its split bit names); answers how many were steep.
int expectSteepBitsOfTheGround(CHeightCluster& cluster)
{
    cluster.classifySteepness();
    int steepSeen = 0;
    for (int k = 0; k < 4; ++k)
    {
        const bool split = ((cluster.splitBits >> k) & 1) != 0;
        const float cx = float(cluster.originX + 16 * (k & 1));
        const float cz = float(cluster.originZ + 16 * (k >> 1));
        const float samples[2][2] = {{split ? cx + 12 : cx + 4, cz + 4},
                                     {split ? cx + 4 : cx + 12, cz + 12}};
        const uint8_t flagBits[2] = {QUADRANT_STEEP_FIRST, QUADRANT_STEEP_SECOND};
        const uint8_t flags = cluster.quadrantFlags[((k & 1) << 1) | (k >> 1)];
        for (int s = 0; s < 2; ++s)
        {
            CVector3 normal;
            cluster.groundAt(samples[s][0], 1.0e6f, samples[s][1], &normal, nullptr, false);
            const bool steep = normal.y <= 0.74f;
            SCOPED_TRACE(testing::Message()
                         << "level " << int(cluster.level) << " bits " << int(cluster.splitBits)
                         << " quadrant " << k << " sample " << s << " normal y " << normal.y);
            EXPECT_EQ((flags & flagBits[s]) != 0, steep);
            steepSeen += steep ? 1 : 0;
        }
    }
    return steepSeen;
}

// Random heights at both levels, every split pattern and a few origins.
TEST(CHeightCluster, SteepBitsMatchTheGroundNormalUnderTheSamplePoints)
{
    std::mt19937 random(21);
    const int spreads[] = {100, 1500, 2300, 4000, 65535};
    const int origins[][2] = {{0, 0}, {4064, 32}, {1024, 3008}};
    int steepSeen = 0;
    int checked = 0;
    for (int level = 0; level < 2; ++level)
    {
        for (int bits = 0; bits < 16; ++bits)
        {
            for (const auto& origin : origins)
            {
                for (int trial = 0; trial < 40; ++trial)
                {
                    auto cluster =
                        CRef<CHeightCluster>::adopt(new CHeightCluster(origin[0], origin[1]));
                    if (level == 1)
                    {
                        cluster->refine(1);
                    }
                    const int spread = spreads[trial % 5];
                    std::uniform_int_distribution<int> height(0, 65535 - spread);
                    std::uniform_int_distribution<int> offset(0, spread);
                    const int base = height(random);
                    for (int i = 0; i < cluster->gridSize * cluster->gridSize; ++i)
                    {
                        cluster->heights[i] = uint16_t(base + offset(random));
                    }
                    cluster->splitBits = uint8_t(bits);
                    steepSeen += expectSteepBitsOfTheGround(*cluster);
                    checked += 8;
                }
            }
        }
    }
    // Both answers were well represented.
    EXPECT_GT(steepSeen, checked / 5);
    EXPECT_LT(steepSeen, checked * 4 / 5);
}

// The eight-lane steep marks (where the processor has them) are those of the four-lane path, bit
// for bit, over random level-1 grids with every split: steep and level ground, shallow and steep
// slopes, and near-flat cells whose normals are barely longer than the cut-off.
TEST(CHeightCluster, SteepMarksAreTheSameOnEveryLaneWidth)
{
    if (!CHeightCluster::hasEightSteepLanes())
    {
        GTEST_SKIP() << "no eight-lane path on this processor";
    }
    std::mt19937 random(74);
    const int spreads[] = {0, 1, 3, 40, 400, 1500, 6000, 65535};
    int differentMarks = 0;
    for (int n = 0; n < 20000; ++n)
    {
        auto four = CRef<CHeightCluster>::adopt(new CHeightCluster(512, 1024));
        auto eight = CRef<CHeightCluster>::adopt(new CHeightCluster(512, 1024));
        four->refine(1);
        eight->refine(1);
        const int spread = spreads[n % 8];
        const int base = int(random() % 65536) - spread / 2;
        for (int i = 0; i < 9; ++i)
        {
            four->heights[i] = eight->heights[i] =
                uint16_t(std::clamp(base + int(random() % uint32_t(spread + 1)), 0, 65535));
        }
        four->splitBits = eight->splitBits = uint8_t(random() % 16);
        for (int q = 0; q < 4; ++q)
        {
            four->quadrantFlags[q] = eight->quadrantFlags[q] = uint8_t(random());
        }
        four->classifySteepness(CHeightCluster::SteepLanes::FOUR);
        eight->classifySteepness(CHeightCluster::SteepLanes::EIGHT);
        ASSERT_EQ(std::memcmp(four->quadrantFlags, eight->quadrantFlags, 4), 0)
            << "cluster " << n << " spread " << spread;
        differentMarks += four->quadrantFlags[0] != four->quadrantFlags[3] ? 1 : 0;
    }
    EXPECT_GT(differentMarks, 1000);
}

// Ground tilted by every step of height from well below the steep slope to well above it, in x,
// in z and in both, rising and falling: the answers near 0.74 are those of the ground's own
// normal.
TEST(CHeightCluster, SteepBitsAtTheSteepSlope)
{
    const struct
    {
        int perColumn, perRow; // height steps per unit of the rise, by grid column and row
        int level;
        int bits;
    } cases[] = {
        {1, 0, 1, 0}, {0, 1, 1, 15},  {1, 1, 1, 5},  {-1, 0, 1, 10},
        {2, 1, 0, 0}, {0, -2, 0, 15}, {1, -1, 0, 9}, {-1, 1, 1, 6},
    };
    for (const auto& c : cases)
    {
        int steepSeen = 0;
        for (int rise = 600; rise <= 1700; ++rise)
        {
            SCOPED_TRACE(testing::Message() << c.perColumn << ", " << c.perRow << " rise " << rise);
            auto cluster = CRef<CHeightCluster>::adopt(new CHeightCluster(512, 1024));
            if (c.level == 1)
            {
                cluster->refine(1);
            }
            const int cells = cluster->gridSize - 1;
            for (int i = 0; i < cluster->gridSize * cluster->gridSize; ++i)
            {
                // A rise per 16 units: twice that per column at level 0.
                const int column = (i % cluster->gridSize) * 2 / cells;
                const int row = (i / cluster->gridSize) * 2 / cells;
                cluster->heights[i] =
                    uint16_t(20000 + rise * (c.perColumn * column + c.perRow * row));
            }
            cluster->splitBits = uint8_t(c.bits);
            std::fill(cluster->quadrantFlags, cluster->quadrantFlags + 4, uint8_t(0xFF));
            steepSeen += expectSteepBitsOfTheGround(*cluster);
            for (const uint8_t flags : cluster->quadrantFlags)
            {
                // The other flags stay as they were.
                EXPECT_EQ(flags | QUADRANT_STEEP_FIRST | QUADRANT_STEEP_SECOND, 0xFF);
            }
        }
        // The sweep crosses the slope: some steep, some not.
        EXPECT_GT(steepSeen, 0);
        EXPECT_LT(steepSeen, 8 * 1101);
    }
}

TEST(CHeightCluster, CopiesPastesAndResets)
{
    const auto zone = zoneWithTexture(3);
    const auto source = flatCluster(0, 0, 700);
    source->setQuadrantZone(20, 20, zone.get());
    source->splitBits = 0x5;
    source->setSelection(1);
    CHeightCluster copy(96, 96);
    copy.copyFrom(*source);
    EXPECT_EQ(copy.originX, 96); // the origin x stays
    EXPECT_EQ(copy.originZ, 0);
    EXPECT_EQ(copy.splitBits, 0x5);
    EXPECT_EQ(copy.quadrantZone[3], zone.get());
    EXPECT_EQ(zone->refCount(), 3);

    const auto target = flatCluster(32, 32, 1000);
    target->pasteFrom(*source);
    EXPECT_EQ(target->heights[0], 700);
    EXPECT_EQ(target->heights[4], 700);
    EXPECT_EQ(target->heights[8], 1000); // the far corner comes from the next pasted cluster
    EXPECT_EQ(target->quadrantZone[3], zone.get());

    target->resetCluster();
    EXPECT_EQ(target->zoneCount, 0);
    EXPECT_EQ(target->heights[0], 1000);
    EXPECT_EQ(target->heights[4], 700); // only the corners are reset
    EXPECT_EQ(zone->refCount(), 3);
}

// The chunk of a 3 x 3 cluster, and what each version of the file carries of it.
TEST(CHeightCluster, WritesAndReadsItsChunk)
{
    const auto cluster = flatCluster(64, 32, 1234);
    cluster->splitBits = 0x9;
    cluster->firstWallEntry = 77;
    cluster->quadrantRotation[2] = 3;
    cluster->flags |= 0x2 | (0x8 << 4);
    CByteWriter file;
    EXPECT_TRUE(cluster->writeChunk(file));
    ASSERT_EQ(file.size(), 8u + 158u);
    EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.begin() + 4), "CLHM");
    EXPECT_EQ(file.bytes[4], 403 & 0xFF);
    EXPECT_EQ(file.bytes[5], 403 >> 8);
    EXPECT_EQ(file.bytes[8 + 156], 0xF9); // bit 3 of the split bits copied upward
    EXPECT_EQ(file.bytes[8 + 157], 0xFF);

    for (const int version : {3, 2, 0})
    {
        SCOPED_TRACE(version);
        std::vector<uint8_t> bytes(file.bytes.begin() + 8, file.bytes.end());
        if (version < 3)
        {
            bytes.erase(bytes.begin() + 84, bytes.begin() + 88); // no firstWallEntry
        }
        if (version < 1)
        {
            bytes.resize(bytes.size() - 2); // no split bits
        }
        CByteReader in("test.mrm", bytes.data(), bytes.size());
        CHeightCluster read(0, 0);
        ASSERT_TRUE(read.readChunk(in, version)) << in.error();
        EXPECT_EQ(in.remaining(), 0u);
        CByteReader skipped("test.mrm", bytes.data(), bytes.size());
        ASSERT_TRUE(CHeightCluster::skipChunk(skipped, version)) << skipped.error();
        EXPECT_EQ(skipped.remaining(), 0u);
        EXPECT_EQ(read.originX, 64);
        EXPECT_EQ(read.gridSize, 3);
        EXPECT_EQ(read.heights[8], 1234);
        EXPECT_EQ(read.splitBits, version >= 1 ? 0x9 : 0);
        EXPECT_EQ(read.firstWallEntry, version >= 3 ? 77 : 0);
        EXPECT_EQ(read.quadrantRotation[2], 3);
        EXPECT_EQ(read.flags & (CLUSTER_FLIP_A | CLUSTER_FLIP_B), 0x2u | (0x8u << 4));
        EXPECT_FLOAT_EQ(read.boundCentre.y, 12.34f);
    }
}

// A read sums its grid up: the mean height, the radius about the cluster's middle at that height,
// and whether the lowest point is under the water, for both grid sizes.
TEST(CHeightCluster, SummarisesItsGridOnRead)
{
    const float waterLevel = gWaterLevel;
    const float atLowest = 1234 * 0.01f;
    const struct
    {
        std::vector<uint16_t> heights; // 4 or 9
        float water;
        float mean, radius;
        bool underWater;
    } cases[] = {
        {{1000, 1000, 1000, 1000}, 0.5f, 10.0f, std::sqrt(512.0f), false},
        {{0, 0, 0, 0, 900, 0, 0, 0, 0}, 0.5f, 1.0f, std::sqrt(513.0f), true},
        {{0, 0, 0, 0, 0, 0, 0, 0, 1800}, -1.0f, 2.0f, std::sqrt(512.0f + 256.0f), false},
        {{1234, 2000, 3000, 4000}, atLowest, 25.585f, 26.8289f, false},
        {{2000, 3000, 1234, 4000}, std::nextafter(atLowest, 100.0f), 25.585f, 26.8289f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.heights));
        const auto cluster = flatCluster(0, 0, 0);
        if (c.heights.size() == 4)
        {
            cluster->level = 0;
            cluster->gridSize = 2;
        }
        std::copy(c.heights.begin(), c.heights.end(), cluster->heights);
        CByteWriter file;
        cluster->writeChunk(file);
        gWaterLevel = c.water;
        CByteReader in("test.mrm", file.bytes.data() + 8, file.bytes.size() - 8);
        CHeightCluster read(0, 0);
        ASSERT_TRUE(read.readChunk(in, 3)) << in.error();
        EXPECT_EQ(int(read.gridSize * read.gridSize), int(c.heights.size()));
        EXPECT_FLOAT_EQ(read.boundCentre.y, c.mean);
        EXPECT_NEAR(read.boundRadius, c.radius, 1e-4f);
        EXPECT_EQ((read.flags & CLUSTER_UNDER_WATER) != 0, c.underWater);
    }
    gWaterLevel = waterLevel;
}

// Clusters summarised many at a time come out bit for bit as those summarised one at a time:
// random grids of both sizes (so that some runs of four hold a 2 x 2 grid) in runs of every length
// up to eleven, the water level at one of their heights.
TEST(CHeightCluster, SummarisesManyAsItSummarisesOne)
{
    const float waterLevel = gWaterLevel;
    std::mt19937 random(5);
    std::uniform_int_distribution<int> height(0, 65535);
    const auto bitsOf = [](float value)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        return bits;
    };
    for (int trial = 0; trial < 400; ++trial)
    {
        const int count = trial % 12;
        std::vector<CRef<CHeightCluster>> many, one;
        std::vector<CHeightCluster*> batch;
        for (int k = 0; k < count; ++k)
        {
            for (auto* list : {&many, &one})
            {
                list->push_back(CRef<CHeightCluster>::adopt(new CHeightCluster(32 * k, 64)));
            }
            const bool coarse = trial % 3 == 0 && k == trial % 5;
            const bool extreme = trial % 7 == 0;
            for (auto* list : {&many, &one})
            {
                CHeightCluster& cluster = *list->back();
                if (!coarse)
                {
                    cluster.refine(1);
                }
                cluster.flags = k % 3 == 0 ? CLUSTER_UNDER_WATER : 0;
            }
            for (int i = 0; i < many.back()->gridSize * many.back()->gridSize; ++i)
            {
                const int h = extreme ? (i % 2) * 65535 : height(random);
                many.back()->heights[i] = one.back()->heights[i] = uint16_t(h);
            }
            batch.push_back(many.back().get());
        }
        gWaterLevel =
            count > 0 ? float(many[size_t(trial % count)]->heights[trial % 4]) * 0.01f : 0.0f;
        CHeightCluster::summariseHeights(batch.data(), count);
        for (int k = 0; k < count; ++k)
        {
            SCOPED_TRACE(testing::Message() << "trial " << trial << " cluster " << k);
            one[size_t(k)]->summariseHeights();
            const CHeightCluster& a = *many[size_t(k)];
            const CHeightCluster& b = *one[size_t(k)];
            EXPECT_EQ(bitsOf(a.boundCentre.y), bitsOf(b.boundCentre.y));
            EXPECT_EQ(bitsOf(a.boundRadius), bitsOf(b.boundRadius));
            EXPECT_EQ(a.flags, b.flags);
        }
    }
    gWaterLevel = waterLevel;
}

// A bare cluster reset after every field a load can meet has changed (the zones given back first)
// holds the very bytes of a new one: both are made in zeroed storage, whose padding no field
// write touches.
TEST(CHeightCluster, AResetBareClusterIsANewOne)
{
    struct alignas(CHeightCluster) Storage
    {
        unsigned char bytes[sizeof(CHeightCluster)];
    };
    Storage fresh{}, used{};
    auto* const made = ::new (static_cast<void*>(fresh.bytes)) CHeightCluster(0, 0);
    auto* const cluster = ::new (static_cast<void*>(used.bytes)) CHeightCluster(96, 320);
    const auto zone = zoneWithTexture(2);
    cluster->setQuadrantZone(100, 330, zone.get());
    cluster->refine(1);
    cluster->setHeightAt(112, 336, 7.5f, 0);
    cluster->setNormalIndex(1, 1, 44);
    cluster->setQuadrantBit(100, 330, true);
    cluster->cycleQuadrantFlip(120, 340);
    cluster->cycleQuadrantRotation(120, 340);
    cluster->orQuadrantFlags(100, 330, QUADRANT_ROAD);
    cluster->setSelection(3);
    cluster->flags |= CLUSTER_HEIGHT_TINT | CLUSTER_REFLECTIVE | CLUSTER_UNDER_WATER;
    cluster->firstWallEntry = 12;
    cluster->setNeighbours(made, made, made, made);
    cluster->setName("Hill");
    cluster->roadPieces.reserve(2);
    cluster->releaseZones();
    cluster->zoneCount = 1; // as a load leaves it when it sets the zones aside

    cluster->resetBare();
    EXPECT_EQ(std::memcmp(fresh.bytes, used.bytes, sizeof(CHeightCluster)), 0);
    made->~CHeightCluster();
    cluster->~CHeightCluster();
}

TEST(CHeightCluster, RefusesDamagedChunks)
{
    const auto cluster = flatCluster(0, 0, 100);
    CByteWriter file;
    cluster->writeChunk(file);
    const struct
    {
        size_t offset;
        uint8_t value;
        size_t size;
        const char* message;
    } cases[] = {
        {8 + 48, 4, 166, "test.mrm:40: cluster grid size 4 does not fit level 1"},
        {8 + 40, 2, 166, "test.mrm:40: cluster grid size 3 does not fit level 2"},
        {8 + 77, 9, 166, "test.mrm:76: quadrant rotation outside 0..3"},
        {8 + 79, 0xFF, 166, "test.mrm:76: quadrant rotation outside 0..3"},
        {8 + 40, 0, 166, "test.mrm:40: cluster grid size 3 does not fit level 0"},
        {0, 0, 100, "test.mrm:88: expected cluster bounds (8 bytes), found 4 bytes"},
        {0, 0, 150, "test.mrm:138: expected cluster normal indices (18 bytes), found 4 bytes"},
        {0, 0, 165, "test.mrm:156: expected cluster split bits (2 bytes), found 1 bytes"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        std::vector<uint8_t> bytes = file.bytes;
        bytes[c.offset] = c.offset != 0 ? c.value : bytes[0];
        bytes.resize(c.size);
        CByteReader in("test.mrm", bytes.data() + 8, bytes.size() - 8);
        CHeightCluster read(0, 0);
        EXPECT_FALSE(read.readChunk(in, 3));
        EXPECT_EQ(in.error(), c.message);
        CByteReader skipped("test.mrm", bytes.data() + 8, bytes.size() - 8);
        EXPECT_FALSE(CHeightCluster::skipChunk(skipped, 3));
        EXPECT_EQ(skipped.error(), c.message);
    }
}
