/*
 * Builds AI meshes on a flat headless terrain, either by calling buildAIMesh directly or by
 * sending command 40202 with a file name queued for its file dialog. The fixture sets up the
 * global editor view that both work on, and each test then places a user and, where wanted, closes
 * off the ground around it. Results are read from four places: the recorded message boxes, the
 * saved file, gAIMesh and the path list. The last two are global, so the fixture empties them
 * between tests.
 */
#include "editor/AIMeshCommand.h"

#include "ai/CAIMesh.h"
#include "core/CObjectHeader.h"
#include "editor/CEditorView.h"
#include "editor/CMissionWorld.h"
#include "editor/EditorGlobals.h"
#include "editor/EditorWindow.h"
#include "editor/tools/CurveLists.h"
#include "objects/CStructure.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "terrain/CTerrain.h"
#include "tests/ai/ObstacleMeshes.h"
#include "tests/core/ResourceFolder.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace
{

// Stands in for the user entity by answering to the block name "User_Header". The null check comes
// first because strcmp must not be given a null pointer.
class CUserObject : public CObjectHeader
{
  public:
    CUserObject() : CObjectHeader("user") {}
    bool isHeaderType(const char* block) const override
    {
        return block != nullptr && std::strcmp(block, "User_Header") == 0;
    }
};

const char* const NO_USER = "There was an error saving the AI Mesh because the User Entity has not "
                            "been placed on the map - the AI Mesh is built around the user's start "
                            "position.";
const char* const LEAK = "Error: the AI Mesh extends to the edge of the map because the starting "
                         "area is not completely closed off.  A path will be added back into this "
                         "map to show you where the error is occurring.";

// Member order matters: scope takes a reference to platform, and file is composed from folder, so
// each must be declared after the member it uses.
struct AIMeshCommandTest : testing::Test
{
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    CResourceFolder folder;
    std::string file = folder / "built.aim";

    // The terrain is reached through the view, so init has to succeed before createFlat. Boxes are
    // cleared last so that a test sees only its own.
    void SetUp() override
    {
        folder.start();
        gTerrainView = new CTerrainEditorView();
        ASSERT_TRUE(gTerrainView->init());
        gCurrentView = gTerrainView;
        gTerrainView->terrain()->createFlat();
        getPathList().clear();
        platform.userInterface().clearMessageBoxes();
    }
    // gCurrentView is a second pointer to the same view, so it is cleared before the release that
    // gives up the view.
    void TearDown() override
    {
        unloadAIMesh();
        getPathList().clear();
        gCurrentView = nullptr;
        gTerrainView->shutdown();
        gTerrainView->release();
        gTerrainView = nullptr;
    }

    // The position is row 3 of the transform. The release gives up the reference from new, leaving
    // the object to the draw list.
    void placeUser(float x, float z)
    {
        auto* user = new CUserObject();
        user->transform.m[3][0] = x;
        user->transform.m[3][2] = z;
        CMissionWorld::appendCounted(gTerrainView->world()->drawList, user);
        user->release();
    }
    // Raises a wall of points 16 units apart along the four sides. hi - lo must be a multiple of
    // 16, or the loop stops short of the far corners; 1024 to 1120 gives 7 points a side.
    void closeOffSquare(int lo, int hi)
    {
        CTerrain& terrain = *gTerrainView->terrain();
        for (int v = lo; v <= hi; v += 16)
        {
            terrain.setHeightAt(float(v), float(lo), 200.0f);
            terrain.setHeightAt(float(v), float(hi), 200.0f);
            terrain.setHeightAt(float(lo), float(v), 200.0f);
            terrain.setHeightAt(float(hi), float(v), 200.0f);
        }
    }
    std::vector<std::string> texts()
    {
        std::vector<std::string> out;
        for (const RecordedMessageBox& box : platform.userInterface().messageBoxes())
        {
            out.push_back(box.text);
        }
        return out;
    }
    void writeOldFile() const { std::ofstream(file, std::ios::binary) << "previous mesh"; }
    std::string contents() const
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

} // namespace

TEST_F(AIMeshCommandTest, FailuresShowTheirMessageAndKeepThePreviousFileAndMesh)
{
    struct Case
    {
        bool user;
        bool goodPath;
        std::string message;
    };
    const std::string bad = folder / "missing/x.aim";
    // Both cases share one world and the user stays placed, so the case without a user must run
    // first. The second leaves the start area open, yet expects only the file message: a file that
    // can't be opened is reported without a leak.
    for (const Case& c :
         {Case{false, true, NO_USER},
          Case{true, false,
               "Can't open file " + bad +
                   " to save the AI Mesh.  Please check that this file is writable."}})
    {
        if (c.user)
        {
            placeUser(1060.0f, 1060.0f);
        }
        writeOldFile();
        loadAIMesh("built.aim"); // an unreadable mesh: still the current one
        CAIMesh* before = gAIMesh;
        // Drops whatever loading the unreadable mesh may have reported, so the texts below come
        // from buildAIMesh alone.
        platform.userInterface().clearMessageBoxes();
        EXPECT_FALSE(buildAIMesh(c.goodPath ? file.c_str() : bad.c_str(), gTerrainView));
        EXPECT_EQ(texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(contents(), "previous mesh");
        EXPECT_EQ(gAIMesh, before);
        EXPECT_FALSE(std::filesystem::exists(bad));
    }
}

TEST_F(AIMeshCommandTest, ClosedStartAreaIsBuiltSavedAndLoaded)
{
    closeOffSquare(1024, 1120);
    placeUser(1060.0f, 1060.0f);
    writeOldFile();
    platform.userInterface().queueFile(file);
    sendCommand(40202);
    EXPECT_TRUE(texts().empty());
    ASSERT_NE(gAIMesh, nullptr);
    // With the points at 1024 and 1120 raised, the flat ground runs from 1040 to 1104: 4 by 4
    // squares of 16 units, two triangles each, make 32 nodes.
    EXPECT_EQ(gAIMesh->nodes.size(), 32u);
    EXPECT_GE(gAIMesh->findNodeByCell(1060.0f, 1060.0f), 0);
    EXPECT_TRUE(getPathList().empty());
}

// Saved outside the data folders, the mesh is read back from the file just written.
TEST_F(AIMeshCommandTest, AMeshBuiltIntoAnotherFolderIsLoadedFromThere)
{
    CTempFolder elsewhere;
    const std::string saved = elsewhere / "elsewhere.aim";
    closeOffSquare(1024, 1120);
    placeUser(1060.0f, 1060.0f);
    platform.userInterface().queueFile(saved);
    sendCommand(40202);
    EXPECT_TRUE(texts().empty());
    ASSERT_NE(gAIMesh, nullptr);
    EXPECT_EQ(gAIMesh->nodes.size(), 32u);
    EXPECT_TRUE(std::filesystem::exists(saved));
}

TEST_F(AIMeshCommandTest, LeakShowsItsMessageOnceAndAddsOnePath)
{
    placeUser(2000.0f, 2000.0f);
    platform.userInterface().queueFile(file);
    sendCommand(40202);
    EXPECT_EQ(texts(), std::vector<std::string>{LEAK});
    ASSERT_EQ(getPathList().size(), 1u);
    ASSERT_NE(getPathList()[0]->getPointList(), nullptr);
    EXPECT_FALSE(getPathList()[0]->getPointList()->empty());
    ASSERT_NE(gAIMesh, nullptr);
    // A leak still leaves a current mesh, with one node for each point of the added path.
    EXPECT_EQ(gAIMesh->nodes.size(), getPathList()[0]->getPointList()->size());
}

// The walls of a placed structure close the start area off: no leak, and the mesh is the yard.
TEST_F(AIMeshCommandTest, PlacedStructuresCutTheirFootprintOutOfTheMesh)
{
    const CRef<CMesh> walls = quadMesh("yard", box(70));
    auto* yard = new CStructure("yard", nullptr);
    giveMesh(*yard, walls.get());
    // The walls span 70 units from this corner, to x 1073 and z 1075. Neither 1003 nor 1005 is a
    // multiple of 16, so the mesh has to be cut at the walls and not merely along terrain squares.
    yard->transform.setRow(3, {1003, 10, 1005});
    CMissionWorld::appendCounted(gTerrainView->world()->objectList, yard);
    yard->release();
    placeUser(1040.0f, 1040.0f);
    platform.userInterface().queueFile(file);
    sendCommand(40202);
    EXPECT_TRUE(texts().empty());
    EXPECT_TRUE(getPathList().empty());
    ASSERT_NE(gAIMesh, nullptr);
    // An empty mesh would let the loop below pass without checking anything.
    ASSERT_FALSE(gAIMesh->nodes.empty());
    for (const AIMeshNode& node : gAIMesh->nodes)
    {
        EXPECT_GT(node.centre.x, 1003.0f);
        EXPECT_LT(node.centre.x, 1073.0f);
        EXPECT_GT(node.centre.z, 1005.0f);
        EXPECT_LT(node.centre.z, 1075.0f);
    }
}
