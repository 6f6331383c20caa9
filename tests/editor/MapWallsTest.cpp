/*
 * Checks how the editor turns curves named as map walls into the terrain's wall set, and the walls
 * back into curves. Each test fills the curve list or the wall set of a fresh headless view, calls
 * postLoadMapWalls and then looks at both containers and at the message boxes. With true as the
 * last argument named curves leave the list for the wall set; with false the walls go back to the
 * end of the list. A user object in the world's draw list settles which way round a wall's points
 * run.
 */
#include "editor/MapWalls.h"

#include "core/CObjectHeader.h"
#include "editor/CEditorView.h"
#include "editor/tools/CEditPath.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "terrain/CMapWallSet.h"
#include "terrain/CTerrain.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{

// The object of a "User_Header" block: one whose name has no file extension.
class CUserObject : public CObjectHeader
{
  public:
    CUserObject() : CObjectHeader("user") {}
    bool isHeaderType(const char* block) const override
    {
        return block != nullptr && std::strcmp(block, "User_Header") == 0;
    }
};

struct MapWallsTest : testing::Test
{
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    // The platform and its scope are declared first, so they are in place when the view is
    // constructed. The view is given up through release() in TearDown and must not be deleted.
    CTerrainEditorView* view = new CTerrainEditorView();
    CurveList paths;

    void SetUp() override
    {
        ASSERT_TRUE(view->init());
        // The tests compare the whole list of message boxes, so a box shown during init() would
        // make them fail.
        platform.userInterface().clearMessageBoxes();
    }
    void TearDown() override { view->release(); }

    void addPath(const char* name, const std::vector<CVector3>& points)
    {
        auto path = std::make_unique<CEditPath>(0xFFFFFF);
        path->init();
        path->setName(name);
        for (const CVector3& point : points)
        {
            path->appendPoint(point);
        }
        paths.push_back(std::move(path));
    }

    void placeUser(float x, float z)
    {
        CUserObject* user = new CUserObject();
        user->transform.m[3][0] = x;
        user->transform.m[3][2] = z;
        CMissionWorld::appendCounted(view->world()->drawList, user);
        // Gives up the creator's reference; the draw list has counted its own, which keeps the
        // user object in the world.
        user->release();
    }

    CMapWallSet& walls() { return *view->terrain()->mapWalls; }
};

// The corners lie at height 5 so that a wall put on the ground can be told from one copied as it
// was.
const std::vector<CVector3> SQUARE = {{100, 5, 100}, {200, 5, 100}, {200, 5, 200}, {100, 5, 200}};

} // namespace

TEST_F(MapWallsTest, WindingTellsInsideFromOutside)
{
    EXPECT_TRUE(isInsideWall({150, 0, 150}, SQUARE.data(), 4));
    EXPECT_FALSE(isInsideWall({250, 0, 150}, SQUARE.data(), 4));
    EXPECT_FALSE(isInsideWall({100, 5, 100}, SQUARE.data(), 4)); // on a corner
}

TEST_F(MapWallsTest, SavedWallsAreOrientedByTheUserEntity)
{
    placeUser(150.0f, 150.0f); // inside the square
    addPath("MapWall", SQUARE);
    // The name matches whatever its case, but with two points the curve becomes no wall and is
    // still taken out of the list: only "Ridge" remains.
    addPath("mapwall", {{0, 0, 0}, {10, 0, 0}}); // too short for a wall
    addPath("Ridge", {{1, 0, 1}, {2, 0, 2}});
    postLoadMapWalls(*view, paths, true);
    ASSERT_EQ(paths.size(), 1u); // only the named path stays
    ASSERT_EQ(walls().wallCount(), 1);
    // The probe normal of the first segment (0, 0, 100) points inside, where the user is: the
    // order is kept, with every height put on the ground.
    EXPECT_EQ(walls().getWall(0)->points[1], (CVector3{200, 0, 100}));
    EXPECT_TRUE(platform.userInterface().messageBoxes().empty());

    // The wall set is emptied and its wall appended after "Ridge", under the name "mapwall"
    // however the curve was spelt before.
    postLoadMapWalls(*view, paths, false);
    EXPECT_EQ(walls().wallCount(), 0);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_STREQ(paths[1]->getName(), "mapwall");
    EXPECT_EQ(paths[1]->getPointList()->size(), 4u);
}

TEST_F(MapWallsTest, WithoutUserEntityTheWallsAreKeptAndOneWarningShown)
{
    addPath("mapwall", SQUARE);
    addPath("MAPWALL", {{300, 0, 300}, {400, 0, 300}, {400, 0, 400}});
    postLoadMapWalls(*view, paths, true);
    EXPECT_EQ(walls().wallCount(), 2);
    // The user's stand-in position lies outside: the first wall turns its normal outward.
    EXPECT_EQ(walls().getWall(0)->points[0], (CVector3{100, 0, 200}));
    const std::vector<RecordedMessageBox> warning = {
        {"Error: this map contains map walls, but no user entity has been placed.  There is no "
         "way to tell the insides from the outsides of these walls.",
         "Error", MessageButtons::OK, MessageIcon::NONE}};
    EXPECT_EQ(platform.userInterface().messageBoxes(), warning);
}

TEST_F(MapWallsTest, AWallStartingOnAnotherWallsCornerIsDropped)
{
    const CVector3 first[] = {{0, 0, 0}, {50, 0, 0}, {50, 0, 50}};
    // Starts at (50, 0, 50), the last corner of the first wall, so only the first wall becomes a
    // curve.
    const CVector3 second[] = {{50, 0, 50}, {80, 0, 50}, {80, 0, 80}};
    walls().addWall(first, 3);
    walls().addWall(second, 3);
    postLoadMapWalls(*view, paths, false);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0]->getPointList()->front(), (CVector3{0, 0, 0}));
    EXPECT_TRUE(isDuplicateWall(paths, *paths[0]));
    CEditPath empty(0xFFFFFF);
    // A curve without points counts as a duplicate too.
    EXPECT_TRUE(isDuplicateWall(paths, empty));
}
