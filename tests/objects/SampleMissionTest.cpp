/*
 * Loads the sample mission, writes it back as text and compares objects field by field and byte by
 * byte to show that a save loses nothing. The fixture moves into the data folder and sets the
 * globals that loading depends on; a LoadedMission then parses text into its own view, lists its
 * objects or writes them out again. One test compares two generations of the whole mission, the
 * other passes each object's record to a newly built object. The global light list is no part of a
 * LoadedMission, so it is cleared between two loads and after each test.
 */
#include "core/CEntity.h"
#include "core/CNameRegistry.h"
#include "core/CObjectBuilder.h"
#include "core/ResourceFiles.h"
#include "editor/CEditorView.h"
#include "editor/CLightObject.h"
#include "editor/CMissionWorld.h"
#include "editor/MissionFile.h"
#include "objects/CActor.h"
#include "objects/CCtfBase.h"
#include "objects/CCtfFlag.h"
#include "objects/CGate.h"
#include "objects/CHotPotato.h"
#include "objects/CLandMine.h"
#include "objects/CPedestrian.h"
#include "objects/CRegen.h"
#include "objects/CSpawnPointList.h"
#include "objects/CTrafficLight.h"
#include "objects/CTree.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "tests/support/WrittenText.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace
{
// A mission loaded with the object loader into a terrain view of its own, from the sample data
// folder as the editor starts in it.
struct LoadedMission
{
    // The view is given up through release() in the destructor and not deleted. Pointers from
    // objects() carry no reference of their own, so use them while this mission lives.
    CTerrainEditorView* view = new CTerrainEditorView();
    // The curves live outside the view: read() fills these two lists and text() writes them, so
    // both calls must be made on the same LoadedMission.
    CurveList paths;
    CurveList roads;

    LoadedMission() { view->init(); }
    ~LoadedMission() { view->release(); }

    bool read(const std::string& name, const std::string& text, std::string& error)
    {
        MissionLoad load;
        load.view = view;
        load.loadTerrain = false;
        load.loadObject = [](const char* file) { return loadObject(file); };
        load.paths = &paths;
        load.roads = &roads;
        load.surfaces = view->surfaceQualities();
        const bool read = readMissionText(name, text, load);
        // Copied on success as well, so text left from an earlier read does not linger in the
        // caller's string.
        error = load.error;
        return read;
    }

    std::string text()
    {
        MissionSave save;
        // The load skips the terrain, so the save is given its file name as a constant.
        save.terrainFile = "sample.MRM";
        save.scriptPath = view->scriptPath;
        save.view = view;
        save.paths = &paths;
        save.roads = &roads;
        save.drawList = &view->world()->drawList;
        save.surfaces = view->surfaceQualities();
        return writtenText([&](FILE* file) { writeMissionText(file, save); });
    }

    // Keeps the order of the world's list, which lets two loads be compared index by index. The
    // list holds its own position for first() and next(), so copying the pointers out frees
    // callers from sharing that position while they work on the objects.
    std::vector<CObjectHeader*> objects()
    {
        std::vector<CObjectHeader*> list;
        CPtrList<CObjectHeader>& placed = view->world()->objectList;
        for (CObjectHeader* object = placed.first(); object != nullptr; object = placed.next())
        {
            list.push_back(object);
        }
        return list;
    }
};

// The archive record of an object: every field its class saves.
std::string archiveRecord(CObjectHeader& object)
{
    FILE* file = std::tmpfile();
    EXPECT_TRUE(object.save(file));
    // The temporary file starts empty, so the position after the save is the record's length: a
    // save of 120 bytes gives a buffer of 120.
    std::string bytes(size_t(std::ftell(file)), '\0');
    // C requires repositioning between writing and reading one stream; this also returns to the
    // first byte.
    std::rewind(file);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    return bytes;
}

// Gives the empty string when the file can't be opened, which is why the reload test asserts that
// the sample isn't empty before parsing it.
std::string fileText(const std::string& path)
{
    std::string text;
    // Binary mode leaves line ends as they are on disk, as the later comparison with the saved
    // text is exact.
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        char buffer[4096];
        // A file of 10000 bytes is appended in pieces of 4096, 4096 and 1808; the next read
        // returns 0 and ends the loop.
        for (size_t got; (got = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
        {
            text.append(buffer, got);
        }
        std::fclose(file);
    }
    return text;
}

class SampleMission : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The working directory belongs to the whole process, so it is kept here and put back in
        // TearDown for the tests that follow.
        previous = std::filesystem::current_path();
        // Must come before the file system starts and before the relative name "sample.msa" is
        // opened.
        std::filesystem::current_path(std::string(GS_SOURCE_DIR) + "/data");
        gNameRegistry = &registry;
        gSpawnPointList = &spawns;
        initFileSystem(nullptr);
    }
    void TearDown() override
    {
        // The globals set in SetUp point at members of this fixture, so they are reset here,
        // before those members are destroyed.
        gLightObjects.clear();
        gNameRegistry = nullptr;
        gSpawnPointList = nullptr;
        shutdownFileSystem();
        std::filesystem::current_path(previous);
    }

    std::filesystem::path previous;
    CHeadlessPlatform platform;
    // Declared after the platform it refers to; members are destroyed in reverse order, so the
    // scope ends first.
    CPlatformScope scope{platform};
    CNameRegistry registry;
    CSpawnPointList spawns;
};
} // namespace

// The sample mission places objects of every kind; saved and read back, each object comes back
// as the same kind, at the same place, under the same name, with an equal archive record.
TEST_F(SampleMission, EveryObjectSurvivesASaveAndReload)
{
    const std::string sample = fileText("sample.msa");
    ASSERT_FALSE(sample.empty());
    LoadedMission first;
    std::string error;
    ASSERT_TRUE(first.read("sample.msa", sample, error)) << error;
    EXPECT_TRUE(platform.userInterface().messageBoxes().empty());
    const std::vector<CObjectHeader*> before = first.objects();

    const uint32_t kinds[] = {CStructure::TAG,    CTree::TAG,     CAspenTree::TAG, CPineTree::TAG,
                              CGate::TAG,         CSwitch::TAG,   CRegen::TAG,     CLandMine::TAG,
                              CTrafficLight::TAG, CCtfBase::TAG,  CCtfFlag::TAG,   CHotPotato::TAG,
                              CPedestrian::TAG,   typeTag("VHCL")};
    for (const uint32_t kind : kinds)
    {
        // Without this check the comparison below would still pass if the sample had lost one of
        // the kinds.
        SCOPED_TRACE(kind);
        EXPECT_TRUE(std::any_of(before.begin(), before.end(),
                                [&](CObjectHeader* o) { return o->isKindOf(kind); }));
    }

    const std::string saved = first.text();
    EXPECT_EQ(saved, sample);
    // The first mission stays loaded because its objects are still compared, but its entries in
    // the light list must not mix with those of the second.
    gLightObjects.clear();
    LoadedMission second;
    ASSERT_TRUE(second.read("resaved.msa", saved, error)) << error;
    const std::vector<CObjectHeader*> after = second.objects();
    // Stops the test on a mismatch, since the loop indexes both lists by the size of the first.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        SCOPED_TRACE(before[i]->name());
        EXPECT_STREQ(after[i]->name(), before[i]->name());
        for (const uint32_t kind : kinds)
        {
            // Asking about each kind, not just the expected one, also catches an object that comes
            // back answering to an additional kind.
            EXPECT_EQ(after[i]->isKindOf(kind), before[i]->isKindOf(kind));
        }
        // Row 3 is the position and rows 0 to 2 the orientation. The comparison is exact, so the
        // text must carry enough digits to restore the same floats.
        EXPECT_EQ(after[i]->transform.row(3), before[i]->transform.row(3));
        for (int row = 0; row < 3; ++row)
        {
            EXPECT_EQ(after[i]->transform.row(row), before[i]->transform.row(row));
        }
        // The cast is unchecked: it relies on the mission placing nothing but entities.
        auto* was = static_cast<CEntity*>(before[i]);
        auto* is = static_cast<CEntity*>(after[i]);
        EXPECT_STREQ(is->getMissionName(), was->getMissionName());
        EXPECT_EQ(is->team, was->team);
        EXPECT_EQ(archiveRecord(*after[i]), archiveRecord(*before[i]));
    }
    EXPECT_EQ(second.text(), saved);
}

// The archive record of every sample object, loaded into a fresh object of its file, saves again
// as the same bytes: each field the record holds round-trips.
TEST_F(SampleMission, EveryObjectsArchiveRecordRoundTrips)
{
    LoadedMission mission;
    std::string error;
    ASSERT_TRUE(mission.read("sample.msa", fileText("sample.msa"), error)) << error;
    for (CObjectHeader* object : mission.objects())
    {
        SCOPED_TRACE(object->name());
        const std::string record = archiveRecord(*object);
        // name() serves as the file to build from, and adopt() takes over the reference that
        // loadObject() returns, so the object is released at the end of each pass.
        auto fresh = CRef<CObjectHeader>::adopt(loadObject(object->name()));
        ASSERT_TRUE(fresh);
        FILE* file = std::tmpfile();
        std::fwrite(record.data(), 1, record.size(), file);
        std::rewind(file);
        EXPECT_TRUE(fresh->load(file));
        EXPECT_EQ(std::ftell(file), long(record.size())); // the whole record, no more
        std::fclose(file);
        EXPECT_EQ(archiveRecord(*fresh), record);
    }
}
