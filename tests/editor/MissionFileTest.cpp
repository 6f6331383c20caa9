/*
 * Checks that the editor's state and the mission text turn into each other without loss, and that
 * a damaged mission file changes nothing. A test fills a MissionSave, which points at a view, its
 * draw list and its curves, and writes text from it; a MissionLoad carries the targets and a
 * callback that makes each object, and the reader fills them from text. The main check is to
 * write, read into a second view, write again and compare the bytes. Lights, environment sounds,
 * the music track, the AI mesh and the water settings are global, so the tests reset them
 * themselves.
 */
#include "editor/MissionFile.h"

#include "ai/CAIMesh.h"
#include "core/CEntity.h"
#include "core/CObjectHeader.h"
#include "editor/CEditorView.h"
#include "editor/CLightObject.h"
#include "editor/EditorGlobals.h"
#include "editor/LinkFileWriter.h"
#include "editor/MissionText.h"
#include "editor/tools/CEditPath.h"
#include "editor/tools/CEditRoad.h"
#include "editor/tools/RoadTypes.h"
#include "objects/CActor.h"
#include "objects/CRegen.h"
#include "objects/CTree.h"
#include "objects/CTreeManager.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/WrittenText.h"
#include "vehicles/CCar.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace
{

struct MissionFileTest : testing::Test
{
    // The platform and its scope come before the view, which is constructed while they are in
    // place. A test may replace the view, but must leave a live one here because TearDown releases
    // it.
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    CTerrainEditorView* view = new CTerrainEditorView();
    std::vector<std::string> loaded; // object files the loader was asked for

    void SetUp() override
    {
        ASSERT_TRUE(view->init());
        platform.userInterface().clearMessageBoxes(); // no road types here: tests give their own
        // These values belong to no view, so a new view does not bring them back to a known state.
        // The default mission test expects just these numbers in its text: alpha 128, tidal rate
        // 0.00, animation rate 0.20 and level 0.50.
        gEnvSoundCount = 0;
        gMusicTrack = 0;
        CTerrain::setWaterAlpha(128);
        CTerrain::setTidalFlowRate(0.0f);
        CTerrain::setWaterAnimationSpeed(0.2f);
        CTerrain::setWaterActivationLevel(0.5f);
    }
    void TearDown() override { view->release(); }

    // Uses the view that is current when it is called, so a test that swaps the view must ask for
    // a new loader. The callback captures this fixture, so the returned MissionLoad must not
    // outlive it.
    MissionLoad loader()
    {
        MissionLoad load;
        load.view = view;
        // The missions here name terrain files that do not exist; without this the reader would
        // try to load them.
        load.loadTerrain = false;
        load.loadObject = [this](const char* file) -> CObjectHeader*
        {
            // The name is noted before the answer is chosen, so a file that gives no object still
            // shows up in the list.
            loaded.push_back(file);
            return std::string(file) == "missing.stf" ? nullptr : new CObjectHeader(file);
        };
        return load;
    }

    // The result of the read is not checked, because several tests hand in texts at which the
    // reader stops on purpose and then look at the state it left. The mission name "ridge.msa"
    // matters too: without an AI_Mesh block the mesh name becomes "ridge.aim".
    void read(const std::string& text)
    {
        MissionLoad load = loader();
        readMissionText("ridge.msa", text, load);
        terrainFile = load.terrainFile;
    }

    std::string write(const MissionSave& save)
    {
        char* buffer = nullptr;
        size_t size = 0;
        FILE* file = open_memstream(&buffer, &size);
        EXPECT_TRUE(writeMissionText(file, save));
        // The stream sets buffer and size reliably only once it is flushed or closed, so the text
        // is copied after the close. The buffer then belongs to the caller and is released with
        // free().
        std::fclose(file);
        std::string text(buffer, size);
        std::free(buffer);
        return text;
    }

    // Points into the source view, which must stay alive until the text is written. The script
    // path, the mesh name and the curve lists stay at their defaults, so a test that wants those
    // blocks sets them itself.
    MissionSave saveOf(CTerrainEditorView* source)
    {
        MissionSave save;
        save.terrainFile = "RIDGE.MRM";
        save.view = source;
        save.drawList = &source->world()->drawList;
        return save;
    }

    std::string terrainFile;
};

// The caller owns the returned reference and releases it after handing the object to a list that
// counts its own. Only x is set: objects with the same name and the same x are twins to the
// writer.
CObjectHeader* placed(const char* name, float x)
{
    CObjectHeader* object = new CObjectHeader(name);
    object->transform.m[3][0] = x;
    return object;
}

// The fog colours mix notations: 010 is octal and 0x20 hexadecimal, so a reader that detects the
// base gets 8 and 32, and one that reads decimal gets 10 and 0. The closing brace is left to the
// text that is appended.
const char* const PREFIX = "World_Data {\n Fog_Min: 1 Fog_Max: 2 Fog_Intensity: 0.5 Fog_Red: 010 "
                           "Fog_Green: 0x20 Fog_Blue: 3 Fog_Alpha: 4 ";

} // namespace

TEST_F(MissionFileTest, DefaultMissionIsWrittenLineByLine)
{
    // The draw list is not empty here: the view's own terrain and brush are in it. Neither may
    // give an object block.
    const std::string text = write(saveOf(view));
    // The text is compared whole, so the order of the blocks, the tabs, the number of decimals and
    // the spaces after some values all count as part of the format.
    const std::string expected = "World_Data {\n"
                                 "\tMission_Description:\t\"Untitled Mission\"\n"
                                 "\tInstant_Action:\t0\n"
                                 "\tUnderground:\t0\n"
                                 "\tFog_Min:\t0.00\n"
                                 "\tFog_Max:\t300.00\n"
                                 "\tFog_Intensity:\t1.00\n"
                                 "\tFog_Red:\t255\n"
                                 "\tFog_Green:\t255\n"
                                 "\tFog_Blue:\t255\n"
                                 "\tFog_Alpha:\t128\n"
                                 "\tFog_Altitude:\t1.000000\n"
                                 "\tUnderground_Fog_Min:\t0.00\n"
                                 "\tUnderground_Fog_Max:\t300.00\n"
                                 "\tUnderground_Fog_Intensity:\t1.00\n"
                                 "\tUnderground_Fog_Red:\t0\n"
                                 "\tUnderground_Fog_Green:\t0\n"
                                 "\tUnderground_Fog_Blue:\t0\n"
                                 "\tUnderground_Fog_Alpha:\t128\n"
                                 "\tUnderground_Fog_Altitude:\t0.000000\n"
                                 "\tLight_Ambiant:\t0.50\n"
                                 "\tLight_Diffuse:\t1.00\n"
                                 "\tLight_X:\t0.15\n"
                                 "\tLight_Y:\t0.77\n"
                                 "\tLight_Z:\t0.62\n"
                                 "\tLight_Red:\t255   \n"
                                 "\tLight_Green:\t255   \n"
                                 "\tLight_Blue:\t255   \n"
                                 "\tUnderground_Light_Ambiant:\t0.00\n"
                                 "\tUnderground_Light_Diffuse:\t0.00\n"
                                 "\tUnderground_Light_Red:\t0   \n"
                                 "\tUnderground_Light_Green:\t0   \n"
                                 "\tUnderground_Light_Blue:\t0   \n"
                                 "\tClipping_Plane:\t300    \n"
                                 "\tUnderground_Clipping_Plane:\t200    \n"
                                 "\tReflections:\t1     \n"
                                 "\tReflection_Map:\tenvtest1.tga     \n"
                                 "\tUnderground_Reflection_Map:\tenvtest1.tga     \n"
                                 "}\n"
                                 "Water_File {\n"
                                 "\tWater_Alpha:\t128\n"
                                 "\tWater_Tidal_Rate:\t0.00\n"
                                 "\tWater_Anim_Rate:\t0.20\n"
                                 "\tWater_Level:\t0.50\n"
                                 "}\n"
                                 "Sky {\n"
                                 "\tSky_Texture:\tnone\n"
                                 "\tHorizon_Texture:\tnone\n"
                                 "\tHorizon_Height:\t0.500000\n"
                                 "}\n"
                                 "Surfaces\n{\n\tNumEntries:\t0\n\n}\n"
                                 "Terrain_File {\n"
                                 "\tFile:\tRIDGE.MRM\n"
                                 "}\n"
                                 "Audio_Data {\n"
                                 "\tMusic_Track:\t0\n"
                                 "}\n";
    EXPECT_EQ(text, expected);
}

TEST_F(MissionFileTest, OptionalBlocksAndSpecialLines)
{
    view->world()->weather = 1;
    // An emptied map name is not written as empty: the writer puts envtest1.tga in its place. The
    // underground line then ends in four spaces, where a name that is set is followed by five, so
    // the two cases can be told apart in the text.
    view->reflectionMap[0] = '\0';
    view->undergroundReflectionMap[0] = '\0';
    MissionSave save = saveOf(view);
    save.aiMeshName = "RIDGE.AIM";
    // The block names the compiled script, not the path given: the folder is dropped and the
    // extension replaced, so this becomes "patrol.SLC".
    save.scriptPath = "C:\\scripts\\patrol.fsm";
    const std::string text = write(save);
    for (const char* line :
         {"\tWeather_Thunderstorm\n}\n", "\tReflection_Map:\tenvtest1.tga     \n",
          "\tUnderground_Reflection_Map:\tenvtest1.tga    \n",
          "AI_Mesh {\n\tfile: \"RIDGE.AIM\"\n}\n", "Finite_State_Machine {\n\tpatrol.SLC\n}\n"})
    {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

TEST_F(MissionFileTest, OfIdenticalObjectsOnlyTheLastIsWritten)
{
    CMissionWorld& world = *view->world();
    // Of these four, the two crates at x = 1 are twins and give one block, the crate at x = 2
    // gives another, and the .MRM object gives none: two blocks in all.
    CObjectHeader* objects[] = {placed("crate.stf", 1), placed("crate.stf", 1),
                                placed("crate.stf", 2), placed("ground.MRM", 0)};
    for (CObjectHeader* object : objects)
    {
        CMissionWorld::appendCounted(world.drawList, object);
        object->release();
    }
    const std::string text = write(saveOf(view));
    size_t blocks = 0;
    // Each search starts one character past the last hit, since starting at the hit would find the
    // same block for ever.
    for (size_t at = text.find("Object_Header {"); at != std::string::npos;
         at = text.find("Object_Header {", at + 1))
    {
        ++blocks;
    }
    EXPECT_EQ(blocks, 2u);
    EXPECT_EQ(text.find("ground.MRM"), std::string::npos);
}

// Of twins (same name, same transform bytes) the last stands in its place; a twin further on,
// past other objects, counts as well, and -0 and 0 are two places.
TEST_F(MissionFileTest, DuplicatesAreFoundWhereverTheyStand)
{
    CMissionWorld& world = *view->world();
    CObjectHeader* objects[] = {placed("crate.stf", 1),     placed("hut.stf", 1),
                                placed("crate.stf", 2),     placed("crate.stf", 1),
                                placed("crate.stf", -0.0f), placed("crate.stf", 0.0f),
                                placed("hut.stf", 1)};
    for (CObjectHeader* object : objects)
    {
        CMissionWorld::appendCounted(world.drawList, object);
        object->release();
    }
    const std::string text = write(saveOf(view));
    std::vector<std::string> written;
    for (size_t at = text.find("File: "); at != std::string::npos; at = text.find("File: ", at + 1))
    {
        const size_t row = text.rfind("\t\t", at - 5);
        written.push_back(text.substr(at + 6, text.find('\n', at) - at - 6) + "@" +
                          text.substr(row + 2, text.find(';', row) - row - 2));
    }
    // Seven objects go in and five come out. The crate at x = 1 appears after the one at x = 2,
    // because its first copy was dropped, and the hut moves from second place to last. The two
    // zeros compare equal as numbers but differ in their sign bit, so both crates stay.
    EXPECT_EQ(written, (std::vector<std::string>{"crate.stf@2.000000", "crate.stf@1.000000",
                                                 "crate.stf@-0.000000", "crate.stf@0.000000",
                                                 "hut.stf@1.000000"}));
}

TEST_F(MissionFileTest, WhatIsWrittenReadsBack)
{
    CMissionWorld& world = *view->world();
    std::snprintf(world.description, sizeof world.description, "Ridge patrol at dawn");
    world.instantAction = 1;
    world.underground = 1;
    world.weather = 2;
    const FogRecord fog{5.0f, 250.0f, 0.75f, 10, 20, 30, 40, 3.5f};
    const FogRecord undergroundFog{1.0f, 90.0f, 0.5f, 1, 2, 3, 4, 0.25f};
    view->setFog(&fog);
    view->setUndergroundFog(&undergroundFog);
    // Neither the diffuse level nor the direction comes back as given: 1.75 is limited to 1, and
    // (0, -2, 0) is scaled to unit length, which in float arithmetic ends just short of -1.
    view->sun.set(0.25f, 1.75f, {0.0f, -2.0f, 0.0f}, 1, 2, 3);
    view->undergroundAmbient = 0.25;
    view->undergroundDiffuse = 0.5;
    view->clippingPlane = 280;
    view->undergroundClippingPlane = 150;
    view->reflections = 0;
    std::snprintf(view->reflectionMap, TEXTURE_NAME_SIZE, "lake.tga");
    std::snprintf(view->skyTexture, TEXTURE_NAME_SIZE, "sky1.bmp");
    std::snprintf(view->horizonTexture, TEXTURE_NAME_SIZE, "hills.bmp");
    view->horizonHeight = 0.75f;
    CTerrain::setWaterAlpha(160);
    CTerrain::setWaterAnimationSpeed(1.25f);
    gMusicTrack = 3;
    gEnvSoundCount = 1;
    gEnvSounds[0].set("wind", 0.5, 1.0);
    CObjectHeader* crate = placed("crate.stf", 12.5f);
    CMissionWorld::appendCounted(world.drawList, crate);
    crate->release();
    MissionSave save = saveOf(view);
    save.scriptPath = "patrol.fsm";
    const std::string text = write(save);

    // The source view is kept until the end while the member takes a new one, so the values
    // checked below can only come from the text or from the globals. TearDown releases the new
    // view, and this test releases the old one.
    CTerrainEditorView* written = view;
    view = new CTerrainEditorView();
    ASSERT_TRUE(view->init());
    // Cleared so that a count of 1 after the read proves that the sound came from the text.
    gEnvSoundCount = 0;
    read(text);
    CMissionWorld& copy = *view->world();
    EXPECT_STREQ(copy.description, "Ridge patrol at dawn");
    EXPECT_EQ(copy.instantAction, 1);
    EXPECT_EQ(copy.underground, 1);
    EXPECT_EQ(copy.weather, 2);
    FogRecord readFog;
    view->getFog(&readFog);
    EXPECT_EQ(readFog, fog);
    view->getUndergroundFog(&readFog);
    EXPECT_EQ(readFog, undergroundFog);
    EXPECT_EQ(view->sun.diffuse, 1.0f);
    EXPECT_EQ(view->sun.direction.y, -0.9999999f);
    EXPECT_EQ(view->sun.colour[2], 3);
    EXPECT_EQ(view->undergroundAmbient, 0.25);
    EXPECT_EQ(view->clippingPlane, 280);
    EXPECT_EQ(view->undergroundClippingPlane, 150);
    EXPECT_EQ(view->reflections, 0);
    EXPECT_STREQ(view->reflectionMap, "lake.tga");
    EXPECT_STREQ(view->horizonTexture, "hills.bmp");
    EXPECT_EQ(view->horizonHeight, 0.75f);
    EXPECT_EQ(CTerrain::getWaterAlpha(), 160);
    EXPECT_EQ(CTerrain::getWaterAnimationSpeed(), 1.25f);
    EXPECT_EQ(terrainFile, "RIDGE.MRM");
    EXPECT_EQ(gMusicTrack, 3);
    ASSERT_EQ(gEnvSoundCount, 1);
    EXPECT_STREQ(gEnvSounds[0].name, "wind");
    EXPECT_EQ(loaded, std::vector<std::string>{"crate.stf"});
    // The list keeps its own walking position: first() starts a walk and next() goes on from
    // there. Any other walk over the same list in between would move it.
    CObjectHeader* object = copy.objectList.first();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->transform.m[3][0], 12.5f);
    copy.drawList.first(); // the view's terrain comes first, then its brush
    EXPECT_EQ(copy.drawList.next(), view->cursor());
    EXPECT_EQ(copy.drawList.next(), object);
    // The text holds "patrol.SLC"; the reader turns the extension back, in capitals, so
    // "patrol.fsm" returns as "patrol.FSM".
    EXPECT_STREQ(view->scriptPath, "patrol.FSM");
    written->release();
}

TEST_F(MissionFileTest, ReaderTakesOlderLayoutsAndDefaults)
{
    // Each case pairs a mission text with a check on a view that has read only that text. Several
    // texts stop the reader early, and the check then shows which defaults are left standing.
    const struct
    {
        std::string text;
        std::function<void(CTerrainEditorView&)> check;
    } cases[] = {
        // An empty World_Data block is all that is read: the Sky block after it is missing.
        {"World_Data { } Water_File { }",
         [](CTerrainEditorView& v) { EXPECT_STREQ(v.world()->description, "Untitled Mission"); }},
        // Layout 1: fog and sun only, "%i" for the fog's colour, "%d" for the light's.
        {std::string(PREFIX) + "Light_Ambiant: 0.1 Light_Diffuse: 0.2 Light_X: 1 Light_Y: 2 "
                               "Light_Z: 3 Light_Red: 010 Light_Green: 5 Light_Blue: 6 }",
         [](CTerrainEditorView& v)
         {
             FogRecord fog;
             v.getFog(&fog);
             // The colours follow the base detection, 010 giving 8 and 0x20 giving 32. This layout
             // has no altitude, so the default of 1.0 stays.
             EXPECT_EQ(fog, (FogRecord{1, 2, 0.5f, 8, 32, 3, 4, 1.0f}));
             // The same 010 is decimal for the light and gives 10: the two kinds of colour must
             // keep their different ways of reading, or old missions change their colours.
             EXPECT_EQ(v.sun.colour[0], 10);
             EXPECT_EQ(v.world()->weather, WEATHER_NONE);
             EXPECT_EQ(v.undergroundClippingPlane, 200);
         }},
        // The current layout without description, flags or weather.
        {"World_Data { Fog_Min: 1 }",
         [](CTerrainEditorView& v)
         {
             EXPECT_STREQ(v.world()->description, "Untitled Mission");
             EXPECT_EQ(v.world()->instantAction, 0);
             EXPECT_EQ(v.world()->weather, WEATHER_NONE);
         }},
        {"World_Data { Mission_Description: \"Two words\" Instant_Action: 1 Underground: 1 "
         "Weather_Snowing Weather_Windy }",
         [](CTerrainEditorView& v)
         {
             EXPECT_STREQ(v.world()->description, "Two words");
             EXPECT_EQ(v.world()->underground, 1);
             EXPECT_EQ(v.world()->weather, 3); // each is tried once, in its own order
         }},
        // A misspelt water value stops the load before the sky.
        {"World_Data { } Water_File { Water_Alfa: 3 } Sky { Sky_Texture: a Horizon_Texture: b "
         "Horizon_Height: 1 }",
         [](CTerrainEditorView& v) { EXPECT_STREQ(v.skyTexture, "none"); }},
        // The first sky layout.
        {"World_Data { } Sky { Texture: old.bmp Geometry: dome.six } Surfaces { a b }",
         [](CTerrainEditorView& v)
         {
             EXPECT_STREQ(v.skyTexture, "old.bmp");
             EXPECT_STREQ(v.horizonTexture, "none");
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A fresh view for each case, as a default can only be checked where no earlier text has
        // set the value. The old one is released first, and the member again holds a live view
        // before anything can fail.
        view->release();
        view = new CTerrainEditorView();
        ASSERT_TRUE(view->init());
        read(c.text);
        c.check(*view);
    }
}

TEST_F(MissionFileTest, ReaderBlocksAfterTheTerrainFile)
{
    // Everything up to Terrain_File must be there, because the reader takes the blocks in a fixed
    // order and stops at the first required one it does not find.
    const std::string head = "World_Data { } Sky { Sky_Texture: a Horizon_Texture: b "
                             "Horizon_Height: 1 } Surfaces { } Terrain_File { File: R.MRM } ";
    read(head +
         "Audio_Data { Music_Track: 4 Global_Env_Sound: a 1 2 Global_Env_Sound: thirteenchars 1 2 "
         "Global_Env_Sound: twelve_chars 1 2 Global_Env_Sound: c 1 2 Global_Env_Sound: d 1 2 "
         "Global_Env_Sound: e 1 2 } "
         "Large_Mesh { x { y } "
         "Object_Header { Transform { 1; 0; 0; 0; 1; 0; 0; 0; 1; 5; 6; 7; } File: a.stf Team: 2 } "
         "Object_Header { File: missing.stf } "
         "Object_Header { File: b.stf } "
         "Finite_State_Machine { D:\\games\\patrol.SLC }");
    EXPECT_EQ(gMusicTrack, 4);
    // Six sounds are given. "thirteenchars" is one character over the limit of twelve and is
    // skipped; a, twelve_chars, c and d fill the table of four; e finds no room.
    ASSERT_EQ(gEnvSoundCount, 4);
    EXPECT_STREQ(gEnvSounds[1].name, "twelve_chars");
    EXPECT_STREQ(gEnvSounds[3].name, "d");
    // Without an AI_Mesh block the mission has no mesh, but the file name is still derived from
    // the mission's own: ridge.msa gives ridge.aim.
    EXPECT_EQ(gMissionHasAIMesh, 0);
    EXPECT_EQ(gAIMeshFileName, "ridge.aim");
    const std::vector<RecordedMessageBox> warning = {
        {"Warning:  this mission uses a Large Mesh.  Large Meshes are no longer supported and will "
         "not be loaded or saved.",
         "", MessageButtons::OK, MessageIcon::EXCLAMATION},
        {"These objects could not be loaded and are kept as the mission file holds them; the next "
         "save writes them back unchanged: an object (missing.stf)",
         EDITOR_TITLE, MessageButtons::OK, MessageIcon::EXCLAMATION}};
    EXPECT_EQ(platform.userInterface().messageBoxes(), warning);
    // The object that cannot be loaded is kept as its text: the blocks after it still load.
    EXPECT_EQ(loaded, (std::vector<std::string>{"a.stf", "missing.stf", "b.stf"}));
    ASSERT_EQ(view->world()->unloadedObjects.size(), 1u);
    EXPECT_EQ(view->world()->unloadedObjects[0].text, "Object_Header { File: missing.stf }");
    // The number of objects made before the kept block: only a.stf was, so the writer can put the
    // block back between a.stf and b.stf.
    EXPECT_EQ(view->world()->unloadedObjects[0].after, 1u);
    CObjectHeader* object = view->world()->objectList.first();
    ASSERT_NE(object, nullptr);
    // The transform gives nine numbers of rotation and then the position 5, 6, 7, so row 3 ends in
    // 7.
    EXPECT_EQ(object->transform.m[3][2], 7.0f);
    object = view->world()->objectList.next();
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->name(), "b.stf");
    EXPECT_STREQ(view->scriptPath, "patrol.FSM");
    // Emptied so that the next read has to set the path again to pass.
    view->scriptPath[0] = '\0';

    read(head + "AI_Mesh { file: \"nav.aim\" } Finite_State_Machine { D:\\games\\patrol.SLC }");
    EXPECT_EQ(gMissionHasAIMesh, 1);
    EXPECT_EQ(gAIMeshFileName, "nav.aim");
    EXPECT_STREQ(view->scriptPath, "patrol.FSM");
    gMissionHasAIMesh = 0;
    unloadAIMesh(); // the mesh the block loaded is the editor's global one

    // A script name that with ".FSM" passes the field is cut to it; a zero byte ends the name.
    read(head + "Finite_State_Machine { " + std::string(253, 'p') + " }");
    // 253 characters and ".FSM" make 257, while the field holds 255 and its closing zero, so only
    // ".F" of the extension fits.
    EXPECT_EQ(std::string(view->scriptPath), std::string(253, 'p') + ".F");
    // The length 11 is given because a string built from the plain literal would end at the zero
    // byte, and the reader would never see what follows it.
    read(head + "Finite_State_Machine { " + std::string("pat\0rol.SLC", 11) + " }");
    EXPECT_STREQ(view->scriptPath, "pat.FSM");
}

TEST_F(MissionFileTest, ReaderRefusesOversizedTokens)
{
    // Three hundred characters fit neither a texture name nor the description. The reader must
    // stop at such a value and leave the default, not keep a shortened name.
    const std::string longName(300, 'x');
    read("World_Data { } Sky { Sky_Texture: " + longName +
         " Horizon_Texture: b Horizon_Height: 1 }");
    EXPECT_STREQ(view->skyTexture, "none");
    read("World_Data { Mission_Description: \"" + longName + "\" }");
    EXPECT_STREQ(view->world()->description, "Untitled Mission");
}

TEST_F(MissionFileTest, SavingReplacesFilesWhole)
{
    CTempFolder folder;
    MissionSave save = saveOf(view);
    save.missionPath = folder / "ridge.msa";
    save.linkPath = folder / "ridge.IXP";
    std::string error;
    EXPECT_EQ(writeMissionFile(save, error), MissionWrite::WRITTEN);
    // A mission without labels and curves still gets a link file, made of eight zero bytes.
    EXPECT_EQ(folder.read("ridge.IXP"), std::string(8, '\0'));
    EXPECT_EQ(folder.read("ridge.msa"), write(save));
    // The folder "none" does not exist, so the mission cannot be written. The result tells which
    // of the files failed, and the mission saved before is still whole.
    save.missionPath = folder / "none/ridge.msa";
    EXPECT_EQ(writeMissionFile(save, error), MissionWrite::MISSION_FAILED);
    EXPECT_EQ(folder.read("ridge.msa"), write(save));
}

namespace
{

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A view with its own curve lists and surface table, read from and written to mission texts
// the way the editor's load and save commands do.
struct MissionCopy
{
    CTerrainEditorView* view = new CTerrainEditorView();
    CurveList paths;
    CurveList roads;

    // The new view's own reference belongs to this struct and is given up in the destructor, so a
    // MissionCopy must not be copied: two destructors would release one view.
    MissionCopy() { view->init(); }
    ~MissionCopy() { view->release(); }

    // The returned load points at this copy's view, curve lists and surfaces, so the copy must
    // outlive it. Calling it again gives a load with a clean error and terrain name for the same
    // targets, which is how the tests read one mission over another.
    MissionLoad loader()
    {
        MissionLoad load;
        load.view = view;
        load.loadTerrain = false;
        load.paths = &paths;
        load.roads = &roads;
        load.surfaces = view->surfaceQualities();
        // The walker is the sample's user object: an actor, which alone can be one; the car is
        // a vehicle, which alone keeps a driver.
        load.loadObject = [](const char* file) -> CObjectHeader*
        {
            const std::string name = file;
            // The order of the choices gives each file its class by name, with CEntity for all
            // others. Tests later cast the objects to CEntity to read their names, and to CActor
            // or a vehicle where they know the file, so a change here has to keep those casts
            // true.
            return name == "missing.stf"  ? nullptr
                   : name == "walker.stf" ? new CActor(file, nullptr, 0)
                   : name == "dart.vdf"   ? static_cast<CObjectHeader*>(new CCar(file, nullptr))
                                          : new CEntity(file, nullptr, 0);
        };
        return load;
    }

    // Everything but the terrain's name comes from the copy, which has no place for it. The script
    // path is the one the view got from the last read, so a mission that was read writes its
    // script block again.
    MissionSave saver(const std::string& terrainFile)
    {
        MissionSave save;
        save.terrainFile = terrainFile;
        save.scriptPath = view->scriptPath;
        save.view = view;
        save.paths = &paths;
        save.roads = &roads;
        save.drawList = &view->world()->drawList;
        save.surfaces = view->surfaceQualities();
        return save;
    }

    // Writes the present state each time, so two calls around an action show whether it changed
    // anything that a mission file holds.
    std::string text(const std::string& terrainFile)
    {
        return writtenText([&](FILE* file) { writeMissionText(file, saver(terrainFile)); });
    }
};

} // namespace

TEST_F(MissionFileTest, TheSampleMissionSavesAsItWasRead)
{
    readRoadTypes(fileText(std::string(GS_DATA_DIR) + "/roadtype.txt"));
    const std::string sample = fileText(std::string(GS_DATA_DIR) + "/sample.msa");
    MissionCopy first;
    MissionLoad load = first.loader();
    ASSERT_TRUE(readMissionFile(std::string(GS_DATA_DIR) + "/sample.msa", load)) << load.error;
    EXPECT_EQ(load.terrainFile, "sample.MRM");
    const std::string saved = first.text("sample.MRM");
    // Compared byte for byte, which makes the sample a record of the format: a change to the
    // writer's spacing or order shows up here even if the reader would still accept it.
    EXPECT_EQ(saved, sample);

    // What was read, block by block.
    FogRecord fog;
    first.view->getFog(&fog);
    // The altitude comes last in the record, after the four colour bytes.
    EXPECT_EQ(fog, (FogRecord{10.0f, 280.0f, 0.8f, 200, 210, 230, 128, 1.0f}));
    EXPECT_EQ(first.view->world()->weather, 3);
    const SurfaceEntry& mud = first.view->surfaceQualities()->table.entries[2];
    EXPECT_EQ(first.view->surfaceQualities()->table.count, 4);
    EXPECT_STREQ(mud.name, "Mud");
    EXPECT_EQ(mud.friction, 0.45f);
    EXPECT_STREQ(first.view->surfaceQualities()->table.entries[3].name, "Shallow water");
    ASSERT_EQ(gEnvSoundCount, 2);
    EXPECT_STREQ(gEnvSounds[1].name, "crickets");
    ASSERT_EQ(first.roads.size(), 1u);
    // The cast to a reference throws if the object is no road, so a wrong type ends the test
    // instead of reading foreign memory.
    const CEditRoad& road = dynamic_cast<const CEditRoad&>(*first.roads[0]);
    EXPECT_STREQ(road.getName(), "RidgeRoad");
    EXPECT_EQ(road.roadType, 0);
    ASSERT_EQ(road.getKnots()->size(), 3u);
    EXPECT_EQ((*road.getKnots())[0].handleOut, (CVector3{140, 2, 100}));
    ASSERT_EQ(first.paths.size(), 1u);
    EXPECT_EQ(first.paths[0]->getPointList()->size(), 3u);
    ASSERT_EQ(gLightObjects.size(), 2u);
    EXPECT_EQ(gLightObjects[1]->radius, 20.0);
    EXPECT_EQ(gLightObjects[0]->prelight, 1);
    EXPECT_STREQ(first.view->scriptPath, "sample.FSM");
    std::vector<std::string> objects;
    CPtrList<CObjectHeader>& placed = first.view->world()->objectList;
    for (CObjectHeader* object = placed.first(); object != nullptr; object = placed.next())
    {
        objects.push_back(std::string(object->name()) + "=" +
                          static_cast<CEntity*>(object)->getMissionName());
    }
    EXPECT_EQ(objects,
              (std::vector<std::string>{
                  "walker.stf=Player", "hut.stf=Tower", "tree.stf=OldOak", "mine.stf=RoadMine",
                  "gate.stf=NorthGate", "fence.stf=EastFence", "pine.stf=TallPine",
                  "trafficlight.stf=Crossing", "switch.stf=GateSwitch", "regen.stf=Regenerator",
                  "ctfbase.stf=HomeBase", "ctfflag.stf=HomeFlag", "potato.stf=HotPotato",
                  "aspen.stf=Aspen", "pillbox.stf=Pillbox", "dart.vdf=Dart"}));
    // The User_Header block's object is marked the user object, so it is written back as one.
    EXPECT_EQ(static_cast<CActor*>(placed.first())->isUserObject(), 1);
    // The call to first() just before restarted the walk at the walker, so this next() gives the
    // hut and the next() further down the tree. A walk added in between would shift both.
    CObjectHeader* tower = placed.next();
    ASSERT_NE(tower->soundRecord, nullptr);
    EXPECT_EQ(tower->soundRecord->third, 60.0);
    EXPECT_EQ(static_cast<CEntity*>(tower)->cash, 250.0f);
    EXPECT_EQ(placed.next()->transform.m[0][2], -1.0f);

    // A second load and save of the saved text gives the same bytes.
    gLightObjects.clear();
    MissionCopy second;
    MissionLoad again = second.loader();
    ASSERT_TRUE(readMissionText("resaved.msa", saved, again)) << again.error;
    EXPECT_EQ(second.text("sample.MRM"), saved);
    // The lights are in a global list that outlives both copies; left there, they would be found
    // by whichever test runs next in this process.
    gLightObjects.clear();
}

TEST_F(MissionFileTest, ObjectsKeepEmptyNamesAndTheirSounds)
{
    MissionCopy first;
    // The shortest text that brings the reader past the terrain file, so that the blocks under
    // test can follow it directly.
    const std::string head = "World_Data { } Sky { Sky_Texture: a Horizon_Texture: b "
                             "Horizon_Height: 1 } Surfaces { } Terrain_File { File: R.MRM } ";
    MissionLoad load = first.loader();
    ASSERT_TRUE(readMissionText(
        "r.msa",
        head + "Object_Header { File: tank.stf Name: Alpha Team: 2 Sticky_Sound: hum 1 2 3 } "
               "Object_Header { File: missing.stf Name: Lost } "
               "Object_Header { Transform { 1; 0; 0; 0; 1; 0; 0; 0; 1; 5; 6; 7; } File: crate.stf "
               "Cash: 25 } "
               "Object_Header { File: barrel.stf Name: Last }",
        load))
        << load.error;
    // This text holds the block of missing.stf as well. The second loader fails on it in the same
    // way and keeps it again, which is why the last comparison can ask for equal text although an
    // object was never made.
    const std::string saved = first.text("R.MRM");
    MissionCopy second;
    MissionLoad again = second.loader();
    ASSERT_TRUE(readMissionText("r.msa", saved, again)) << again.error << "\n" << saved;
    std::vector<std::string> names;
    CPtrList<CObjectHeader>& objects = second.view->world()->objectList;
    for (CObjectHeader* object = objects.first(); object != nullptr; object = objects.next())
    {
        names.push_back(std::string(object->name()) + "=" +
                        static_cast<CEntity*>(object)->getMissionName());
    }
    // The object that could not be made is passed over; the one without a name keeps none.
    EXPECT_EQ(names, (std::vector<std::string>{"tank.stf=Alpha", "crate.stf=", "barrel.stf=Last"}));
    CObjectHeader* tank = objects.first();
    ASSERT_NE(tank->soundRecord, nullptr);
    EXPECT_STREQ(tank->soundRecord->name, "hum");
    EXPECT_EQ(tank->soundRecord->third, 3.0);
    // Continues the walk begun by first() for the tank, so it gives the crate with its 25 in cash.
    EXPECT_EQ(static_cast<CEntity*>(objects.next())->cash, 25.0f);
    EXPECT_EQ(second.text("R.MRM"), saved);
}

// The sample's objects stand on the painted playing area at ground height, its lights above it.
TEST_F(MissionFileTest, TheSampleObjectsStandOnTheTerrain)
{
    const std::string bytes = fileText(std::string(GS_DATA_DIR) + "/SAMPLE.MRM");
    // A terrain of the test's own, read from the bytes: the loaders of MissionCopy leave the
    // terrain out, so the mission's view has none of these heights.
    CTerrain terrain;
    ASSERT_TRUE(terrain.readTerrainFile(
        "SAMPLE.MRM", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    MissionCopy mission;
    MissionLoad load = mission.loader();
    ASSERT_TRUE(readMissionFile(std::string(GS_DATA_DIR) + "/sample.msa", load)) << load.error;
    // Asks for the ground under a point from a height of 1.0e16, far above the objects, so that an
    // object's own height has no influence on the answer.
    auto ground = [&](const CVector3& at)
    { return terrain.groundAt(at.x, 1.0e16f, at.z, nullptr, nullptr, true); };
    auto onPlayingArea = [&](const CVector3& at)
    {
        // The area runs from 1536 to 2560 on both axes, a square of 1024 around (2048, 2048), with
        // the edges left out. Within it the quadrant under the point must also have a zone. The
        // range is tested first, so a cluster is looked up only for points inside it.
        return at.x > 1536.0f && at.x < 2560.0f && at.z > 1536.0f && at.z < 2560.0f &&
               terrain.getCluster(terrain.clusterIndexAt(at.x, at.z))
                       ->getQuadrantZone(at.x, at.z) != nullptr;
    };
    CPtrList<CObjectHeader>& placed = mission.view->world()->objectList;
    // Without objects the loop below would pass without having checked anything.
    ASSERT_FALSE(placed.isEmpty());
    for (CObjectHeader* object = placed.first(); object != nullptr; object = placed.next())
    {
        SCOPED_TRACE(object->name());
        const CVector3 at = object->transform.row(3);
        EXPECT_TRUE(onPlayingArea(at));
        EXPECT_NEAR(at.y, ground(at), 0.3f);
    }
    ASSERT_EQ(gLightObjects.size(), 2u);
    for (const auto& light : gLightObjects)
    {
        const CVector3 at = light->transform.row(3);
        EXPECT_TRUE(onPlayingArea(at));
        EXPECT_GT(at.y, ground(at) + 2.0f);
    }
    gLightObjects.clear();
}

// A view's initialisation makes the tree manager; a mission's trees join it (those of an earlier
// mission leave it); the published world takes the regenerators.
TEST_F(MissionFileTest, LoadedTreesJoinTheTreeManager)
{
    MissionCopy mission;
    ASSERT_NE(gTreeManager, nullptr);
    // Must come before the check of gRegenList, as publishing is what points that global at this
    // view's list.
    mission.view->publishGlobals(true);
    EXPECT_EQ(gRegenList, &mission.view->world()->extraList);
    for (int pass = 0; pass < 2; ++pass)
    {
        MissionLoad load = mission.loader();
        load.loadObject = [](const char* file) -> CObjectHeader*
        {
            const std::string name = file;
            return name == "tree.stf" || name == "pine.stf"
                       ? static_cast<CObjectHeader*>(new CTree(file, nullptr))
                       : new CEntity(file, nullptr, 0);
        };
        ASSERT_TRUE(readMissionFile(std::string(GS_DATA_DIR) + "/sample.msa", load)) << load.error;
        // Two in both passes: tree.stf and pine.stf are the only files made as trees here, while
        // aspen.stf becomes a plain entity. If the first load's trees stayed in the manager, the
        // second pass would count four.
        EXPECT_EQ(gTreeManager->treeCount(), 2);
        gLightObjects.clear();
    }
}

// A second load of the same mission gives the mission once: its objects, lights, road and path
// replace the first load's instead of joining them.
TEST_F(MissionFileTest, ALoadReplacesTheMissionItReadsOver)
{
    readRoadTypes(fileText(std::string(GS_DATA_DIR) + "/roadtype.txt"));
    MissionCopy mission;
    MissionLoad first = mission.loader();
    ASSERT_TRUE(readMissionFile(std::string(GS_DATA_DIR) + "/sample.msa", first)) << first.error;
    // Holds the whole mission after one load, so the comparison after the second catches anything
    // that doubled. The counts below then name the kind of thing that did.
    const std::string once = mission.text("sample.MRM");
    MissionLoad second = mission.loader();
    ASSERT_TRUE(readMissionFile(std::string(GS_DATA_DIR) + "/sample.msa", second));
    EXPECT_EQ(mission.text("sample.MRM"), once);
    EXPECT_EQ(gLightObjects.size(), 2u);
    EXPECT_EQ(mission.roads.size(), 1u);
    EXPECT_EQ(mission.paths.size(), 1u);
    gLightObjects.clear();
}

// Each load takes its terrain's zones in place of the last terrain's: loaded twice, the terrain
// saves the file's zones once; a terrain file that does not load leaves the zones as they were.
TEST_F(MissionFileTest, ALoadedTerrainHasOnlyItsFilesZones)
{
    readRoadTypes(fileText(std::string(GS_DATA_DIR) + "/roadtype.txt"));
    CTempFolder folder;
    const std::string terrainBytes = fileText(std::string(GS_DATA_DIR) + "/SAMPLE.MRM");
    folder.write("sample.msa", fileText(std::string(GS_DATA_DIR) + "/sample.msa"));
    // The mission names its terrain sample.MRM, while the data folder spells the file SAMPLE.MRM.
    // It is written here under the mission's spelling, beside the mission, where the reader looks
    // for it.
    folder.write("sample.MRM", terrainBytes);
    MissionCopy mission;
    for (int pass = 0; pass < 2; ++pass)
    {
        MissionLoad load = mission.loader();
        load.loadTerrain = true;
        ASSERT_TRUE(readMissionFile(folder / "sample.msa", load)) << load.error;
        gLightObjects.clear();
    }
    CTerrain& terrain = *mission.view->terrain();
    // Two loads of a terrain with two zones: a list that only grew would hold four.
    EXPECT_EQ(terrain.zones->listCount, 2);
    terrain.setName("saved.MRM");
    ASSERT_TRUE(terrain.saveFileIn(folder.path() + "/"));
    // Only the first 16 + 2 * 128 = 272 bytes are compared, so the test says nothing about what
    // follows them.
    EXPECT_EQ(folder.read("saved.MRM").substr(0, 16 + 2 * 128),
              terrainBytes.substr(0, 16 + 2 * 128));

    std::filesystem::remove(folder / "sample.MRM");
    // The address is kept besides the count, because a failing load must leave the very same list
    // in place, not a new one with as many zones.
    const CZoneList* zones = terrain.zones.get();
    MissionLoad load = mission.loader();
    load.loadTerrain = true;
    readMissionFile(folder / "sample.msa", load);
    gLightObjects.clear();
    // The boxes from the load without a terrain file are not what is tested, so they are dropped.
    platform.userInterface().clearMessageBoxes();
    EXPECT_EQ(terrain.zones.get(), zones);
    EXPECT_EQ(terrain.zones->listCount, 2);
}

TEST_F(MissionFileTest, ADamagedMissionIsReportedAndChangesNothing)
{
    readRoadTypes(fileText(std::string(GS_DATA_DIR) + "/roadtype.txt"));
    const std::string sample = fileText(std::string(GS_DATA_DIR) + "/sample.msa");
    CTempFolder folder;
    std::string random;
    for (int i = 0; i < 4000; ++i)
    {
        // Bytes from a fixed formula, so the expected message can be written down. They begin 13,
        // 151, 38: the first is a carriage return and passed over as white space, the second
        // cannot be printed and shows as "?", the third is "&". That is how the quoted text
        // starts.
        random += static_cast<char>((i * 7919 + 13) % 251);
    }
    std::string badRoad = sample;
    badRoad.replace(badRoad.find("Curved {"), 8, "Curved }");
    std::string badLight = sample;
    // Replaces only the 16 characters up to the 20, so ".000000" stays behind the brace. That
    // gives the "{.000000" at which the reader stops.
    badLight.replace(badLight.find("Light_Radius:\t20"), 16, "Light_Radius: {");
    const struct
    {
        std::string name;
        std::string text; // none: a folder of that name
        std::string error;
    } cases[] = {
        {"empty.msa", "", "empty.msa:1: the file ends where World_Data was expected"},
        {"surfaces.msa", sample.substr(0, 1500),
         "surfaces.msa:81: the file ends where the end of the Surfaces block was expected"},
        {"half.msa", sample.substr(0, 2000),
         "half.msa:109: reading stopped at \"Road\" (expected the end of the mission)"},
        {"random.msa", random,
         "random.msa:1: reading stopped at \"?&???X?q????2?K?d?}\" (expected World_Data)"},
        {"road.msa", badRoad,
         "road.msa:109: reading stopped at \"Road\" (expected the end of the mission)"},
        // The light reads up to its bad radius; what follows is no block.
        {"light.msa", badLight,
         "light.msa:377: reading stopped at \"{.000000\" (expected the end of the mission)"},
        {"folder.msa", "", "folder.msa: is a folder, not a mission file"},
        {"missing.msa", "", ""}, // the box's own words say it all
    };
    MissionCopy mission;
    MissionLoad load = mission.loader();
    ASSERT_TRUE(readMissionFile(std::string(GS_DATA_DIR) + "/sample.msa", load));
    // The state that each damaged file must leave as it is. All cases share one mission, so a case
    // that changed something would also make those after it fail.
    const std::string before = mission.text("sample.MRM");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.name == "folder.msa")
        {
            std::filesystem::create_directory(folder / c.name);
        }
        else if (c.name != "missing.msa")
        {
            folder.write(c.name, c.text);
        }
        MissionLoad damaged = mission.loader();
        // An old message must be replaced or cleared by the load, even for the file that is not
        // there, where no text is expected.
        damaged.error = "stale";
        EXPECT_FALSE(readMissionFile(folder / c.name, damaged));
        // The expected texts begin with the file's name, so joining them to the folder gives the
        // full path that the message starts with.
        EXPECT_EQ(damaged.error, c.error.empty() ? "" : folder / c.error);
        EXPECT_EQ(mission.text("sample.MRM"), before);
        EXPECT_EQ(gLightObjects.size(), 2u);
    }
    gLightObjects.clear();
}

TEST_F(MissionFileTest, EnvironmentSoundsAreEachMissionsOwn)
{
    const std::string head = "World_Data { } Sky { Sky_Texture: a Horizon_Texture: b "
                             "Horizon_Height: 1 } Surfaces { } Terrain_File { File: R.MRM } ";
    read(head + "Audio_Data { Global_Env_Sound: wind 1 2 Global_Env_Sound: rain 3 4 }");
    read(head + "Audio_Data { Global_Env_Sound: owls 5 6 }");
    // One, not three: the second mission's sounds start the table anew instead of following wind
    // and rain.
    ASSERT_EQ(gEnvSoundCount, 1);
    EXPECT_STREQ(gEnvSounds[0].name, "owls");
    EXPECT_EQ(gEnvSounds[0].second, 6.0);
}

TEST_F(MissionFileTest, VehiclesKeepTheirDriversAndLabelThem)
{
    const std::string head = "World_Data { } Sky { Sky_Texture: a Horizon_Texture: b "
                             "Horizon_Height: 1 } Surfaces { } Terrain_File { File: R.MRM } ";
    const auto loadCars = [](MissionCopy& copy)
    {
        MissionLoad load = copy.loader();
        // Every file becomes a car here, whatever its name, because the standard loader makes only
        // dart.vdf one.
        load.loadObject = [](const char* file) -> CObjectHeader*
        { return new CCar(file, nullptr); };
        return load;
    };
    MissionCopy first;
    MissionLoad load = loadCars(first);
    ASSERT_TRUE(readMissionText(
        "r.msa",
        head + "Object_Header { File: a.vdf Driver: walker.stf Driver_ID: Joe Name: Red } "
               "Object_Header { File: b.vdf Driver: walker.stf Name: Alpha } "
               "Object_Header { File: c.vdf Driver: None Driver_ID: None Name: Empty } "
               "Object_Header { File: d.vdf Driver: NONE Name: Odd }",
        load))
        << load.error;
    const std::string saved = first.text("R.MRM");
    MissionCopy second;
    MissionLoad again = loadCars(second);
    ASSERT_TRUE(readMissionText("r.msa", saved, again)) << again.error << "\n" << saved;
    std::vector<std::string> seen;
    CPtrList<CObjectHeader>& objects = second.view->world()->objectList;
    for (CObjectHeader* object = objects.first(); object != nullptr; object = objects.next())
    {
        CCar* car = static_cast<CCar*>(object);
        // Each car is put down as driver file, driver label, mission name and seat.
        // "walker.stf/Alpha/Alphacar/in" is the second car, and the two empty fields in
        // "//Empty/out" show that the driver "None" leaves neither a file nor a label.
        seen.push_back(std::string(car->driverFile) + "/" + car->getDriverLabel() + "/" +
                       car->getMissionName() +
                       ((car->stateFlags & CCombatVehicle::DRIVERLESS) ? "/out" : "/in"));
    }
    // Without a Driver_ID the driver takes the vehicle's name, which gains "car"; "NONE" is a
    // driver name that still leaves the seat empty.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"walker.stf/Joe/Red/in", "walker.stf/Alpha/Alphacar/in",
                                        "//Empty/out", "NONE/Odd/Oddcar/out"}));
    EXPECT_EQ(second.text("R.MRM"), saved);
    // Each vehicle gives two labels, its own and then its driver's. A car without a driver still
    // gives an empty second one, so the labels stay in pairs.
    EXPECT_EQ(collectLinkLabels(second.view->world()->drawList),
              (std::vector<std::string>{"Red", "Joe", "Alphacar", "Alpha", "Empty", "", "Oddcar",
                                        "Odd"}));
}

// Every number of the mission is checked against what its field holds: a value outside (NaN,
// infinities, 1e38 among them) stops the load with its line, and the mission loaded before stays.
TEST_F(MissionFileTest, NumbersOutsideTheirFieldsAreRefusedWithTheirLine)
{
    readRoadTypes(fileText(std::string(GS_DATA_DIR) + "/roadtype.txt"));
    const std::string sample = fileText(std::string(GS_DATA_DIR) + "/sample.msa");
    // The first text must occur in the sample where it is meant to, since the first hit is
    // replaced; "Team: 1" therefore carries the start of the next line to pick out its object. The
    // third is only the beginning of the refusal, which may go on after it.
    const struct
    {
        const char* was; // the sample's text, and what replaces it
        const char* now;
        const char* refusal;
    } cases[] = {
        {"Fog_Min:\t10.00", "Fog_Min:\tnan",
         "Fog_Min: nan is out of range: the field holds numbers from 0 to 1000000"},
        {"Fog_Max:\t280.00", "Fog_Max:\tinf", "Fog_Max: inf is out of range"},
        {"Fog_Intensity:\t0.80", "Fog_Intensity:\t-0.5", "Fog_Intensity: -0.5 is out of range"},
        {"Fog_Red:\t200", "Fog_Red:\t0x100000000",
         "Fog_Red: 0x100000000 is out of range: the field holds numbers from -2147483648 to "
         "2147483647"},
        {"Underground_Fog_Altitude:\t0.000000", "Underground_Fog_Altitude:\t-1e38",
         "Underground_Fog_Altitude: -1e38 is out of range"},
        {"Light_Red:\t255   ", "Light_Red:\t99999999999999   ",
         "Light_Red: 99999999999999 is out of range: the field holds numbers from -2147483648 to "
         "2147483647"},
        {"Light_Ambiant:\t0.35", "Light_Ambiant:\tnan",
         "Light_Ambiant: nan is not a finite number"},
        {"Light_X:\t-0.44", "Light_X:\t1e38", "Light_X: 1e38 is out of range"},
        {"Underground_Light_Ambiant:\t0.20", "Underground_Light_Ambiant:\tnan",
         "Underground_Light_Ambiant: nan is out of range"},
        {"Clipping_Plane:\t300", "Clipping_Plane:\t-1",
         "Clipping_Plane: -1 is out of range: the field holds numbers from 0 to 65535"},
        {"Water_Level:\t2.00", "Water_Level:\tinf", "Water_Level: inf is out of range"},
        {"Water_Anim_Rate:\t0.50", "Water_Anim_Rate:\t2e6",
         "Water_Anim_Rate: 2e6 is out of range: the field holds numbers up to 1000000"},
        {"Water_Alpha:\t160", "Water_Alpha:\t4294967296",
         "Water_Alpha: 4294967296 is out of range"},
        {"Color:\t60,60,64", "Color:\t60,-3000000000,64",
         "Color 60,-3000000000,64 is out of range"},
        {"Horizon_Height:\t0.500000", "Horizon_Height:\tnan",
         "Horizon_Height: nan is out of range"},
        {"NumEntries:\t4", "NumEntries:\t-1", "NumEntries -1 is out of range"},
        {"NumEntries:\t4", "NumEntries:\t9", "NumEntries 9 is not the 4 surfaces the block holds"},
        {"Index:\t3", "Index:\t4294967296", "Index 4294967296 is out of range"},
        {"Global_Env_Sound: wind \t 0.50", "Global_Env_Sound: wind \t inf",
         "Global_Env_Sound: inf is out of range"},
        {"100.000000; 2.000000; 100.000000;", "1e38; 2.000000; 100.000000;",
         "point 1e38 is out of range"},
        {"2224.000000; 5.000000; 1632.000000;", "nan; inf; -inf;", "Transform nan is out of range"},
        {"Cash: 250.000000", "Cash: -inf", "Cash: -inf is not a finite number"},
        {"Team: 1\n\tCash", "Team: 99999999999\n\tCash",
         "Team: 99999999999 is out of range: the field holds numbers from -2147483648 to "
         "2147483647"},
        {"Light_Radius:\t12.500000", "Light_Radius:\t-1e38", "Light_Radius: -1e38 is out of range"},
        {"Light_Red:\t120", "Light_Red:\t99999999999999", "Light_Red: 99999999999999 is out of"},
    };
    MissionCopy mission;
    MissionLoad first = mission.loader();
    ASSERT_TRUE(readMissionFile(std::string(GS_DATA_DIR) + "/sample.msa", first)) << first.error;
    const std::string before = mission.text("sample.MRM");
    CTempFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.now);
        std::string text = sample;
        const size_t at = text.find(c.was);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::strlen(c.was), c.now);
        const int line = 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n'));
        folder.write("M.msa", text);
        MissionLoad load = mission.loader();
        EXPECT_FALSE(readMissionFile(folder / "M.msa", load));
        const std::string where = folder / ("M.msa:" + std::to_string(line) + ": ");
        // The message is cut to the length of what is expected, which lets a case leave out the
        // end of a long refusal.
        EXPECT_EQ(load.error.substr(0, where.size() + std::strlen(c.refusal)), where + c.refusal);
        EXPECT_EQ(mission.text("sample.MRM"), before);
    }
    gLightObjects.clear();
}

namespace
{

// The sample with one text replaced, loaded over a copy of the sample: false with the error when
// the load stops.
bool loadSampleWith(MissionCopy& mission,
                    const char* was,
                    const std::string& now,
                    std::string& error)
{
    // Starts from the unchanged sample each time, so the replacements of earlier calls do not add
    // up. Only the mission passed in carries over from call to call.
    std::string text = fileText(std::string(GS_DATA_DIR) + "/sample.msa");
    const size_t at = text.find(was);
    // The ASSERT macros return without a value and so cannot be used in a function that returns
    // bool. If the text is not found, the failure is noted here, and replace() then throws.
    EXPECT_NE(at, std::string::npos) << was;
    text.replace(at, std::strlen(was), now);
    CTempFolder folder;
    folder.write("M.msa", text);
    MissionLoad load = mission.loader();
    const bool read = readMissionFile(folder / "M.msa", load);
    // Cuts off the temporary folder, whose name changes from run to run, so that callers can
    // compare from "M.msa:" on. With an empty error find() gives npos, and the smaller of that and
    // the size 0 leaves an empty string.
    error = load.error.substr(std::min(load.error.size(), load.error.find("M.msa:")));
    return read;
}

} // namespace

// A colour is read as an integer of which the colour keeps the low 8 bits, in every colour of
// World_Data, the water and the surfaces; the sun's levels are read and limited to 0 to 1, the
// water's rates and level taken as 0 when negative.
TEST_F(MissionFileTest, ColoursKeepTheirLowEightBitsAndLevelsTheirLimits)
{
    MissionCopy mission;
    // Loads replace the contents of this view, not the view itself, so the reference and the
    // lambdas that use it hold for every case.
    CTerrainEditorView& into = *mission.view;
    const auto fog = [&into](bool underground)
    {
        FogRecord record;
        underground ? into.getUndergroundFog(&record) : into.getFog(&record);
        return record;
    };
    // Packs three channels into one int so that a single comparison covers them all: a change to
    // red shows whether green and blue were left alone.
    const auto rgb = [](const uint8_t colour[3])
    { return colour[0] << 16 | colour[1] << 8 | colour[2]; };
    const struct
    {
        const char* was;
        const char* now;
        // Called after the load, so it reads the value the case has just set, not the one from
        // when the table was built.
        std::function<int()> value;
        int expected;
    } cases[] = {
        {"Fog_Blue:\t230", "Fog_Blue:\t300", [&] { return int(fog(false).blue); }, 44},
        {"Fog_Red:\t200", "Fog_Red:\t0x100", [&] { return int(fog(false).red); }, 0},
        {"Fog_Alpha:\t128", "Fog_Alpha:\t-1", [&] { return int(fog(false).alpha); }, 255},
        {"Underground_Fog_Green:\t0", "Underground_Fog_Green:\t0x1FF",
         [&] { return int(fog(true).green); }, 255},
        {"Light_Blue:\t220   ", "Light_Blue:\t257   ", [&] { return rgb(into.sun.colour); },
         255 << 16 | 240 << 8 | 1},
        {"Underground_Light_Red:\t90   ", "Underground_Light_Red:\t-2   ",
         [&] { return rgb(into.undergroundColour); }, 254 << 16 | 90 << 8 | 110},
        {"Water_Alpha:\t160", "Water_Alpha:\t256", [] { return int(CTerrain::getWaterAlpha()); },
         0},
        {"Color:\t60,60,64", "Color:\t300,250,255",
         [&] { return rgb(into.surfaceQualities()->table.entries[0].colour); },
         44 << 16 | 250 << 8 | 255},
        {"Light_Ambiant:\t0.35", "Light_Ambiant:\t-0.2", [&] { return int(into.sun.ambient); }, 0},
        {"Light_Diffuse:\t0.70", "Light_Diffuse:\t300", [&] { return int(into.sun.diffuse); }, 1},
        {"Water_Level:\t2.00", "Water_Level:\t-5e6",
         [] { return int(CTerrain::getWaterActivationLevel()); }, 0},
        {"Water_Tidal_Rate:\t0.00", "Water_Tidal_Rate:\t-1e30",
         [] { return int(CTerrain::getTidalFlowRate()); }, 0},
    };
    // In numbers: 300 is 256 + 44 and keeps 44, 0x100 and 256 keep 0, 257 keeps 1, 0x1FF keeps
    // 255, and the negative -1 and -2 become 255 and 254. Levels do not wrap in this way: a
    // diffuse of 300 stops at 1 and a water level of -5e6 at 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.now);
        std::string error;
        ASSERT_TRUE(loadSampleWith(mission, c.was, c.now, error)) << error;
        EXPECT_EQ(c.value(), c.expected);
    }
    gLightObjects.clear();
}

// Values their fields hold are read as written and kept by the next save; a reflection map is a
// texture of the data files, whose names name no folder.
TEST_F(MissionFileTest, ValuesTheirFieldsHoldAreKeptAndReflectionMapsArePlainNames)
{
    MissionCopy mission;
    // Shows what the next save makes of each value: 0x10 is taken as hexadecimal and comes out as
    // 16.00, a count of 4.5 as 4, and 1e38 as the float nearest to it with all its digits.
    const struct
    {
        const char* was;
        std::string now;
        const char* saved;
    } kept[] = {
        {"Team: 1\n\tCash", "Team: -1\n\tCash", "\tTeam: -1\n"},
        {"Team: 1\n\tCash", "Team: 99999\n\tCash", "\tTeam: 99999\n"},
        {"Fog_Min:\t10.00", "Fog_Min:\t0x10", "\tFog_Min:\t16.00\n"},
        {"NumEntries:\t4", "NumEntries:\t4.5", "\tNumEntries:\t4\n"},
        {"Cash: 250.000000", "Cash: 1e38",
         "\tCash: 99999996802856924650656260769173209088.000000\n"},
        {"Index:\t3", "Index:\t100000", "\t\tIndex:\t100000\n"},
    };
    for (const auto& c : kept)
    {
        SCOPED_TRACE(c.now);
        std::string error;
        ASSERT_TRUE(loadSampleWith(mission, c.was, c.now, error)) << error;
        EXPECT_NE(mission.text("sample.MRM").find(c.saved), std::string::npos);
    }
    // Each of these must stop the load with its line, and the check after it shows that the map
    // name loaded before is still there. The description's length of 14 takes in both quotes and
    // the zero byte, at which a plain literal would end.
    const struct
    {
        const char* was;
        std::string now;
        const char* refusal;
    } refused[] = {
        // The description is a C string: a zero byte would end it.
        {"\"Ridge patrol\"", std::string("\"Ridge\0patrol\"", 14),
         "M.msa:2: Mission_Description: holds a zero byte, which a description cannot hold"},
        {"Reflection_Map:\tenvtest1.tga", "Reflection_Map:\t../../../../etc/passwd",
         "M.msa:37: Reflection_Map: ../../../../etc/passwd is not a plain file name: a reflection "
         "map is a texture of the data files"},
        {"Underground_Reflection_Map:\tenvtest1.tga", "Underground_Reflection_Map:\tsub/lake.tga",
         "M.msa:38: Underground_Reflection_Map: sub/lake.tga is not a plain file name"},
        {"Reflection_Map:\tenvtest1.tga", "Reflection_Map:\t..", "M.msa:37: Reflection_Map: .. is"},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.now);
        std::string error;
        EXPECT_FALSE(loadSampleWith(mission, c.was, c.now, error));
        EXPECT_EQ(error.substr(0, std::strlen(c.refusal)), c.refusal);
        EXPECT_STREQ(mission.view->reflectionMap, "envtest1.tga");
    }
    gLightObjects.clear();
}

// The terrain file is named as every other file of a mission is: a plain name, read beside the
// mission or among the records, never a path out of the mission's folder.
TEST_F(MissionFileTest, TheTerrainFileIsAPlainName)
{
    const std::string head = "World_Data { } Sky { Sky_Texture: a Horizon_Texture: b "
                             "Horizon_Height: 1 } Surfaces { }\nTerrain_File { File: ";
    // The limit of 16 characters is tried from both sides: "sixteen_chars.MR" has exactly 16 and
    // is read, "seventeen_char.MR" has 17 and is refused. Separators of either kind, a drive
    // letter and two dots anywhere, as in "R..MRM", are enough for a refusal.
    const struct
    {
        const char* name;
        const char* refusal; // empty: read
    } cases[] = {
        {"R.MRM", ""},
        {"sixteen_chars.MR", ""},
        {"../../OUT.MRM", "is not a plain file name: the terrain file lies beside the mission"},
        {"sub/R.MRM", "is not a plain file name"},
        {"/tmp/R.MRM", "is not a plain file name"},
        {"..\\R.MRM", "is not a plain file name"},
        {"C:R.MRM", "is not a plain file name"},
        {"R..MRM", "is not a plain file name"},
        {".", "is not a plain file name"},
        {"..", "is not a plain file name"},
        {"seventeen_char.MR", "is longer than the 16 characters a terrain file's name holds"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MissionLoad load = loader();
        // Set beforehand so that a refusal can be seen to leave the name alone; an accepted name
        // overwrites it.
        load.terrainFile = "before.MRM";
        const bool read = readMissionText("ridge.msa", head + c.name + " }", load);
        EXPECT_EQ(read, c.refusal[0] == '\0');
        if (read)
        {
            EXPECT_EQ(load.terrainFile, c.name);
        }
        else
        {
            const std::string expected =
                std::string("ridge.msa:2: File: ") + c.name + " " + c.refusal;
            EXPECT_EQ(load.error.substr(0, expected.size()), expected);
            EXPECT_EQ(load.terrainFile, "before.MRM");
        }
    }
}

// Objects whose files cannot be made are kept as their blocks: the save writes the sample back
// byte for byte, each kept block in its place, and the link file still labels them; a load that
// stops in a damaged file gives the kept blocks back with the rest of the mission.
TEST_F(MissionFileTest, ObjectsThatDoNotLoadAreWrittenBackInTheirPlaces)
{
    readRoadTypes(fileText(std::string(GS_DATA_DIR) + "/roadtype.txt"));
    const std::string sample = fileText(std::string(GS_DATA_DIR) + "/sample.msa");
    MissionCopy whole;
    MissionLoad all = whole.loader();
    ASSERT_TRUE(readMissionText("sample.msa", sample, all)) << all.error;
    // The labels of the mission with every object made, against which the labels with kept blocks
    // are measured.
    const std::vector<std::string> labels = collectLinkLabels(whole.view->world()->drawList);
    gLightObjects.clear();

    // The user object, the first object, two in the middle and the last cannot be made.
    const std::set<std::string> failing = {"walker.stf", "hut.stf", "tree.stf", "pine.stf",
                                           "dart.vdf"};
    MissionCopy mission;
    MissionLoad load = mission.loader();
    // A copy of the standard callback, taken before it is replaced. The new one refers to this
    // copy and to the set by reference, so both must live as long as the load does.
    const auto made = load.loadObject;
    load.loadObject = [&](const char* file) -> CObjectHeader*
    { return failing.count(file) != 0 ? nullptr : made(file); };
    CTempFolder folder;
    folder.write("sample.msa", sample);
    platform.userInterface().clearMessageBoxes();
    ASSERT_TRUE(readMissionFile(folder / "sample.msa", load)) << load.error;
    EXPECT_EQ(platform.userInterface().messageBoxes(),
              (std::vector<RecordedMessageBox>{
                  {"These objects could not be loaded and are kept as the mission file holds "
                   "them; the next save writes them back unchanged: Player (walker.stf), Tower "
                   "(hut.stf), OldOak (tree.stf), TallPine (pine.stf), Dart (dart.vdf)",
                   EDITOR_TITLE, MessageButtons::OK, MessageIcon::EXCLAMATION}}));
    // The sample's own bytes are asked for, so each kept block must return to its place and with
    // its spacing: one at the front, one at the end and the others between objects that were made.
    EXPECT_EQ(mission.text("sample.MRM"), sample);
    std::vector<std::string> kept =
        collectLinkLabels(mission.view->world()->drawList, mission.view->world()->unloadedObjects);
    // The car's driver label is its own object's: a kept car gives its name alone.
    std::vector<std::string> expected = labels;
    // Takes out the single label after "Dart", which is the driver's; all the others must be there
    // in the same order.
    expected.erase(std::find(expected.begin(), expected.end(), "Dart") + 1);
    EXPECT_EQ(kept, expected);

    // A damaged file read over it leaves the kept blocks as they were.
    folder.write("damaged.msa", sample.substr(0, 2000));
    // Uses the standard callback, which could make every object. The kept blocks must come back
    // because the load failed, not because the objects fail again.
    MissionLoad damaged = mission.loader();
    EXPECT_FALSE(readMissionFile(folder / "damaged.msa", damaged));
    EXPECT_EQ(mission.text("sample.MRM"), sample);
    // A mission read whole over it leaves none of them.
    MissionLoad again = mission.loader();
    ASSERT_TRUE(readMissionFile(folder / "sample.msa", again)) << again.error;
    // This time all the files gave objects, so a block still kept would write its object twice.
    EXPECT_TRUE(mission.view->world()->unloadedObjects.empty());
    EXPECT_EQ(mission.text("sample.MRM"), sample);
    gLightObjects.clear();
}

// Every text field of the sample at the longest the editor lets a user type, with the quotes,
// braces and spaces each may hold: saved, loaded again and saved, it is the same mission, and
// the link file keeps every label whole.
TEST_F(MissionFileTest, TextFieldsAtTheirLimitsReadBackUnchanged)
{
    readRoadTypes(fileText(std::string(GS_DATA_DIR) + "/roadtype.txt"));
    MissionCopy first;
    MissionLoad load = first.loader();
    ASSERT_TRUE(readMissionFile(std::string(GS_DATA_DIR) + "/sample.msa", load)) << load.error;
    // The opening is 34 characters long and the filler brings the text to 255, the longest
    // description the editor takes.
    const std::string description =
        "Hold the 'ridge' {pass}; then: go!" + std::string(255 - 34, '~');
    // Eleven characters of quotes, braces and punctuation and 28 letters make 39, the longest
    // label. One more letter is refused below, which shows that 39 is the limit itself.
    const std::string label = "\"Tower\"{1};" + std::string(39 - 11, 'L');
    const std::string texture = std::string(27, 't') + ".bmp";
    ASSERT_TRUE(missionTextProblem(MissionText::DESCRIPTION, description).empty());
    ASSERT_TRUE(missionTextProblem(MissionText::LABEL, label).empty());
    ASSERT_FALSE(missionTextProblem(MissionText::LABEL, label + "L").empty());
    CTerrainEditorView& edited = *first.view;
    std::snprintf(edited.world()->description, MISSION_DESCRIPTION_SIZE, "%s", description.c_str());
    std::snprintf(edited.skyTexture, TEXTURE_NAME_SIZE, "%s", texture.c_str());
    std::snprintf(edited.horizonTexture, TEXTURE_NAME_SIZE, "%s", texture.c_str());
    std::snprintf(edited.reflectionMap, TEXTURE_NAME_SIZE, "%s", texture.c_str());
    std::snprintf(edited.undergroundReflectionMap, TEXTURE_NAME_SIZE, "%s", texture.c_str());
    std::snprintf(edited.scriptPath, sizeof edited.scriptPath, "%s", "a_19_character_name");
    std::snprintf(edited.surfaceQualities()->table.entries[1].name, 32, "%s",
                  "Dry grass, of thirty-one chars!");
    ASSERT_TRUE(gEnvSounds[0].set("twelve_chars", 0.5, 1.0));
    // Dropping the first character and adding an R keeps the length at 39, but gives the road a
    // name that differs from the label.
    first.roads[0]->setName((label + "R").substr(1).c_str());
    first.paths[0]->setName(std::string(39, 'P').c_str());
    std::vector<std::string> labels;
    CPtrList<CObjectHeader>& placed = edited.world()->objectList;
    int n = 0;
    for (CObjectHeader* object = placed.first(); object != nullptr; object = placed.next(), ++n)
    {
        // The number replaces as many characters as it has digits, so each name is unique and
        // still 39 long: object 0 changes the first character, object 10 the first two.
        const std::string name = std::to_string(n) + label.substr(std::to_string(n).size());
        static_cast<CEntity*>(object)->setMissionName(name.c_str());
        // Only a vehicle has a driver's file and label, so the type is checked before the cast.
        if (object->isKindOf(CCombatVehicle::TAG))
        {
            auto* car = static_cast<CCombatVehicle*>(object);
            car->setDriverFile(std::string(15, 'f').c_str());
            car->setDriverLabel(("{" + std::string(30, 'D')).c_str());
        }
    }
    const std::string saved = first.text("sample.MRM");

    gLightObjects.clear();
    MissionCopy second;
    MissionLoad again = second.loader();
    ASSERT_TRUE(readMissionText("limits.msa", saved, again)) << again.error;
    EXPECT_EQ(second.text("sample.MRM"), saved);
    EXPECT_EQ(second.view->world()->description, description);
    EXPECT_EQ(second.view->skyTexture, texture);
    EXPECT_EQ(second.view->undergroundReflectionMap, texture);
    EXPECT_STREQ(second.view->surfaceQualities()->table.entries[1].name,
                 "Dry grass, of thirty-one chars!");
    EXPECT_STREQ(second.view->scriptPath, "a_19_character_name.FSM");
    EXPECT_EQ(second.paths[0]->getName(), std::string(39, 'P'));
    const std::vector<std::string> read = collectLinkLabels(second.view->world()->drawList);
    EXPECT_EQ(read, collectLinkLabels(edited.world()->drawList));
    ASSERT_FALSE(read.empty());
    // The first object's label, with its opening quote replaced by the 0.
    EXPECT_EQ(read[0], "0" + label.substr(1));
    // Exactly one, as the sample has a single vehicle; its driver label has 31 characters with the
    // brace.
    EXPECT_EQ(std::count(read.begin(), read.end(), "{" + std::string(30, 'D')), 1);
    // The link file holds each label and curve name whole.
    const std::vector<uint8_t> link =
        buildLinkFile(read, linkCurvesOf(second.paths), linkCurvesOf(second.roads));
    const std::string bytes(link.begin(), link.end());
    // The zero byte directly after the last character shows that the name was neither cut nor run
    // into the next one.
    EXPECT_NE(bytes.find("0" + label.substr(1) + std::string(1, '\0')), std::string::npos);
    EXPECT_NE(bytes.find(std::string(39, 'P') + std::string(1, '\0')), std::string::npos);
    gLightObjects.clear();

    // An empty description is one too.
    first.view->world()->description[0] = '\0';
    const std::string empty = first.text("sample.MRM");
    MissionCopy third;
    MissionLoad blank = third.loader();
    ASSERT_TRUE(readMissionText("empty.msa", empty, blank)) << blank.error;
    // An empty pair of quotes must give an empty description, not the "Untitled Mission" that
    // stands when the entry is left out.
    EXPECT_STREQ(third.view->world()->description, "");
    EXPECT_EQ(third.text("sample.MRM"), empty);
    gLightObjects.clear();
}

// A label longer than the link file keeps still loads, and the load says once what scripts know
// it by.
TEST_F(MissionFileTest, LabelsTheLinkFileCutAreNamedOnce)
{
    const std::string head = "World_Data { } Sky { Sky_Texture: a Horizon_Texture: b "
                             "Horizon_Height: 1 } Surfaces { } Terrain_File { File: R.MRM } ";
    // One character over the 39 the link file keeps; the path's name below, with its P, has two
    // too many. Both names are long, "short" is not, and the message must list only the first two.
    const std::string label(40, 'L');
    MissionLoad load = loader();
    // The base fixture makes plain object headers; the mission name of this test is one that
    // entities hold.
    load.loadObject = [](const char* file) -> CObjectHeader*
    { return new CEntity(file, nullptr, 0); };
    CurveList paths;
    load.paths = &paths;
    platform.userInterface().clearMessageBoxes();
    ASSERT_TRUE(readMissionText("ridge.msa",
                                head + "Path { Name: " + label +
                                    "P Straight { Position { 1; 2; 3; "
                                    "4; 5; 6; } } } Object_Header { File: a.stf Name: " +
                                    label + " } Object_Header { File: b.stf Name: short }",
                                load))
        << load.error;
    ASSERT_EQ(platform.userInterface().messageBoxes().size(), 1u);
    // Both labels share one box. The object's comes before the path's, although the path stands
    // first in the text.
    EXPECT_EQ(platform.userInterface().messageBoxes()[0].text,
              "These labels are longer than the 39 characters the script link file keeps of a "
              "label; scripts know them by their first 39: " +
                  label + ", " + label + "P");
}

// The AI mesh a mission names is never one of its objects, whatever its name; a mesh that does not
// load is still named, and counts as a failed command, which ends a batch run in failure.
TEST_F(MissionFileTest, TheAIMeshIsNamedAndNeverPlaced)
{
    const std::string head = "World_Data { } Sky { Sky_Texture: a Horizon_Texture: b "
                             "Horizon_Height: 1 } Surfaces { } Terrain_File { File: R.MRM } ";
    // The counter is global and may not be at zero here, so the test looks for a rise of one and
    // puts the old value back at the end.
    const int failedBefore = gFailedCommands;
    read(head + "AI_Mesh { file: \"./gone.aim\" }");
    EXPECT_EQ(gMissionHasAIMesh, 1);
    EXPECT_EQ(gAIMeshFileName, "./gone.aim");
    EXPECT_EQ(gFailedCommands, failedBefore + 1);
    const std::vector<RecordedMessageBox> said = {
        {"Can't find the Linked Mesh ./gone.aim", "", MessageButtons::OK, MessageIcon::NONE}};
    EXPECT_EQ(platform.userInterface().messageBoxes(), said);
    // The mesh object exists even though its file was not found, which is why the test has to
    // unload it afterwards.
    ASSERT_NE(gAIMesh, nullptr);
    EXPECT_FALSE(gAIMesh->isHeaderType("Object_Header"));
    EXPECT_FALSE(gAIMesh->isHeaderType("User_Header"));
    gFailedCommands = failedBefore;
    gMissionHasAIMesh = 0;
    unloadAIMesh();
}

// A path of one point (a single click of Place Pathpoint, a leak path of one region) is saved and
// reads back as that point.
TEST_F(MissionFileTest, APathOfOnePointIsSavedAndReadsBack)
{
    // The single point at the origin is a case of its own: its coordinates are all zero, and it
    // must not be taken for a path without points.
    const std::vector<std::vector<CVector3>> paths = {
        {{100, 2, 300}}, {{100, 2, 300}, {110, 2, 300}}, {{0, 0, 0}}};
    MissionCopy mission;
    for (const std::vector<CVector3>& points : paths)
    {
        auto path = std::make_unique<CEditPath>(0xFFFFFFu);
        path->init();
        // Named by the size of the list before the path is added, giving p0, p1 and p2, so the
        // check below can tell the paths and their order apart.
        path->setName(("p" + std::to_string(mission.paths.size())).c_str());
        for (const CVector3& point : points)
        {
            path->appendPoint(point);
        }
        mission.paths.push_back(std::move(path));
    }
    const std::string text = mission.text("R.MRM");
    MissionCopy copy;
    MissionLoad load = copy.loader();
    ASSERT_TRUE(readMissionText("r.msa", text, load)) << load.error;
    ASSERT_EQ(copy.paths.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
    {
        EXPECT_EQ(copy.paths[i]->getName(), "p" + std::to_string(i));
        // Compares whole point lists, so a path of one point that came back with that point
        // doubled would fail as well.
        EXPECT_EQ(*copy.paths[i]->getPointList(), paths[i]);
    }
    EXPECT_EQ(copy.text("R.MRM"), text);
}
