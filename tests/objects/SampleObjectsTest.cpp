/*
 * Builds objects from the sample data files and checks their kinds, the values read from their
 * data blocks, and that missions and archive records survive being saved and loaded. The fixture
 * enters the data folder and sets up the registry, world object list, spawn list and file system,
 * which must happen before an object is loaded. Two tests load single object files directly; the
 * other two go through LoadedMission, which parses mission text into a view of its own and can
 * write it back. Those two also clear the global light list themselves, as TearDown does not.
 */
#include "../core/EntityTestSupport.h"
#include "core/CNameRegistry.h"
#include "core/CObjectBuilder.h"
#include "core/ResourceFiles.h"
#include "editor/CEditorView.h"
#include "editor/CLightObject.h"
#include "editor/CMissionWorld.h"
#include "editor/MissionFile.h"
#include "objects/CCtfBase.h"
#include "objects/CCtfFlag.h"
#include "objects/CGate.h"
#include "objects/CHotPotato.h"
#include "objects/CLandMine.h"
#include "objects/CLightFlare.h"
#include "objects/CPedestrian.h"
#include "objects/CRegen.h"
#include "objects/CSpawnPointList.h"
#include "objects/CTrafficLight.h"
#include "objects/CTree.h"
#include "physics/CCollisionVolume.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "tests/support/WrittenText.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

namespace
{
// A mission loaded with the object loader into a terrain view of its own, from the sample data
// folder as the editor starts in it.
struct LoadedMission
{
    // Created with new and let go with release(), the counterpart used for the other counted
    // objects here. The destructor does this, so a failed assertion that leaves the test early
    // still gives the view up.
    CTerrainEditorView* view = new CTerrainEditorView();
    // Handed by address to both the load and the save: what read() puts in here is what text()
    // writes out, along with the view's own contents.
    CurveList paths;
    CurveList roads;

    LoadedMission() { view->init(); }
    ~LoadedMission() { view->release(); }

    bool read(const std::string& name, const std::string& text, std::string& error)
    {
        MissionLoad load;
        load.view = view;
        // Skips the terrain, so these tests depend on the mission text and object files rather
        // than on terrain data.
        load.loadTerrain = false;
        load.loadObject = [](const char* file) { return loadObject(file); };
        load.paths = &paths;
        load.roads = &roads;
        load.surfaces = view->surfaceQualities();
        const bool read = readMissionText(name, text, load);
        // Set whether or not the parse succeeded, so the caller can print it in a failed
        // assertion.
        error = load.error;
        return read;
    }

    // Serializes the mission's present state. The script path, surfaces and draw list come from
    // the view, while the terrain name is a constant because no terrain was loaded.
    std::string text()
    {
        MissionSave save;
        save.terrainFile = "sample.MRM";
        save.scriptPath = view->scriptPath;
        save.view = view;
        save.paths = &paths;
        save.roads = &roads;
        save.drawList = &view->world()->drawList;
        save.surfaces = view->surfaceQualities();
        return writtenText([&](FILE* file) { writeMissionText(file, save); });
    }

    // Returns borrowed pointers in placement-list order. The walk uses a position stored in the
    // list itself, so a nested first() or next() on the same list would disturb it; a vector has
    // no such limit.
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
    // save() leaves the position at the end of what it wrote, and that position sizes the buffer
    // exactly.
    std::string bytes(size_t(std::ftell(file)), '\0');
    // Needed before reading: the position stands at the end, and C does not allow a read straight
    // after a write on the same stream.
    std::rewind(file);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    return bytes;
}

// Reads the whole file as raw bytes. A file that can't be opened yields an empty string and no
// error, so a caller that needs content must check for it.
std::string fileText(const std::string& path)
{
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        char buffer[4096];
        // fread may return less than a full buffer, so only the bytes actually got are appended;
        // 5000 bytes arrive as 4096 and then 904, and a return of 0 stops the loop.
        for (size_t got; (got = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
        {
            text.append(buffer, got);
        }
        std::fclose(file);
    }
    return text;
}

// The sample data folder as the editor starts in it.
class SampleObjects : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Saved before the change so that TearDown can restore it; otherwise later tests in the
        // same process would resolve relative paths from the data folder.
        previous = std::filesystem::current_path();
        std::filesystem::current_path(std::string(GS_SOURCE_DIR) + "/data");
        gNameRegistry = &registry;
        // The world list is allocated for each test and released in TearDown, unlike the registry
        // and spawn list, which are members of the fixture and are merely pointed to.
        gWorldObjects = new CEntityList();
        gSpawnPointList = &spawns;
        initFileSystem(nullptr);
    }
    void TearDown() override
    {
        // Released before its pointer is cleared and while the registry, spawn list and file
        // system are still in place.
        gWorldObjects->release();
        gWorldObjects = nullptr;
        gNameRegistry = nullptr;
        gSpawnPointList = nullptr;
        shutdownFileSystem();
        std::filesystem::current_path(previous);
    }

    std::filesystem::path previous;
    CHeadlessPlatform platform;
    // Placed after the platform so that it is constructed later and destroyed earlier than the
    // object it refers to.
    CPlatformScope scope{platform};
    CNameRegistry registry;
    CSpawnPointList spawns;
};
} // namespace

// Pairs each file name with the type tag its object must answer to, so a file whose header leads
// the loader to another class fails under its own name in the trace.
TEST_F(SampleObjects, EveryObjectFileBuildsItsKind)
{
    const struct
    {
        const char* file;
        uint32_t kind;
    } cases[] = {
        {"hut.stf", CStructure::TAG},    {"fence.stf", CStructure::TAG},
        {"tree.stf", CTree::TAG},        {"aspen.stf", CAspenTree::TAG},
        {"pine.stf", CPineTree::TAG},    {"gate.stf", CGate::TAG},
        {"switch.stf", CSwitch::TAG},    {"regen.stf", CRegen::TAG},
        {"mine.stf", CLandMine::TAG},    {"trafficlight.stf", CTrafficLight::TAG},
        {"ctfbase.stf", CCtfBase::TAG},  {"ctfflag.stf", CCtfFlag::TAG},
        {"potato.stf", CHotPotato::TAG}, {"walker.stf", CPedestrian::TAG},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        CObjectHeader* object = loadObject(c.file);
        // A null result ends the test here, as the lines below dereference the pointer.
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->isKindOf(c.kind));
        EXPECT_TRUE(object->isHeaderType("Object_Header"));
        auto* node = static_cast<CHierarchyNode*>(object);
        // An object can have the right kind and still have no geometry; at least one mesh node
        // shows that its model was found and attached.
        EXPECT_GT(node->countMeshNodes(), 0);
        // loadObject() hands over a reference, and with no CRef holding it the loop must give it
        // back itself.
        object->release();
    }
    // Checked once after the loop, so a message box raised by one of the files fails the test even
    // if its object was built.
    EXPECT_TRUE(platform.userInterface().messageBoxes().empty());
}

// The expected numbers repeat what the data files say, so editing one of those files means editing
// the matching line here.
TEST_F(SampleObjects, TheirDataBlocksAreRead)
{
    auto hut = CRef<CStructure>::adopt(static_cast<CStructure*>(loadObject("hut.stf")));
    auto fence = CRef<CStructure>::adopt(static_cast<CStructure*>(loadObject("fence.stf")));
    auto regen = CRef<CRegen>::adopt(static_cast<CRegen*>(loadObject("regen.stf")));
    auto light =
        CRef<CTrafficLight>::adopt(static_cast<CTrafficLight*>(loadObject("trafficlight.stf")));
    // The casts above don't check the type, and a failed load would leave a null reference, so all
    // four are tested before use.
    ASSERT_TRUE(hut && fence && regen && light);
    EXPECT_EQ(hut->hitPoints, 300);
    EXPECT_EQ(hut->explodes, 1);
    EXPECT_EQ(hut->invulnerable, 0);
    EXPECT_EQ(fence->breakaway, 1);
    // Exact comparison works because 2.5 has an exact binary form.
    EXPECT_EQ(regen->triggerRadius, 2.5f);
    auto walker = CRef<CPedestrian>::adopt(static_cast<CPedestrian*>(loadObject("walker.stf")));
    ASSERT_TRUE(walker);
    EXPECT_EQ(walker->character, 1);
    // Each lamp slot must be filled; one missing flare fails the test.
    for (CLightFlare* lamp : light->lamps)
    {
        EXPECT_NE(lamp, nullptr);
    }
    // The trigger tree is inspected only after activate(), and the check for null guards the
    // access to its children.
    regen->activate();
    ASSERT_TRUE(regen->triggerTree);
    EXPECT_EQ(regen->triggerTree->children.size(), 1u);
}

// The sample mission places objects of every kind; saved and read back, each object comes back
// as the same kind, at the same place, under the same name, with an equal archive record.
TEST_F(SampleObjects, EveryObjectSurvivesASaveAndReload)
{
    const std::string sample = fileText("sample.msa");
    ASSERT_FALSE(sample.empty());
    LoadedMission first;
    std::string error;
    ASSERT_TRUE(first.read("sample.msa", sample, error)) << error;
    EXPECT_TRUE(platform.userInterface().messageBoxes().empty());
    const std::vector<CObjectHeader*> before = first.objects();

    // The vehicle kind is given by its four-letter tag, while the others use the constant of their
    // class.
    const uint32_t kinds[] = {CStructure::TAG,    CTree::TAG,     CAspenTree::TAG, CPineTree::TAG,
                              CGate::TAG,         CSwitch::TAG,   CRegen::TAG,     CLandMine::TAG,
                              CTrafficLight::TAG, CCtfBase::TAG,  CCtfFlag::TAG,   CHotPotato::TAG,
                              CPedestrian::TAG,   typeTag("VHCL")};
    for (const uint32_t kind : kinds)
    {
        SCOPED_TRACE(kind);
        // Makes the sample prove its coverage first: if a kind were absent, the pairwise
        // comparison further down would have nothing to say about it.
        EXPECT_TRUE(std::any_of(before.begin(), before.end(),
                                [&](CObjectHeader* o) { return o->isKindOf(kind); }));
    }

    const std::string saved = first.text();
    // The sample must already be in the exact form the writer produces, down to spacing and number
    // format; a hand edit in another style fails here even if it loads correctly.
    EXPECT_EQ(saved, sample);
    // Empties the list of the first mission's lights before the second load, while the first
    // mission itself stays alive for the comparison.
    gLightObjects.clear();
    LoadedMission second;
    ASSERT_TRUE(second.read("resaved.msa", saved, error)) << error;
    const std::vector<CObjectHeader*> after = second.objects();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        SCOPED_TRACE(before[i]->name());
        EXPECT_STREQ(after[i]->name(), before[i]->name());
        for (const uint32_t kind : kinds)
        {
            EXPECT_EQ(after[i]->isKindOf(kind), before[i]->isKindOf(kind));
        }
        // Position and orientation are compared separately, so a failure tells which of them
        // changed; both must match bit for bit apart from the sign of zero.
        EXPECT_EQ(after[i]->transform.row(3), before[i]->transform.row(3));
        for (int row = 0; row < 3; ++row)
        {
            EXPECT_EQ(after[i]->transform.row(row), before[i]->transform.row(row));
        }
        auto* was = static_cast<CEntity*>(before[i]);
        auto* is = static_cast<CEntity*>(after[i]);
        EXPECT_STREQ(is->getMissionName(), was->getMissionName());
        EXPECT_EQ(is->team, was->team);
        // Covers saved state that has no line of its own above, since the records are compared as
        // whole byte strings.
        EXPECT_EQ(archiveRecord(*after[i]), archiveRecord(*before[i]));
    }
    // A second save must equal the first, which shows that the output has settled and doesn't
    // drift with each round trip.
    EXPECT_EQ(second.text(), saved);
    gLightObjects.clear();
}

// The archive record of every sample object, loaded into a fresh object of its file, saves again
// as the same bytes: each field the record holds round-trips.
TEST_F(SampleObjects, EveryObjectsArchiveRecordRoundTrips)
{
    LoadedMission mission;
    std::string error;
    ASSERT_TRUE(mission.read("sample.msa", fileText("sample.msa"), error)) << error;
    for (CObjectHeader* object : mission.objects())
    {
        SCOPED_TRACE(object->name());
        const std::string record = archiveRecord(*object);
        // The fresh object starts from its file's defaults, so whatever the mission changed can
        // reach it only through the record.
        auto fresh = CRef<CObjectHeader>::adopt(loadObject(object->name()));
        ASSERT_TRUE(fresh);
        FILE* file = std::tmpfile();
        std::fwrite(record.data(), 1, record.size(), file);
        // The writing left the position at the end; load() has to start at the first byte.
        std::rewind(file);
        EXPECT_TRUE(fresh->load(file));
        EXPECT_EQ(std::ftell(file), long(record.size())); // the whole record, no more
        std::fclose(file);
        EXPECT_EQ(archiveRecord(*fresh), record);
    }
    gLightObjects.clear();
}
