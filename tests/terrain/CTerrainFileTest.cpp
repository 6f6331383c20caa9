#include "core/Crc32.h"
#include "core/ResourceFiles.h"
#include "meshes/CLight.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "terrain/CCluster.h"
#include "terrain/CHeightCluster.h"
#include "terrain/CMapWallSet.h"
#include "terrain/CTerrain.h"
#include "tests/support/CTempFolder.h"
#include "tests/terrain/TerrainTestSupport.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <sys/stat.h>

namespace
{

constexpr size_t CHUNK_BYTES = 8 + 158;
constexpr size_t ZONE_INDEX_BYTES = 16384 * 16;
constexpr size_t PALETTE_BYTES = 4 + 3060;

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

int32_t i32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, &bytes[offset], 4);
    return value;
}

void putI32(std::vector<uint8_t>& bytes, size_t offset, int32_t value)
{
    std::memcpy(&bytes[offset], &value, 4);
}

// What a load leaves in a grid cell's cluster, with its zones as their places in the terrain's
// list and its neighbours as their cells.
std::vector<double> clusterState(const CTerrain& terrain, int32_t index)
{
    const auto* c = static_cast<const CHeightCluster*>(terrain.getCluster(index));
    std::vector<double> state{double(c->isAlive()),
                              double(c->refCount()),
                              double(c->selection),
                              double(c->originZ),
                              double(c->originX),
                              double(c->level),
                              double(c->gridSize),
                              double(c->zoneCount),
                              c->boundCentre.x,
                              c->boundCentre.y,
                              c->boundCentre.z,
                              c->boundRadius,
                              double(c->flags),
                              double(c->firstWallEntry),
                              double(c->splitBits),
                              double(c->roadPieces.size()),
                              double(std::strcmp(c->name(), "Cluster"))};
    state.insert(state.end(), c->quadrantFlags, c->quadrantFlags + 4);
    state.insert(state.end(), c->quadrantRotation, c->quadrantRotation + 4);
    state.insert(state.end(), c->heights, c->heights + MAX_GRID_POINTS);
    state.insert(state.end(), c->normalIndices, c->normalIndices + MAX_GRID_POINTS);
    for (const CMaterial* zone : c->quadrantZone)
    {
        int32_t place = zone != nullptr ? -2 : -1;
        for (int32_t k = 0; k < terrain.zones->listCount; ++k)
        {
            place = terrain.zones->zoneAt(k) == zone ? k : place;
        }
        state.push_back(place);
    }
    for (const CCluster* neighbour :
         {c->neighbourMinusZ, c->neighbourPlusZ, c->neighbourMinusX, c->neighbourPlusX})
    {
        const auto found = std::find(terrain.clusters.begin(), terrain.clusters.end(), neighbour);
        state.push_back(neighbour == nullptr ? -1.0 : double(found - terrain.clusters.begin()));
    }
    for (const void* list :
         {static_cast<const void*>(c->objects), static_cast<const void*>(c->lightsTag1),
          static_cast<const void*>(c->lightsTag2), static_cast<const void*>(c->lightsTag3),
          static_cast<const void*>(c->projectors), static_cast<const void*>(c->effects),
          static_cast<const void*>(c->roadSpans), static_cast<const void*>(c->staticVolumes),
          static_cast<const void*>(c->movingVolumes)})
    {
        state.push_back(list != nullptr ? 1.0 : 0.0);
    }
    return state;
}

// A working directory with the resource file system over it and a headless platform that
// records the message boxes.
class TerrainFileTest : public testing::Test
{
  protected:
    TerrainFileTest() : m_scope(platform)
    {
        folder.cd();
        initFileSystem("cache.ini");
    }
    ~TerrainFileTest() override { shutdownFileSystem(); }

    std::vector<std::string> messages()
    {
        std::vector<std::string> texts;
        for (const auto& box : platform.userInterface().messageBoxes())
        {
            texts.push_back(box.text);
        }
        return texts;
    }

    // A terrain with two zones, some relief, split bits, a painted quadrant and a map wall.
    static void makeSample(CTerrain& terrain)
    {
        terrain.setName("SAMPLE.MRM");
        terrain.reset();
        for (const char* name : {"gdirt1.bmp", "tgrass2.bmp"})
        {
            auto* zone = new CMaterial();
            zone->textures[0] = 7;
            terrain.zones->addZone(zone, name);
        }
        terrain.setHeightAt(64, 64, 25.5f);
        terrain.setHeightAt(100, 200, 3.0f);
        terrain.setQuadrantBit(40, 40, true);
        terrain.getCluster(1)->setQuadrantZone(50, 20, terrain.zones->zoneAt(1));
        const CVector3 wall[4] = {{100, 0, 100}, {200, 0, 100}, {200, 0, 200}, {100, 0, 200}};
        terrain.mapWalls->addWall(wall, 4);
        terrain.mapWalls->buildCellIndex(&terrain);
    }

    // Rough random relief with coarse clusters and split quadrants: its normals fill the
    // palette.
    static void makeRough(CTerrain& rough)
    {
        rough.setName("ROUGH.MRM");
        rough.reset();
        std::mt19937 random(5);
        for (int z = 0; z < TERRAIN_SIZE; z += 16)
        {
            for (int x = 0; x < TERRAIN_SIZE; x += 16)
            {
                rough.setHeightAt(float(x), float(z), float(random() % 6000) * 0.01f);
            }
        }
        for (int i = 0; i < 400; ++i)
        {
            const float x = float(random() % TERRAIN_SIZE);
            const float z = float(random() % TERRAIN_SIZE);
            if (i % 2 == 0)
            {
                rough.coarsenClusterAt(x, z);
            }
            else
            {
                rough.setQuadrantBit(x, z, true);
            }
        }
    }

    CHeadlessPlatform platform;
    CTempFolder folder;

  private:
    CPlatformScope m_scope;
};

} // namespace

TEST_F(TerrainFileTest, WritesTheLayoutOfAnEmptyZoneList)
{
    CTerrain terrain;
    terrain.setName("EMPTY.MRM");
    terrain.reset();
    ASSERT_TRUE(terrain.saveFile());
    const std::vector<uint8_t> bytes = readBytes(folder / "EMPTY.MRM");
    ASSERT_GE(bytes.size(), 40u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "ZONV");
    EXPECT_EQ(i32At(bytes, 4), 3);
    EXPECT_EQ(i32At(bytes, 8), 16);
    EXPECT_EQ(i32At(bytes, 12), 0);
    EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 20), "ZONE");
    EXPECT_EQ(i32At(bytes, 20), 24);
    EXPECT_EQ((std::vector<int32_t>{i32At(bytes, 24), i32At(bytes, 28), i32At(bytes, 32),
                                    i32At(bytes, 36)}),
              (std::vector<int32_t>{0, 4096, 0, 4096}));
    const size_t chunks = 40;
    const size_t indices = chunks + 16384 * CHUNK_BYTES;
    for (size_t i = 0; i < 16384; ++i)
    {
        ASSERT_EQ(std::string(bytes.begin() + chunks + i * CHUNK_BYTES,
                              bytes.begin() + chunks + i * CHUNK_BYTES + 4),
                  "CLHM");
        ASSERT_EQ(i32At(bytes, chunks + i * CHUNK_BYTES + 4), 403);
        ASSERT_EQ(i32At(bytes, indices + i * 16), -1);
    }
    const size_t palette = indices + ZONE_INDEX_BYTES;
    EXPECT_EQ(i32At(bytes, palette), 1); // a flat terrain has one normal
    EXPECT_EQ(std::string(bytes.begin() + palette + PALETTE_BYTES, bytes.end()), "0\n0\n");
}

TEST_F(TerrainFileTest, ReadsBackWhatItWrote)
{
    CTerrain written;
    makeSample(written);
    ASSERT_TRUE(written.saveFile());
    const std::vector<uint8_t> first = readBytes(folder / "SAMPLE.MRM");

    CTerrain read;
    read.setName("SAMPLE.MRM");
    ASSERT_TRUE(read.loadFile()) << testing::PrintToString(messages());
    EXPECT_FLOAT_EQ(read.heightAt(64, 64), 25.5f);
    EXPECT_FLOAT_EQ(read.heightAt(100, 200), 3.0f);
    EXPECT_TRUE(read.getQuadrantBit(40, 40));
    EXPECT_EQ(read.zones->listCount, 2);
    EXPECT_EQ(read.getCluster(1)->getQuadrantZone(50, 20), read.zones->zoneAt(1));
    EXPECT_EQ(read.getCluster(1)->zoneCount, 1);
    EXPECT_EQ(read.getCluster(1)->originX, 32);
    EXPECT_EQ(read.paletteCount, written.paletteCount);
    ASSERT_EQ(read.mapWalls->wallCount(), 1);
    EXPECT_EQ(read.mapWalls->cellEntries, written.mapWalls->cellEntries);
    EXPECT_EQ(read.getCluster(3 * 128 + 3)->firstWallEntry,
              written.getCluster(3 * 128 + 3)->firstWallEntry);

    // A read takes the bounding sphere's height as the mean height, so the file is stable from
    // the first read on: what a read terrain writes reads back to the same bytes.
    ASSERT_TRUE(read.saveFile());
    const std::vector<uint8_t> second = readBytes(folder / "SAMPLE.MRM");
    EXPECT_EQ(second.size(), first.size());
    CTerrain again;
    again.setName("SAMPLE.MRM");
    ASSERT_TRUE(again.loadFile());
    ASSERT_TRUE(again.saveFile());
    EXPECT_TRUE(readBytes(folder / "SAMPLE.MRM") == second);
}

// Older versions: version 1 without wall entries and map walls, version 0 also without its tag,
// version field and split bits.
TEST_F(TerrainFileTest, ReadsOlderVersions)
{
    CTerrain written;
    makeSample(written);
    ASSERT_TRUE(written.saveFile());
    const std::vector<uint8_t> current = readBytes(folder / "SAMPLE.MRM");
    const size_t zoneEnd = 16 + 2 * 128;
    for (const int version : {1, 0})
    {
        SCOPED_TRACE(version);
        std::vector<uint8_t> old;
        if (version == 1)
        {
            old.assign(current.begin(), current.begin() + zoneEnd);
            putI32(old, 4, 1);
        }
        else
        {
            const char tag[4] = {'Z', 'O', 'N', 'S'};
            old.insert(old.end(), tag, tag + 4);
            old.insert(old.end(), current.begin() + 8, current.begin() + zoneEnd);
        }
        old.insert(old.end(), current.begin() + zoneEnd, current.begin() + zoneEnd + 24);
        for (size_t i = 0; i < 16384; ++i)
        {
            const auto chunk = current.begin() + std::ptrdiff_t(zoneEnd + 24 + i * CHUNK_BYTES);
            old.insert(old.end(), chunk, chunk + 8 + 84); // up to firstWallEntry
            old.insert(old.end(), chunk + 8 + 88, chunk + CHUNK_BYTES - (version == 0 ? 2 : 0));
        }
        const auto rest = current.begin() + std::ptrdiff_t(zoneEnd + 24 + 16384 * CHUNK_BYTES);
        old.insert(old.end(), rest, rest + ZONE_INDEX_BYTES + PALETTE_BYTES);
        writeBytes(folder / "OLD.MRM", old);

        CTerrain read;
        read.setName("OLD.MRM");
        ASSERT_TRUE(read.loadFile()) << testing::PrintToString(messages());
        EXPECT_FLOAT_EQ(read.heightAt(64, 64), 25.5f);
        EXPECT_EQ(read.getQuadrantBit(40, 40), version == 1);
        EXPECT_EQ(read.mapWalls->wallCount(), 0);
        EXPECT_EQ(read.getCluster(1)->getQuadrantZone(50, 20), read.zones->zoneAt(1));
    }
}

TEST_F(TerrainFileTest, FallsBackToTheTildeName)
{
    CTerrain written;
    written.setName("BACKUP.MRM~");
    written.reset();
    ASSERT_TRUE(written.saveFile());
    CTerrain read;
    read.setName("BACKUP.MRM");
    EXPECT_TRUE(read.loadFile());

    read.setName("NONE.MRM");
    EXPECT_FALSE(read.loadFile());
    EXPECT_EQ(messages(), (std::vector<std::string>{"I can't find the terrain file NONE.MRM"}));
}

// A pipe named as the terrain, in the working folder (read as a data record) or in a mission's
// folder, is refused at once, saying why, rather than waited on for a writer.
TEST_F(TerrainFileTest, RefusesAPipeNamedAsTheTerrain)
{
    ASSERT_EQ(mkfifo("PIPE.MRM", 0600), 0);
    std::filesystem::create_directory("sub");
    ASSERT_EQ(mkfifo("sub/PIPE.MRM", 0600), 0);
    CTerrain read;
    read.setName("PIPE.MRM");
    EXPECT_FALSE(read.loadFile());
    EXPECT_FALSE(read.loadFileFrom("sub/"));
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "I can't find the terrain file PIPE.MRM\n\n\"PIPE.MRM\" is not a regular file, "
                  "so it is not read",
                  "I can't find the terrain file PIPE.MRM\n\n\"sub/PIPE.MRM\" is not a regular "
                  "file (a pipe, a device or a socket), so it is not read"}));
}

// A terrain that cannot be written says why, in the system's words, naming the file; the
// previous file stays.
TEST_F(TerrainFileTest, ASaveThatFailsSaysWhy)
{
    CTerrain terrain;
    terrain.setName("HELD.MRM");
    terrain.reset();
    std::filesystem::create_directory("HELD.MRM");
    std::string error;
    EXPECT_FALSE(terrain.saveFileIn("", error));
    EXPECT_EQ(error, "cannot replace \"HELD.MRM\": Is a directory");
    EXPECT_FALSE(terrain.saveFileIn("missing/", error));
    EXPECT_EQ(error, "cannot find the folder of \"missing/HELD.MRM\"");
}

// A damaged file is refused with a message naming the place, and the terrain stays as it was.
TEST_F(TerrainFileTest, RefusesDamagedFiles)
{
    CTerrain written;
    makeSample(written);
    ASSERT_TRUE(written.saveFile());
    const std::vector<uint8_t> good = readBytes(folder / "SAMPLE.MRM");
    const size_t chunks = 16 + 2 * 128 + 24;
    const size_t palette = chunks + 16384 * CHUNK_BYTES + ZONE_INDEX_BYTES;
    const struct
    {
        size_t offset;
        int32_t value;
        size_t size;
        const char* message;
    } cases[] = {
        {12, 100000, 0, "BAD.MRM:16: zone count out of range"},
        {4, 7, 0, "BAD.MRM:8: unknown file version"},
        {chunks, 0x4B4E554A, 0, "BAD.MRM:304: expected a cluster chunk (CLHM, CLMS or CLST)"},
        {chunks + 8 + 48, 9, 0, "BAD.MRM:344: cluster grid size 9 does not fit level 1"},
        {chunks + 16383 * CHUNK_BYTES + 8 + 48, 9, 0,
         "BAD.MRM:2719922: cluster grid size 9 does not fit level 1"},
        {0, 0, chunks + 8 + 2, "BAD.MRM:304: expected cluster origin z (4 bytes), found 2 bytes"},
        {0, 0, chunks + 8 + 86, "BAD.MRM:388: expected first wall entry (4 bytes), found 2 bytes"},
        {0, 0, chunks + 8 + 100, "BAD.MRM:400: expected cluster bounds (8 bytes), found 4 bytes"},
        {0, 0, chunks + 8 + 125, "BAD.MRM:424: expected cluster heights (18 bytes), found 5 bytes"},
        {0, 0, palette - 2, "BAD.MRM:2982180: expected zone index (4 bytes), found 2 bytes"},
        {palette, 256, 0, "BAD.MRM:2982188: palette count out of range"},
        {0, 0, palette, "BAD.MRM:2982184: expected palette count (4 bytes), found 0 bytes"},
        {palette + PALETTE_BYTES, 0x0A393939, 0,
         "BAD.MRM:2985248: map walls: wall count 999 out of range"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        std::vector<uint8_t> bad = good;
        if (c.size != 0)
        {
            bad.resize(c.size);
        }
        else
        {
            putI32(bad, c.offset, c.value);
        }
        writeBytes(folder / "BAD.MRM", bad);
        CTerrain read;
        read.setName("BAD.MRM");
        read.reset();
        platform.userInterface().clearMessageBoxes();
        EXPECT_FALSE(read.loadFile());
        EXPECT_EQ(messages(), (std::vector<std::string>{c.message}));
        EXPECT_EQ(read.zones->listCount, 0);
        EXPECT_FLOAT_EQ(read.heightAt(64, 64), 10.0f);
    }
}

// A load over a terrain in use leaves every cluster as a load into a new terrain does: what the
// cells held before (registries, flags, selection, zones, grids) goes, and a cluster someone
// else holds is theirs, unchanged. The second round holds one, so the grid is linked anew.
TEST_F(TerrainFileTest, ALoadOverATerrainInUseGivesWhatALoadIntoANewOneGives)
{
    CTerrain written;
    makeSample(written);
    ASSERT_TRUE(written.saveFile());
    CTerrain fresh;
    fresh.setName("SAMPLE.MRM");
    ASSERT_TRUE(fresh.loadFile());

    CTerrain used;
    makeRough(used);
    for (const bool holdOne : {false, true})
    {
        SCOPED_TRACE(holdOne);
        auto object = CRef<CObjectHeader>::adopt(new CObjectHeader("crate"));
        object->transform.setRow(3, CVector3{40, 0, 40});
        object->localRadius = 10;
        used.insertObject(object.get(), false);
        auto light = CRef<CLight>::adopt(new CPointLight("lamp", 2, nullptr, 0.0f, 0));
        used.getCluster(5)->addLight(light.get());
        const auto zone = zoneWithTexture(4);
        used.getCluster(13)->setQuadrantZone(13 * 32 + 20, 4, zone.get());
        used.getCluster(7)->flags |= CLUSTER_HEIGHT_TINT | CLUSTER_REFLECTIVE;
        used.setClusterSelected(9, 1);
        static_cast<CHeightCluster*>(used.getCluster(15))->heights[12] = 99;
        used.coarsenClusterAt(2 * 32 + 5, 128 * 32 - 5);
        const CRef<CCluster> held(holdOne ? used.getCluster(20) : nullptr);
        const std::vector<double> heldBefore = clusterState(used, 20);

        used.setName("SAMPLE.MRM");
        ASSERT_TRUE(used.loadFile()) << testing::PrintToString(messages());
        EXPECT_EQ(object->refCount(), 2); // ours and the terrain's list of registered objects
        EXPECT_EQ(light->refCount(), 1);
        EXPECT_EQ(zone->refCount(), 1);
        if (holdOne)
        {
            EXPECT_EQ(held->refCount(), 1);
            EXPECT_NE(used.getCluster(20), held.get());
            const auto* kept = static_cast<const CHeightCluster*>(held.get());
            const std::vector<double> heights(kept->heights, kept->heights + MAX_GRID_POINTS);
            const auto before = heldBefore.begin() + 25; // the heights, after 17 fields and 8 flags
            EXPECT_EQ(heights, std::vector<double>(before, before + MAX_GRID_POINTS));
        }
        std::vector<int32_t> differing;
        for (int32_t i = 0; i < OUTSIDE_INDEX; ++i)
        {
            if (clusterState(used, i) != clusterState(fresh, i))
            {
                differing.push_back(i);
            }
        }
        EXPECT_EQ(differing, std::vector<int32_t>{});
        used.removeObject(object.get(), false);
        used.zones = CRef<CZoneList>::adopt(new CZoneList());
    }
}

// A plain cluster's chunk ("CLST") leaves the cell its cluster, or gives it a flat one at 10
// where it had none; an empty height cluster's chunk ("CLMS") gives the cell a new flat one at 0.
// Both take the file's zones and come out at level 1, linked to their neighbours.
TEST_F(TerrainFileTest, ReadsPlainAndEmptyChunks)
{
    CTerrain written;
    makeSample(written);
    ASSERT_TRUE(written.saveFile());
    const std::vector<uint8_t> good = readBytes(folder / "SAMPLE.MRM");
    const size_t chunks = 16 + 2 * 128 + 24;
    constexpr int32_t PLAIN = 2 * 128 + 2; // under (64, 64)
    constexpr int32_t EMPTY = 1;           // with a zone on its quadrant 1
    std::vector<uint8_t> mixed(good.begin(), good.begin() + chunks);
    for (int32_t i = 0; i < 16384; ++i)
    {
        const auto chunk = good.begin() + std::ptrdiff_t(chunks + size_t(i) * CHUNK_BYTES);
        if (i == PLAIN || i == EMPTY)
        {
            const char* tag = i == PLAIN ? "CLST\x6C\0\0\0" : "CLMS\0\0\0\0";
            mixed.insert(mixed.end(), tag, tag + 8);
            mixed.insert(mixed.end(), chunk + 8, chunk + (i == PLAIN ? 8 + 120 : 8));
        }
        else
        {
            mixed.insert(mixed.end(), chunk, chunk + CHUNK_BYTES);
        }
    }
    mixed.insert(mixed.end(), good.begin() + std::ptrdiff_t(chunks + 16384 * CHUNK_BYTES),
                 good.end());
    writeBytes(folder / "MIXED.MRM", mixed);

    for (const bool used : {false, true})
    {
        SCOPED_TRACE(used);
        CTerrain read;
        read.setName("MIXED.MRM");
        if (used)
        {
            read.reset();
            read.setHeightAt(64, 64, 30.0f);
        }
        ASSERT_TRUE(read.loadFile()) << testing::PrintToString(messages());
        EXPECT_FLOAT_EQ(read.heightAt(64, 64), used ? 30.0f : 10.0f);
        EXPECT_FLOAT_EQ(read.heightAt(40, 10), 0.0f);
        EXPECT_FLOAT_EQ(read.heightAt(100, 200), 3.0f);
        EXPECT_EQ(read.getCluster(EMPTY)->getQuadrantZone(50, 20), read.zones->zoneAt(1));
        for (const int32_t i : {PLAIN, EMPTY})
        {
            const CCluster* cluster = read.getCluster(i);
            EXPECT_EQ(cluster->level, 1);
            EXPECT_EQ(cluster->originX, 32 * (i % 128));
            EXPECT_EQ(cluster->neighbourPlusX, read.getCluster(i + 1));
            EXPECT_EQ(read.getCluster(i + 1)->neighbourMinusX, cluster);
            EXPECT_EQ(cluster->neighbourPlusZ, read.getCluster(i + 128));
            EXPECT_EQ(read.getCluster(i + 128)->neighbourMinusZ, cluster);
        }
    }
}

TEST_F(TerrainFileTest, AFailedSaveKeepsThePreviousFile)
{
    CTerrain terrain;
    terrain.setName("KEEP.MRM");
    terrain.reset();
    ASSERT_TRUE(terrain.saveFile());
    const std::vector<uint8_t> before = readBytes(folder / "KEEP.MRM");
    terrain.setHeightAt(64, 64, 30.0f);
    terrain.setName("MISSING/KEEP.MRM");
    EXPECT_FALSE(terrain.saveFile());
    EXPECT_EQ(readBytes(folder / "KEEP.MRM"), before);
}

// The sample terrain of the data folder, written by make_sample_terrain, loads whole.
TEST_F(TerrainFileTest, LoadsTheSampleTerrain)
{
    const std::vector<uint8_t> sample = readBytes(std::string(GS_SOURCE_DIR) + "/data/SAMPLE.MRM");
    ASSERT_FALSE(sample.empty());
    CTerrain terrain;
    ASSERT_TRUE(terrain.readTerrainFile("SAMPLE.MRM", sample.data(), sample.size()))
        << testing::PrintToString(messages());
    EXPECT_EQ(terrain.zones->listCount, 2);
    EXPECT_EQ(terrain.mapWalls->wallCount(), 1);
    EXPECT_GT(terrain.heightAt(1800, 1900), 40.0f);
    EXPECT_FLOAT_EQ(terrain.heightAt(100, 100), 10.0f);
    // Every quadrant has a zone: one without draws as the untextured wireframe.
    int bare = 0;
    for (int z = 0; z < TERRAIN_SIZE; z += QUADRANT_SIZE)
    {
        for (int x = 0; x < TERRAIN_SIZE; x += QUADRANT_SIZE)
        {
            const CCluster* cluster =
                terrain.getCluster(terrain.clusterIndexAt(float(x), float(z)));
            bare += cluster->getQuadrantZone(float(x), float(z)) == nullptr ? 1 : 0;
        }
    }
    EXPECT_EQ(bare, 0);
}

// The saved bytes of two terrains, pinned by their CRC: one with zones, a wall and two bumps, one
// with rough random relief, coarse clusters and split quadrants, whose normals fill the palette.
// A terrain read from a file it wrote saves back to the bytes it was read from.
TEST_F(TerrainFileTest, SavesPinnedBytes)
{
    CTerrain sample;
    makeSample(sample);
    ASSERT_TRUE(sample.saveFile());
    const std::vector<uint8_t> sampleBytes = readBytes(folder / "SAMPLE.MRM");
    EXPECT_EQ(crc32(sampleBytes.data(), int32_t(sampleBytes.size())), 3713498151u);

    CTerrain rough;
    makeRough(rough);
    ASSERT_TRUE(rough.saveFile());
    EXPECT_EQ(rough.paletteCount, PALETTE_ENTRIES);
    const std::vector<uint8_t> roughBytes = readBytes(folder / "ROUGH.MRM");
    EXPECT_EQ(crc32(roughBytes.data(), int32_t(roughBytes.size())), 3400828775u);

    // The first read takes the bounding spheres' heights as the mean heights; from then on the
    // bytes are stable.
    CTerrain read;
    read.setName("ROUGH.MRM");
    ASSERT_TRUE(read.loadFile());
    ASSERT_TRUE(read.saveFile());
    const std::vector<uint8_t> readBack = readBytes(folder / "ROUGH.MRM");
    EXPECT_EQ(crc32(readBack.data(), int32_t(readBack.size())), 516817416u);
    CTerrain again;
    again.setName("ROUGH.MRM");
    ASSERT_TRUE(again.loadFile());
    ASSERT_TRUE(again.saveFile());
    EXPECT_TRUE(readBytes(folder / "ROUGH.MRM") == readBack);
}

// What a save leaves is what the seam refresh and the palette build give again, so a save of a
// terrain unchanged since the last one may skip both.
TEST_F(TerrainFileTest, ASavedTerrainIsWhatItsRefreshAndPaletteGiveAgain)
{
    CTerrain rough;
    makeRough(rough);
    ASSERT_TRUE(rough.saveFile());
    const auto snapshot = [&rough]
    {
        std::vector<uint16_t> values;
        for (int i = 0; i < OUTSIDE_INDEX; ++i)
        {
            const auto* cluster = static_cast<const CHeightCluster*>(rough.getCluster(i));
            const int points = cluster->gridSize * cluster->gridSize;
            values.push_back(cluster->gridSize);
            values.insert(values.end(), cluster->heights, cluster->heights + points);
            values.insert(values.end(), cluster->normalIndices, cluster->normalIndices + points);
        }
        const auto* palette = reinterpret_cast<const uint16_t*>(rough.palette);
        values.insert(values.end(), palette, palette + sizeof rough.palette / 2);
        values.push_back(uint16_t(rough.paletteCount));
        return values;
    };
    const std::vector<uint16_t> saved = snapshot();
    rough.refreshRect(-2147483647, -2147483647, 2147483647, 2147483647);
    rough.buildNormalPalette();
    EXPECT_TRUE(snapshot() == saved);
}

// A terrain reset after saves, edited in between, saves what a terrain reset after only reading
// the last of those files saves: nothing the saves left is taken for the new terrain's. (The
// palette entries past a build's count stay as they were, so both start from the same ones.)
TEST_F(TerrainFileTest, AResetTerrainSavesWhatANewOneSaves)
{
    CTerrain reused;
    makeRough(reused);
    ASSERT_TRUE(reused.saveFile());
    reused.setHeightAt(64, 64, 25.5f);
    ASSERT_TRUE(reused.saveFile());
    CTerrain loaded;
    loaded.setName("ROUGH.MRM");
    ASSERT_TRUE(loaded.loadFile());

    makeSample(loaded);
    ASSERT_TRUE(loaded.saveFile());
    const std::vector<uint8_t> expected = readBytes(folder / "SAMPLE.MRM");
    makeSample(reused);
    ASSERT_TRUE(reused.saveFile());
    EXPECT_TRUE(readBytes(folder / "SAMPLE.MRM") == expected);
}

// A save after edits writes what a terrain that had the edits before its first save writes:
// the heights changed through the terrain and straight in a cluster, and a normal index.
TEST_F(TerrainFileTest, ASaveAfterAnEditWritesTheEdit)
{
    {
        CTerrain rough;
        makeRough(rough);
        ASSERT_TRUE(rough.saveFile());
    }
    const std::vector<uint8_t> before = readBytes(folder / "ROUGH.MRM");
    const auto edit = [](CTerrain& terrain)
    {
        terrain.setHeightAt(500, 500, 42.0f);
        static_cast<CHeightCluster*>(terrain.getCluster(3000))->heights[4] += 700;
        static_cast<CHeightCluster*>(terrain.getCluster(9000))->normalIndices[4] += 1;
    };
    CTerrain saved;
    saved.setName("ROUGH.MRM");
    ASSERT_TRUE(saved.loadFile());
    ASSERT_TRUE(saved.saveFile());
    const std::vector<uint8_t> resaved = readBytes(folder / "ROUGH.MRM");
    edit(saved);
    ASSERT_TRUE(saved.saveFile());
    const std::vector<uint8_t> edited = readBytes(folder / "ROUGH.MRM");
    EXPECT_FALSE(edited == resaved);

    writeBytes(folder / "ROUGH.MRM", before);
    CTerrain fresh;
    fresh.setName("ROUGH.MRM");
    ASSERT_TRUE(fresh.loadFile());
    edit(fresh);
    ASSERT_TRUE(fresh.saveFile());
    EXPECT_TRUE(readBytes(folder / "ROUGH.MRM") == edited);
}

// A save after edits, made with what the last save left, writes what a save of the same edits
// on a terrain read from the file writes, where every seam and every normal is worked out anew.
// Each case saves after each of its edits in turn.
TEST_F(TerrainFileTest, ASaveAfterEditsWritesWhatAWholeRebuildWrites)
{
    using Edit = void (*)(CTerrain&);
    struct Case
    {
        const char* name;
        std::vector<Edit> edits;
    };
    const Case cases[] = {
        {"a height inside a cluster", {[](CTerrain& t) { t.setHeightAt(2000, 2008, 30.0f); }}},
        {"a corner four clusters share, raised and lowered",
         {[](CTerrain& t) { t.setHeightAt(2048, 2048, 50.0f); },
          [](CTerrain& t) { t.setHeightAt(2048, 2048, 1.0f); }}},
        {"heights on the grid's edges",
         {[](CTerrain& t) { t.setHeightAt(0, 4080, 40.0f); },
          [](CTerrain& t) { t.setHeightAt(4095, 16, 40.0f); },
          [](CTerrain& t) { t.setHeightAt(4095, 4095, 0.0f); }}},
        {"a coarsened cluster", {[](CTerrain& t) { t.coarsenClusterAt(1000, 1000); }}},
        {"a pasted block",
         {[](CTerrain& t)
          {
              t.setClusterSelected(500, 1);
              t.setClusterSelected(501, 1);
              const auto clip = t.copySelection();
              t.clearSelection();
              t.pasteClusters(clip.get(), 9000);
          }}},
        {"edits far apart",
         {[](CTerrain& t)
          {
              t.setHeightAt(100, 100, 2.0f);
              t.setHeightAt(4000, 3900, 60.0f);
          }}},
        {"grid values written straight into clusters",
         {[](CTerrain& t) { static_cast<CHeightCluster*>(t.getCluster(3000))->heights[4] += 700; },
          [](CTerrain& t)
          { static_cast<CHeightCluster*>(t.getCluster(77))->normalIndices[2] = 17; }}},
        {"a cluster's +x neighbour taken away",
         {[](CTerrain& t) { t.getCluster(5000)->neighbourPlusX = nullptr; }}},
        {"a cluster's +z neighbour pointed at another cell",
         {[](CTerrain& t) { t.getCluster(6000)->neighbourPlusZ = t.getCluster(6001); }}},
    };
    {
        CTerrain rough;
        makeRough(rough);
        ASSERT_TRUE(rough.saveFile());
    }
    const std::vector<uint8_t> base = readBytes(folder / "ROUGH.MRM");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        writeBytes(folder / "ROUGH.MRM", base);
        CTerrain edited;
        edited.setName("ROUGH.MRM");
        ASSERT_TRUE(edited.loadFile());
        ASSERT_TRUE(edited.saveFile());
        for (const Edit edit : c.edits)
        {
            edit(edited);
            ASSERT_TRUE(edited.saveFile());
        }
        const std::vector<uint8_t> incremental = readBytes(folder / "ROUGH.MRM");

        writeBytes(folder / "ROUGH.MRM", base);
        CTerrain fresh;
        fresh.setName("ROUGH.MRM");
        ASSERT_TRUE(fresh.loadFile());
        for (const Edit edit : c.edits)
        {
            edit(fresh);
        }
        ASSERT_TRUE(fresh.saveFile());
        EXPECT_TRUE(readBytes(folder / "ROUGH.MRM") == incremental);
    }
}

namespace
{

constexpr size_t ZONE_NAME_BYTES = 128;

// Where each cell's chunk starts in a terrain file, and where the zone indices follow them.
std::vector<size_t> chunkOffsets(const std::vector<uint8_t>& file)
{
    std::vector<size_t> offsets{16 + ZONE_NAME_BYTES * size_t(i32At(file, 12)) + 24};
    for (int32_t i = 0; i < 16384; ++i)
    {
        const size_t at = offsets.back();
        const std::string tag(file.begin() + std::ptrdiff_t(at),
                              file.begin() + std::ptrdiff_t(at + 4));
        const auto grid = size_t(i32At(file, at + 8 + 48));
        offsets.push_back(at + (tag == "CLMS" ? 8 : tag == "CLST" ? 128 : 130 + 4 * grid * grid));
    }
    return offsets;
}

// The saved file with every `plainEvery`-th cell's chunk as a plain cluster's ("CLST", its
// payload kept) and every `emptyEvery`-th as an empty height cluster's ("CLMS").
std::vector<uint8_t>
withMixedChunks(const std::vector<uint8_t>& file, int plainEvery, int emptyEvery)
{
    const std::vector<size_t> offsets = chunkOffsets(file);
    std::vector<uint8_t> mixed(file.begin(), file.begin() + std::ptrdiff_t(offsets[0]));
    for (int32_t i = 0; i < 16384; ++i)
    {
        const auto chunk = file.begin() + std::ptrdiff_t(offsets[size_t(i)]);
        if (i % plainEvery == 0)
        {
            mixed.insert(mixed.end(), {'C', 'L', 'S', 'T', 0x6C, 0, 0, 0});
            mixed.insert(mixed.end(), chunk + 8, chunk + 8 + 120);
        }
        else if (i % emptyEvery == 0)
        {
            mixed.insert(mixed.end(), {'C', 'L', 'M', 'S', 0, 0, 0, 0});
        }
        else
        {
            mixed.insert(mixed.end(), chunk, file.begin() + std::ptrdiff_t(offsets[size_t(i) + 1]));
        }
    }
    mixed.insert(mixed.end(), file.begin() + std::ptrdiff_t(offsets.back()), file.end());
    return mixed;
}

// The saved file with a chunk tag spelt in every height chunk's normal indices, eight bytes before
// the chunk's end: a walk from there takes an empty chunk and goes on in step with the file.
std::vector<uint8_t> withTagsInChunks(const std::vector<uint8_t>& file)
{
    std::vector<uint8_t> tagged = file;
    const std::vector<size_t> offsets = chunkOffsets(file);
    for (int32_t i = 0; i < 16384; ++i)
    {
        if (std::memcmp(&tagged[offsets[size_t(i)]], "CLHM", 4) == 0)
        {
            std::memcpy(&tagged[offsets[size_t(i) + 1] - 8], "CLMS", 4);
        }
    }
    return tagged;
}

// Everything a load leaves: each cell's cluster, the zones' references and the palette.
std::vector<double> terrainState(const CTerrain& terrain)
{
    std::vector<double> state;
    for (int32_t i = 0; i < OUTSIDE_INDEX; ++i)
    {
        const std::vector<double> cluster = clusterState(terrain, i);
        state.insert(state.end(), cluster.begin(), cluster.end());
    }
    for (int32_t k = 0; k < terrain.zones->listCount; ++k)
    {
        state.push_back(terrain.zones->zoneAt(k)->refCount());
    }
    state.push_back(terrain.paletteCount);
    for (const CVector3& entry : terrain.palette)
    {
        state.insert(state.end(), {entry.x, entry.y, entry.z});
    }
    return state;
}

} // namespace

// A load shares its check and its clusters among threads: the terrain it leaves and the bytes that
// terrain saves are the same whatever their count, for a hilly terrain with zones on every
// quadrant, for one mixing coarse, plain and empty chunks, and for one with chunk tags spelt in
// its chunks' data, read into a new terrain and over one in use (zones of its own, a cluster
// someone else holds, registries, a coarse cluster).
TEST_F(TerrainFileTest, ALoadGivesTheSameTerrainWhateverTheThreadCount)
{
    {
        CTerrain hills;
        hills.setName("HILLS.MRM");
        hills.reset();
        for (int z = 0; z < TERRAIN_SIZE; z += 16)
        {
            for (int x = 0; x < TERRAIN_SIZE; x += 16)
            {
                hills.setHeightAt(float(x), float(z),
                                  30.0f + 20.0f * std::sin(float(x) * 0.004f) *
                                              std::cos(float(z) * 0.003f));
            }
        }
        for (const char* name : {"gdirt1.bmp", "tgrass2.bmp", "rock3.bmp"})
        {
            auto* zone = new CMaterial();
            zone->textures[0] = 7;
            hills.zones->addZone(zone, name);
        }
        for (int z = 8; z < TERRAIN_SIZE; z += 16)
        {
            for (int x = 8; x < TERRAIN_SIZE; x += 16)
            {
                hills.getCluster(hills.clusterIndexAt(float(x), float(z)))
                    ->setQuadrantZone(float(x), float(z),
                                      hills.zones->zoneAt((x / 16 + z / 48) % 3));
            }
        }
        ASSERT_TRUE(hills.saveFile());
        CTerrain rough;
        makeRough(rough);
        auto* sand = new CMaterial();
        sand->textures[0] = 5;
        rough.zones->addZone(sand, "sand.bmp");
        for (int32_t i = 0; i < OUTSIDE_INDEX; i += 5)
        {
            const CCluster* cluster = rough.getCluster(i);
            rough.getCluster(i)->setQuadrantZone(
                float(cluster->originX + 20), float(cluster->originZ + 4), rough.zones->zoneAt(0));
        }
        ASSERT_TRUE(rough.saveFile());
    }
    writeBytes(folder / "MIXED.MRM", withMixedChunks(readBytes(folder / "ROUGH.MRM"), 7, 11));
    writeBytes(folder / "TAGS.MRM", withTagsInChunks(readBytes(folder / "HILLS.MRM")));

    const struct
    {
        const char* file;
        bool used;
    } cases[] = {{"HILLS.MRM", false},
                 {"HILLS.MRM", true},
                 {"MIXED.MRM", false},
                 {"MIXED.MRM", true},
                 {"TAGS.MRM", false}};
    for (const auto& c : cases)
    {
        const std::vector<uint8_t> bytes = readBytes(folder / c.file);
        std::vector<double> single;
        std::vector<uint8_t> singleSaved;
        for (const int threads : {1, 2, 3, 8})
        {
            SCOPED_TRACE(std::string(c.file) + (c.used ? " over a terrain in use" : "") +
                         ", threads " + std::to_string(threads));
            CTerrain terrain;
            auto object = CRef<CObjectHeader>::adopt(new CObjectHeader("crate"));
            CRef<CCluster> held;
            CRef<CMaterial> oldZone;
            if (c.used)
            {
                terrain.setName(c.file[0] == 'H' ? "ROUGH.MRM" : "HILLS.MRM");
                ASSERT_TRUE(terrain.loadFile());
                oldZone = CRef<CMaterial>(terrain.zones->zoneAt(0));
                terrain.zones = CRef<CZoneList>::adopt(new CZoneList());
                object->transform.setRow(3, CVector3{1000, 0, 1000});
                object->localRadius = 40;
                terrain.insertObject(object.get(), false);
                held = CRef<CCluster>(terrain.getCluster(300));
                terrain.coarsenClusterAt(2000, 2000);
            }
            ASSERT_TRUE(terrain.readTerrainFile(c.file, bytes.data(), bytes.size(), threads))
                << testing::PrintToString(messages());
            // A tag spelt where a slice begins cannot be told from a chunk's there: that file's
            // check falls back to the walk on one thread.
            EXPECT_EQ(terrain.lastChunkCheck(), threads == 1 || c.file[0] == 'T'
                                                    ? ChunkCheck::ONE_THREAD
                                                    : ChunkCheck::SHARED);
            // Each zone's references: the list's, ours, and one for each quadrant it is on.
            std::vector<const CCluster*> holders(terrain.clusters.begin(), terrain.clusters.end());
            if (held && std::count(holders.begin(), holders.end(), held.get()) == 0)
            {
                holders.push_back(held.get());
            }
            const auto quadrantsOn = [&](const CMaterial* zone)
            {
                int32_t uses = 0;
                for (const CCluster* cluster : holders)
                {
                    uses +=
                        int32_t(std::count(cluster->quadrantZone, cluster->quadrantZone + 4, zone));
                }
                return uses;
            };
            for (int32_t k = 0; k < terrain.zones->listCount; ++k)
            {
                EXPECT_EQ(terrain.zones->zoneAt(k)->refCount(),
                          1 + quadrantsOn(terrain.zones->zoneAt(k)));
            }
            if (oldZone)
            {
                EXPECT_EQ(oldZone->refCount(), 1 + quadrantsOn(oldZone.get()));
            }
            const std::vector<double> state = terrainState(terrain);
            terrain.setName("SAVED.MRM");
            ASSERT_TRUE(terrain.saveFile());
            const std::vector<uint8_t> saved = readBytes(folder / "SAVED.MRM");
            if (threads == 1)
            {
                single = state;
                singleSaved = saved;
            }
            else
            {
                EXPECT_TRUE(state == single);
                EXPECT_TRUE(saved == singleSaved);
            }
            terrain.removeObject(object.get(), false);
        }
    }
}

// A damaged file is refused before any thread touches the terrain, wherever the fault lies: the
// message names the place, and the terrain in use is as it was.
TEST_F(TerrainFileTest, ADamagedFileLeavesATerrainInUseAsItWas)
{
    CTerrain rough;
    makeRough(rough);
    ASSERT_TRUE(rough.saveFile());
    const std::vector<uint8_t> mixed = withMixedChunks(readBytes(folder / "ROUGH.MRM"), 7, 11);
    const std::vector<size_t> offsets = chunkOffsets(mixed);
    const size_t lastChunk = offsets[16383];
    const size_t palette = offsets.back() + ZONE_INDEX_BYTES;
    // Faults in chunks amid the file, as far into it as a third and a half.
    const auto at = [](const char* format, size_t offset)
    {
        char message[96];
        std::snprintf(message, sizeof message, format, offset);
        return std::string(message);
    };
    const std::string badTag =
        at("BAD.MRM:%zu: expected a cluster chunk (CLHM, CLMS or CLST)", offsets[8000] + 8);
    const std::string badGrid =
        at("BAD.MRM:%zu: cluster grid size 9 does not fit level 1", offsets[5001] + 8 + 40);
    const std::string cut =
        at("BAD.MRM:%zu: expected cluster tag (4 bytes), found 2 bytes", offsets[10000]);
    const struct
    {
        size_t offset;
        int32_t value;
        size_t size; // the file cut to this size, when not 0
        const char* message;
    } cases[] = {
        {lastChunk + 8 + 76, 0x04000000, 0, "BAD.MRM:2428978: quadrant rotation outside 0..3"},
        {palette, -1, 0, "BAD.MRM:2691208: palette count out of range"},
        {offsets[8000], 0x4B4E554A, 0, badTag.c_str()},
        {offsets[5001] + 8 + 48, 9, 0, badGrid.c_str()},
        {0, 0, offsets[10000] + 2, cut.c_str()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        std::vector<uint8_t> bad = mixed;
        if (c.size != 0)
        {
            bad.resize(c.size);
        }
        else
        {
            putI32(bad, c.offset, c.value);
        }
        CTerrain used;
        used.setName("ROUGH.MRM");
        ASSERT_TRUE(used.loadFile());
        const std::vector<double> before = terrainState(used);
        platform.userInterface().clearMessageBoxes();
        EXPECT_FALSE(used.readTerrainFile("BAD.MRM", bad.data(), bad.size(), 8));
        EXPECT_EQ(messages(), (std::vector<std::string>{c.message}));
        EXPECT_TRUE(terrainState(used) == before);
    }
}

// A load from a folder reads into room kept from the load before: each file in turn gives what a
// load of it into a new terrain gives, whether it is larger or smaller than the one before, and a
// file that is missing, cut short, damaged amid its chunks, spelling chunk tags in its chunks'
// data or found only by its '~' twin is handled as on its own, on one thread or several.
TEST_F(TerrainFileTest, LoadsFromAFolderWhateverTheFileBefore)
{
    CTerrain sample;
    makeSample(sample);
    ASSERT_TRUE(sample.saveFile());
    CTerrain rough;
    makeRough(rough);
    ASSERT_TRUE(rough.saveFile());
    const std::vector<uint8_t> sampleBytes = readBytes(folder / "SAMPLE.MRM");
    const std::vector<uint8_t> roughBytes = readBytes(folder / "ROUGH.MRM");
    ASSERT_GT(sampleBytes.size(), roughBytes.size());
    const std::vector<uint8_t> taggedBytes = withTagsInChunks(sampleBytes);
    writeBytes(folder / "TAGGED.MRM", taggedBytes);
    // Loads from the working directory give the states to expect; the folder's files differ
    // in name from these, so a load that went there instead would not find them.
    std::vector<std::vector<double>> expected;
    for (const char* name : {"SAMPLE.MRM", "ROUGH.MRM", "TAGGED.MRM"})
    {
        CTerrain fresh;
        fresh.setName(name);
        ASSERT_TRUE(fresh.loadFile());
        expected.push_back(terrainState(fresh));
    }
    std::filesystem::create_directory(folder / "maps");
    writeBytes(folder / "maps/BIG.MRM", sampleBytes);
    writeBytes(folder / "maps/SMALL.MRM", roughBytes);
    writeBytes(folder / "maps/TWIN.MRM~", sampleBytes);
    const size_t palette = 16 + 2 * 128 + 24 + 16384 * CHUNK_BYTES + ZONE_INDEX_BYTES;
    writeBytes(folder / "maps/CUT.MRM",
               std::vector<uint8_t>(sampleBytes.begin(), sampleBytes.begin() + palette - 2));
    writeBytes(folder / "maps/TAGS.MRM", taggedBytes);
    // A grid size out of range in the chunk of cell 8000, amid the file.
    std::vector<uint8_t> badBytes = sampleBytes;
    putI32(badBytes, 16 + 2 * 128 + 24 + 8000 * CHUNK_BYTES + 8 + 48, 9);
    writeBytes(folder / "maps/BAD.MRM", badBytes);
    const int SAME = -1; // the terrain as it was before the load
    // With threads, a file that loads is checked slice by slice as it is read, except the one
    // whose slices can begin on a tag spelt in a chunk's data.
    const struct
    {
        const char* name;
        bool loads;
        const char* message;
        int state;
        bool asRead;
    } cases[] = {
        {"BIG.MRM", true, nullptr, 0, true},
        {"SMALL.MRM", true, nullptr, 1, true},
        {"CUT.MRM", false, "CUT.MRM:2982180: expected zone index (4 bytes), found 2 bytes", SAME,
         false},
        {"NONE.MRM", false, "I can't find the terrain file NONE.MRM", SAME, false},
        {"TWIN.MRM", true, nullptr, 0, true},
        {"SMALL.MRM", true, nullptr, 1, true},
        {"big.mrm", true, nullptr, 0, true},
        {"BAD.MRM", false, "BAD.MRM:1328344: cluster grid size 9 does not fit level 1", SAME,
         false},
        {"TAGS.MRM", true, nullptr, 2, false},
    };
    for (const int threads : {1, 2, 8})
    {
        CTerrain read;
        read.reset();
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            read.zones = CRef<CZoneList>::adopt(new CZoneList());
            const std::vector<double> before = terrainState(read);
            platform.userInterface().clearMessageBoxes();
            read.setName(c.name);
            EXPECT_EQ(read.loadFileFrom(folder / "MAPS/", threads), c.loads);
            EXPECT_EQ(messages(), c.message == nullptr ? std::vector<std::string>{}
                                                       : std::vector<std::string>{c.message});
            EXPECT_TRUE(terrainState(read) ==
                        (c.state == SAME ? before : expected[size_t(c.state)]));
            EXPECT_EQ(read.lastChunkCheck(),
                      threads > 1 && c.asRead ? ChunkCheck::AS_READ : ChunkCheck::ONE_THREAD);
        }
    }
}
