/*
 * Feeds small definition files to the surface quality table and checks the parsed entries, the
 * lookups by texture name and the global slick surface. Files are written to a temporary folder
 * that is made current, then read through the file system, which has to be started before a load
 * and shut down before the next start. Entries form a list with the newest at the head and the
 * built-in default at the tail. The last two tests use the project's own data files.
 */
#include "terrain/CSurfaceQualityTable.h"

#include "core/ResourceFiles.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "tests/support/CTempFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace
{

class SurfaceQualityTest : public testing::Test
{
  protected:
    SurfaceQualityTest() : m_scope(platform) { folder.cd(); }
    ~SurfaceQualityTest() override { shutdownFileSystem(); }

    // The table read from the text as "terr_sq.def".
    std::unique_ptr<CSurfaceQualityTable> load(const std::string& text, int32_t offset = 1)
    {
        // Each call starts the file system anew, so a test that loads twice must shut it down in
        // between. The offset is the index in a texture name where its two-letter code begins.
        folder.write("terr_sq.def", text);
        initFileSystem("cache.ini");
        auto table = std::make_unique<CSurfaceQualityTable>(offset);
        table->load("terr_sq.def");
        return table;
    }

    // Members are built in this order and destroyed in reverse: the scope needs the platform to
    // exist before it and to outlast it.
    CHeadlessPlatform platform;
    CTempFolder folder;

  private:
    CPlatformScope m_scope;
};

std::string entry(const std::string& body) { return "Surface_Quality_Info {\n" + body + "\n}\n"; }

} // namespace

TEST_F(SurfaceQualityTest, ReadsEveryField)
{
    const auto table =
        load("// terrain surfaces\r\n" +
             entry("Name\tDry Road\r\nId DR\r\nFriction 0.85;\r\n"
                   "Rolling_Resistance: 0.02\r\nRoughness 0.5\r\nVisual_Quality 0x11\r\n"
                   "Damage 2.5\r\nParticle\tDust_Dark\r\nScrounge yes\r\n"
                   "Surface_Audio_Type gravel\r\nUnknown_Word 5"));
    const SurfaceQuality& dry = *table->head;
    EXPECT_STREQ(dry.name, "Dry Road");
    // The first letter of the code is the low byte, so DR is 68 + 256 * 82 = 21060.
    EXPECT_EQ(dry.id, 'D' + 256 * 'R');
    EXPECT_FLOAT_EQ(dry.friction, 0.85f);
    EXPECT_FLOAT_EQ(dry.rollingResistance, 0.02f);
    EXPECT_FLOAT_EQ(dry.roughness, 0.5f);
    EXPECT_EQ(dry.visualQuality, 17);
    EXPECT_FLOAT_EQ(dry.damage, 2.5f);
    EXPECT_EQ(dry.particle, 3);
    EXPECT_EQ(dry.surfaceSound, nullptr); // no sound types in the editor
    EXPECT_EQ(dry.next, table->defaultEntry);
    EXPECT_STREQ(table->defaultEntry->name, "Default");
}

TEST_F(SurfaceQualityTest, ReadsParticleNamesRaw)
{
    // One separator is skipped after the word, and a tab directly after the colon is skipped too.
    // Case does not matter, and an unknown name gives -1.
    const struct
    {
        const char* line;
        int32_t particle;
    } cases[] = {
        {"Particle:\tSnow", 32}, {"Particle: Snow", -1}, // the blank becomes part of the value
        {"particle\tGRASS", 34}, {"Particle\nLeaves", 35}, {"Particle\tSmoke", -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        const auto table = load(entry(c.line));
        EXPECT_EQ(table->head->particle, c.particle);
        // Needed before the next load; after the last case the fixture's destructor calls it once
        // more, so a repeated shutdown has to be harmless.
        shutdownFileSystem();
    }
}

TEST_F(SurfaceQualityTest, FindsTheSlickSurface)
{
    const auto withOil = load(entry("Id GR") + entry("Id ol;") + entry("Id SN"));
    // The code was written in lower case with a semicolon; the stored id is upper case without it.
    EXPECT_EQ(withOil->slickEntry->id, 'O' + 256 * 'L');
    EXPECT_EQ(gSlickSurface, withOil->slickEntry);
    shutdownFileSystem();

    const auto withoutOil = load(entry("Id GR") + entry("Id SN"));
    EXPECT_EQ(withoutOil->slickEntry, withoutOil->defaultEntry);
    EXPECT_EQ(gSlickSurface, withoutOil->head); // the entry read last
}

TEST_F(SurfaceQualityTest, LooksUpNamesByTheirCode)
{
    const auto table = load(entry("Name\tfirst\nId DR") + entry("Name\tsecond\nId DR") +
                            entry("Name\tgravel\nId GY") + entry("Name\tdirt\nId DW") +
                            entry("Name\tasphalt\nId AS"));
    // With offset 1, xdrock gives the letters d and r, hence DR; the later entry wins because it
    // is nearer the head. A name without a match, or too short for a code, gets the default. The
    // road cases turn on the letter at index 1: t leads to DW, G to GY and d to DR, while the o of
    // roadseg leads to AS instead of the default.
    const struct
    {
        const char* name;
        bool road;
        const char* found;
    } cases[] = {
        {"xdrock.bmp", false, "second"}, // the later of two equal codes
        {"XDR.bmp", false, "second"},     {"xzz.bmp", false, "Default"}, {"x", false, "Default"},
        {"roadseg.bmp", true, "asphalt"}, {"ttrack.bmp", true, "dirt"},  {"xG.bmp", true, "gravel"},
        {"xd", true, "second"},           {"", true, "asphalt"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SurfaceQuality* found =
            c.road ? table->findForRoadTexture(c.name) : table->findByName(c.name);
        EXPECT_STREQ(found->name, c.found);
    }
}

TEST_F(SurfaceQualityTest, AMissingFileLeavesTheDefault)
{
    initFileSystem("cache.ini");
    CSurfaceQualityTable table(3);
    table.load("ldm_sq.def");
    ASSERT_EQ(platform.userInterface().messageBoxes().size(), 1u);
    EXPECT_EQ(platform.userInterface().messageBoxes()[0].text,
              "Unable to Find the Surface Quality File ldm_sq.def");
    // After a failed load the table still answers lookups, from the default entry with its
    // friction of 1.
    EXPECT_EQ(table.head, table.defaultEntry);
    EXPECT_EQ(gSlickSurface, nullptr);
    EXPECT_FLOAT_EQ(table.findByName("abcdef.bmp")->friction, 1.0f);
}

// The two tables of the data folder read whole: the terrain's has the oil surface.
TEST_F(SurfaceQualityTest, LoadsTheSampleTables)
{
    for (const char* name : {"terr_sq.def", "ldm_sq.def"})
    {
        std::ifstream in(std::string(GS_SOURCE_DIR) + "/data/" + name);
        // An unreadable source file would give an empty copy here and show up only in the checks
        // below.
        folder.write(name, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    initFileSystem("cache.ini");
    // Every successful load sets gSlickSurface, so the terrain table must come second for its oil
    // entry to remain. Offset 3 skips the bld of bldconc1 to reach co.
    CSurfaceQualityTable meshes(3);
    meshes.load("ldm_sq.def");
    CSurfaceQualityTable terrain(1);
    terrain.load("terr_sq.def");
    EXPECT_TRUE(platform.userInterface().messageBoxes().empty());
    EXPECT_STREQ(meshes.findByName("bldconc1.bmp")->name, "Concrete");
    EXPECT_STREQ(terrain.findByName("gdirt1.bmp")->name, "Dirt");
    EXPECT_STREQ(terrain.findByName("tgrass2.bmp")->name, "Grass");
    EXPECT_STREQ(terrain.findForRoadTexture("roadseg.bmp")->name, "Asphalt");
    EXPECT_EQ(gSlickSurface, terrain.slickEntry);
    EXPECT_STREQ(terrain.slickEntry->name, "Oil Slick");
}

// Start-up reads the mesh table first, so the oil surface is the terrain table's.
TEST_F(SurfaceQualityTest, StartUpMakesBothTables)
{
    for (const char* name : {"terr_sq.def", "ldm_sq.def"})
    {
        std::ifstream in(std::string(GS_SOURCE_DIR) + "/data/" + name);
        folder.write(name, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    initFileSystem("cache.ini");
    createSurfaceQualityTables();
    ASSERT_NE(gSurfaceQualityMeshes, nullptr);
    ASSERT_NE(gSurfaceQualityTerrain, nullptr);
    EXPECT_STREQ(gSurfaceQualityMeshes->findByName("bldconc1.bmp")->name, "Concrete");
    EXPECT_STREQ(gSurfaceQualityTerrain->findByName("gdirt1.bmp")->name, "Dirt");
    EXPECT_EQ(gSlickSurface, gSurfaceQualityTerrain->slickEntry);
    // These globals outlive the fixture, so they are cleared by hand; gSlickSurface would
    // otherwise still point at an entry of the table just released.
    gSurfaceQualityMeshes.reset();
    gSurfaceQualityTerrain.reset();
    gSlickSurface = nullptr;
}
