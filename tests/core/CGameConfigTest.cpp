/*
 * Feeds configuration text to a CGameConfig and checks the settings that result, first through
 * cursors over strings, then through files in a temporary folder. The cursor tests call
 * readSettings(), readPerformance() and readDifficulty() directly, while the file tests start the
 * resource file system and let createGameConfig() fill gGameConfig. The save tests have saveFile()
 * rewrite config.def. Warnings are picked up from the headless platform's message boxes, and the
 * gravity globals outlive a single config, so they are put back after use.
 */
#include "core/CGameConfig.h"

#include "core/CRecord.h"
#include "core/ResourceFiles.h"
#include "platform/Files.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "tests/support/CTempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// The cursor gets a pointer into the text, so callers pass a named string that lives as long as
// they read from the cursor.
CRecordCursor cursorOver(const std::string& text)
{
    return CRecordCursor(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

} // namespace

// Runs in a fresh working directory with the resource file system over it.
class CGameConfigTest : public ::testing::Test
{
  protected:
    CGameConfigTest() : m_scope(m_platform) { m_folder.cd(); }
    ~CGameConfigTest() override
    {
        // This body runs before the members are destroyed, so the platform and the folder still
        // exist while the file system and the config shut down.
        shutdownFileSystem();
        destroyGameConfig();
        // Gravity_Scale changes these globals; without the reset the next test would start with
        // this one's gravity.
        gGravity = 19.6f;
        gGravityVector[1] = -19.6f;
    }

    // Left to the tests to call, so that they can put their files in the folder first.
    void startFileSystem() { initFileSystem("cache.ini"); }
    std::vector<std::string> messages()
    {
        std::vector<std::string> texts;
        for (const auto& box : m_platform.userInterface().messageBoxes())
        {
            // A box without a caption gives a text that starts with "|", as in most of the
            // messages expected below.
            texts.push_back(box.caption + "|" + box.text);
        }
        return texts;
    }

    CTempFolder m_folder;
    CHeadlessPlatform m_platform;
    CPlatformScope m_scope;
};

TEST_F(CGameConfigTest, AppliesEachSetting)
{
    using Get = double (*)(const CGameConfig&);
    // Each text is read into a new config, so a field that the text doesn't set shows its default:
    // the width in a comment stays 640, and 640 + 600 = 1240. Out of range numbers go to the
    // nearest limit, -1 to 0 and 7 to 2. A word that is no number isn't read as 0:
    // "FullScreen-Mode x" leaves windowed at 0, where a real 0 makes it 1. Collision keys count
    // only inside their block, even one that is never closed.
    const struct
    {
        std::string text;
        // Some getters pack two fields into one number. For the collisions, 1 * 10 + 0 = 10 shows
        // the first switch on and the second off.
        Get get;
        double expected;
    } cases[] = {
        {"FullScreen-Mode 0", [](const CGameConfig& c) -> double { return c.windowed; }, 1},
        {"FullScreen-Mode 0\nFullScreen-Mode 2",
         [](const CGameConfig& c) -> double { return c.windowed; }, 0},
        {"FullScreen-Mode x", [](const CGameConfig& c) -> double { return c.windowed; }, 0},
        {"VehicleDetail -1", [](const CGameConfig& c) -> double { return c.vehicleDetail; }, 0},
        {"VehicleDetail 7", [](const CGameConfig& c) -> double { return c.vehicleDetail; }, 2},
        {"EffectsDetail 0x1", [](const CGameConfig& c) -> double { return c.effectsDetail; }, 1},
        {"Subtitles 1", [](const CGameConfig& c) -> double { return c.subtitles; }, 0},
        {"Master_Volume 40", [](const CGameConfig& c) -> double { return c.masterVolume; }, 40},
        {"Master_Volume 40", [](const CGameConfig& c) -> double { return c.effectsVolume; }, 100},
        {"SFX_Volume 70", [](const CGameConfig& c) -> double { return c.effectsVolume; }, 70},
        {"Screen_Width: 800", [](const CGameConfig& c) -> double { return c.screenWidth; }, 800},
        {"Screen_Width abc", [](const CGameConfig& c) -> double { return c.screenWidth; }, 640},
        {"// Screen_Width 800\nScreen_Height 600",
         [](const CGameConfig& c) -> double { return c.screenWidth + c.screenHeight; }, 1240},
        {"Gear-Gear 1", [](const CGameConfig& c) -> double { return c.vehicleCollisions; }, 0},
        {"Collision {\n Gear-Gear 1\n Bullet-Gear 0\n}",
         [](const CGameConfig& c) -> double
         { return c.vehicleCollisions * 10 + c.bulletVehicleCollisions; },
         10},
        {"Collision {\n Bullet-Building 0",
         [](const CGameConfig& c) -> double { return c.bulletBuildingCollisions; }, 0},
        {"Collision { } Gear-Gear 1",
         [](const CGameConfig& c) -> double { return c.vehicleCollisions; }, 0},
        {"LensFlares 0\nWaterReflections 1",
         [](const CGameConfig& c) -> double { return c.lensFlares + c.waterReflections; }, 1},
        {"Gravity_Scale 1.0", [](const CGameConfig&) -> double { return gGravity; }, 9.8f},
        {"Gravity_Scale 2", [](const CGameConfig&) -> double { return gGravityVector[1]; }, -19.6f},
        {"Shadow_Detail 3\nMIPMapping 0",
         [](const CGameConfig& c) -> double { return c.shadowDetail * 10 + c.mipMapping; }, 30},
        {"Difficulty_Level 2", [](const CGameConfig& c) -> double { return c.difficultyLevel; }, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        CGameConfig config;
        CRecordCursor cursor = cursorOver(c.text);
        config.readSettings("vx9.cfg", cursor);
        EXPECT_DOUBLE_EQ(c.get(config), c.expected);
        // The gravity cases write globals and not the config, so a new config alone doesn't undo
        // them.
        gGravity = 19.6f;
        gGravityVector[1] = -19.6f;
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(CGameConfigTest, ReadsTextValuesWithinTheirLimit)
{
    // One character over the limit, next to a value of exactly the limit, pins down the boundary:
    // 255 characters are accepted and 256 are not.
    const std::string longWord(CGameConfig::MAX_TEXT_VALUE + 1, 'w');
    const std::string longest(CGameConfig::MAX_TEXT_VALUE, 'w');
    const std::string text = "Objects outside\n"
                             "Path {\n Objects objs\n Script scripts\\en\n}\n"
                             "Textures outside\n"
                             "Cb_Wave_Directory " +
                             longest +
                             "\n"
                             "Cb_Wave_Directory " +
                             longWord +
                             "\n"
                             "D3D_Driver_Name\tPrimary Display Driver\r\n"
                             "Path { Audio " +
                             longWord + " }\n";
    CGameConfig config;
    CRecordCursor cursor = cursorOver(text);
    config.readSettings("vx9.cfg", cursor);
    EXPECT_EQ(config.objectsDirectory, "objs");
    EXPECT_EQ(config.scriptDirectory, "scripts\\en");
    // Textures stands outside the Path block and so has no effect, just as the first Objects line
    // doesn't reach objectsDirectory.
    EXPECT_EQ(config.texturesDirectory, "");
    EXPECT_EQ(config.audioDirectory, "");
    // The value that is too long comes second and is dropped as a whole, neither cut to fit nor
    // clearing the earlier value.
    EXPECT_EQ(config.soundBankDirectory, longest);
    // A driver name runs to the end of its line, spaces included, without the tab before it and
    // the line end after it.
    EXPECT_EQ(config.displayDriverName, "Primary Display Driver");
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "|vx9.cfg: the value of Cb_Wave_Directory is longer than 255 "
                              "characters and is ignored",
                              "|vx9.cfg: the value of Audio is longer than 255 characters and is "
                              "ignored",
                          }));

    const std::string blank = "D3D_Driver_Name Second Card\n";
    cursor = cursorOver(blank);
    config.readSettings("vx9.cfg", cursor);
    // With a space as the separator, in place of the tab above, the space becomes part of the
    // name.
    EXPECT_EQ(config.displayDriverName, " Second Card");
    const std::string tooLong = "D3D_Driver_Name " + longWord + "\nScreen_Depth 32";
    cursor = cursorOver(tooLong);
    config.readSettings("vx9.cfg", cursor);
    EXPECT_EQ(config.displayDriverName, " Second Card");
    // Reading goes on at the line after a refused value, so the depth is still set.
    EXPECT_EQ(config.screenDepth, 32);
    // Two messages came from the first text and one from the driver name that is too long.
    EXPECT_EQ(messages().size(), 3u);
}

TEST_F(CGameConfigTest, ReadsPerformanceAndDifficulty)
{
    CGameConfig config;
    const std::string performance = "WaterReflections 1\nEnvironmentMaps 1\nLensFlares 0\n"
                                    "Far_Clipping_Plane 70000\nCarDetailSliderLevel 0.5\n"
                                    "SkidMarks: 0\n{ }\nAntiAliasing 1";
    CRecordCursor cursor = cursorOver(performance);
    config.readPerformance(cursor);
    // The text asks for 1, yet water reflections and environment maps stay off after
    // readPerformance().
    EXPECT_FALSE(config.waterReflections);
    EXPECT_FALSE(config.environmentMaps);
    EXPECT_FALSE(config.lensFlares);
    EXPECT_FALSE(config.skidMarks);
    // The stray "{ }" before this key doesn't stop the reading.
    EXPECT_TRUE(config.antialiasing);
    // The plane is kept to 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(config.farClippingPlane, 70000 & 0xFFFF);
    EXPECT_FLOAT_EQ(config.carDetailSlider, 0.5f);
    EXPECT_FLOAT_EQ(config.specialEffectsSlider, 1.0f);

    const std::string difficulty = "// damage factors\r\n"
                                   "User_Define = 9\r\n"
                                   "Medium_Level {\r\n  AI_Define = 2.0\r\n}\r\n"
                                   "Hard_Level {\r\n  User_Define = 0.25\r\n  Bogus 3\r\n"
                                   "  AI_Define = 3\r\n";
    cursor = cursorOver(difficulty);
    config.readDifficulty(cursor);
    // The six factors are pairs of user and AI, for easy, medium and hard in turn. The AI value of
    // Medium_Level lands at index 2 * 1 + 1 = 3, and Hard_Level fills 4 and 5. The User_Define
    // before the first level is ignored, as is the unknown Bogus key, and the missing closing
    // brace loses nothing. Indexes 0 to 2 show defaults.
    const std::vector<float> factors(config.damageFactors, config.damageFactors + 6);
    EXPECT_EQ(factors, (std::vector<float>{1.5f, 0.75f, 1.0f, 2.0f, 0.25f, 3.0f}));
}

TEST_F(CGameConfigTest, ReadsTheThreeFiles)
{
    m_folder.write("VX9.CFG", "Screen_Width 800\r\nDifficulty_Level 0\r\nLensFlares 0\r\n");
    m_folder.write("dlevel.cfg", "Easy_Level {\n User_Define = 2.5\n}\n");
    m_folder.write("vx9perf.ini", "SkidMarks 0\nScreen_Width 1024\n");
    startFileSystem();
    ASSERT_TRUE(createGameConfig());
    // The width in vx9perf.ini doesn't replace the one from the main file.
    EXPECT_EQ(gGameConfig->screenWidth, 800);
    EXPECT_EQ(gGameConfig->difficultyLevel, 0);
    EXPECT_FLOAT_EQ(gGameConfig->damageFactors[0], 2.5f);
    // LensFlares 0 stands in the main file, where it has no effect; the key is honoured only by
    // the performance reader, as the test of readPerformance() shows.
    EXPECT_TRUE(gGameConfig->lensFlares);
    EXPECT_FALSE(gGameConfig->skidMarks);
    EXPECT_TRUE(messages().empty());
}

TEST_F(CGameConfigTest, MissingConfigurationStopsStartUp)
{
    m_folder.write("vx9perf.ini", "");
    startFileSystem();
    // On failure no half-read config is left behind: gGameConfig stays null, and the one message
    // names the missing file.
    EXPECT_FALSE(createGameConfig());
    EXPECT_EQ(gGameConfig, nullptr);
    EXPECT_EQ(messages(), (std::vector<std::string>{"|I can't find the config file vx9.cfg"}));
}

TEST_F(CGameConfigTest, MissingPerformanceFileIsCreatedEmpty)
{
    m_folder.write("vx9.cfg", "Screen_Depth 32\n");
    startFileSystem();
    // There is no dlevel.cfg here either, but its absence neither stops the start nor adds a
    // message; only the performance file is reported and created.
    ASSERT_TRUE(createGameConfig());
    EXPECT_EQ(gGameConfig->screenDepth, 32);
    EXPECT_EQ(gGameConfig->farClippingPlane, 300);
    EXPECT_TRUE(std::filesystem::exists(m_folder / "vx9perf.ini"));
    EXPECT_EQ(m_folder.read("vx9perf.ini"), "");
    EXPECT_EQ(messages(), (std::vector<std::string>{"|I can't find the performance settings file "
                                                    "vx9perf.ini.  Creating an empty one..."}));
}

TEST_F(CGameConfigTest, SampleDataLoads)
{
    for (const auto& entry : std::filesystem::directory_iterator(GS_SOURCE_DIR "/data"))
    {
        if (entry.is_regular_file())
        {
            // Works on copies, so whatever the start-up writes goes to the temporary folder and
            // not to the source tree.
            std::filesystem::copy_file(entry.path(), m_folder / entry.path().filename().string());
        }
    }
    startFileSystem();
    ASSERT_TRUE(createGameConfig());
    EXPECT_EQ(gGameConfig->screenWidth, 640);
    EXPECT_FALSE(gGameConfig->objectsDirectory.empty());
    EXPECT_TRUE(messages().empty());
}

TEST_F(CGameConfigTest, SaveRewritesTheTemplateInPlace)
{
    // The template mixes line ends, trailing comments, a block and a last line without a line end,
    // to show what a save keeps. Lines with a key survive with their comments, while the comment
    // line at the top and the Path block are dropped.
    m_folder.write("config.def", "// template\r\n"
                                 "Processor_Speed 400 // MHz\r\n"
                                 "SkidMarks 1 // skid marks\r\n"
                                 "SFX_Volume 10\r\n"
                                 "Master_Volume 80\r\n"
                                 "Path {\r\n Objects objs\r\n}\r\n"
                                 "Cb_Wave_Directory bank // waves\r\n"
                                 "Gravity_Scale 2.0\r\n"
                                 "RearViewMirror 1 // mirror\r\n"
                                 "LensFlares 0 // LF only\n"
                                 "Subtitles 1");
    startFileSystem();
    CGameConfig config;
    config.skidMarks = false;
    config.effectsVolume = 55;
    config.masterVolume = 30;
    // The saved scale comes from this global: 9.8 / 9.8 gives 1.00 in place of the template's 2.0.
    gGravity = 9.8f;
    { // a cached copy of the template must not survive the save
        const CRecord before("config.def");
        ASSERT_TRUE(before);
    }
    EXPECT_TRUE(config.saveFile());
    // Keys are set off by two tabs, and CR LF becomes LF. The config's values replace those of the
    // template, as with 55 for SFX_Volume, while Processor_Speed keeps its 400. An empty line
    // closes the file.
    const std::string expected = "Processor_Speed\t\t400 // MHz\n"
                                 "SkidMarks\t\t0 // skid marks\n"
                                 "SFX_Volume\t\t55\n"
                                 "Master_Volume\t\t30\n"
                                 "Cb_Wave_Directory\t\tbank // waves\n"
                                 "Gravity_Scale\t\t1.00\n"
                                 "RearViewMirror\t\t1 // mirror\n"
                                 "LensFlares\t\t1 // LF only\n"
                                 "Subtitles\t\t1\n"
                                 "\n";
    EXPECT_EQ(m_folder.read("config.def"), expected);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "temp.tam"));
    // Opens the record by the same name as before the save, so old bytes here would mean that the
    // cached copy was still in use.
    const CRecord after("config.def");
    ASSERT_TRUE(after);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.data()), after.size()), expected);
    EXPECT_TRUE(messages().empty());
}

TEST_F(CGameConfigTest, SaveKeepsTheTemplateWhenItCannotWrite)
{
    startFileSystem();
    CGameConfig config;
    EXPECT_TRUE(config.saveFile()); // no template: nothing to do
    EXPECT_FALSE(std::filesystem::exists(m_folder / "temp.tam"));

    m_folder.write("config.def", "SkidMarks 1\n");
    // Makes each write step report a failure while the other steps go on as usual.
    setFileFaultHook([](FileStep step) { return step == FileStep::WRITE; });
    config.skidMarks = false;
    EXPECT_FALSE(config.saveFile());
    // The hook is shared by all file access, so it must be cleared before the next test. Only
    // EXPECT checks come before this line, and they don't leave the test when they fail.
    setFileFaultHook(nullptr);
    EXPECT_EQ(m_folder.read("config.def"), "SkidMarks 1\n");
    ASSERT_EQ(messages().size(), 1u);
    // rfind with position 0 matches only at the start, so this tests the caption and leaves the
    // rest of the text open.
    EXPECT_EQ(messages()[0].rfind("CGameConfig::saveFile|", 0), 0u) << messages()[0];
    EXPECT_FALSE(std::filesystem::exists(m_folder / "config.def.tmp"));
}

// A file already under a temporary's name, even a link to another file, is never written.
TEST_F(CGameConfigTest, SaveWritesThroughNoLink)
{
    m_folder.write("config.def", "SkidMarks 1\n");
    m_folder.write("other.txt", "keep me");
    // A save that simply opened temp.tam for writing would follow the link and overwrite
    // other.txt. The save must still succeed with that name taken.
    std::filesystem::create_symlink(m_folder / "other.txt", m_folder / "temp.tam");
    startFileSystem();
    CGameConfig config;
    config.skidMarks = false;
    EXPECT_TRUE(config.saveFile());
    EXPECT_EQ(m_folder.read("other.txt"), "keep me");
    EXPECT_EQ(m_folder.read("config.def"), "SkidMarks\t\t0\n\n");
}
