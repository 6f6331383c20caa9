/*
 * Checks how copies of a geometry file are strung along a guide road: their number, gaps, facing
 * and height, and that one click gives one row. The tool puts the copies into the world's object
 * list, where placed() reads them back. A test adds a guide, chooses the geometry file and sets
 * the spacing before it strings, either directly with stringRoad() or through a click on a knot.
 */
#include "editor/tools/CStringedObjectTool.h"

#include "core/CList.h"
#include "editor/CMissionWorld.h"
#include "editor/map2d/MapView2D.h"
#include "terrain/CTerrain.h"
#include "tests/editor/tools/CurveBuilders.h"
#include "tests/objects/ObjectTestFiles.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{

class StringedObjectToolTest : public CObjectFiles
{
  protected:
    void SetUp() override
    {
        CObjectFiles::SetUp();
        files({{"crate.stf", objectFile("Structure_Object", "crate.six", "")},
               {"crate.six", meshWithFrames({{"slab", -1, 1.0f}})}});
        terrain->reset();
    }
    void TearDown() override
    {
        world->release();
        terrain->release();
        CObjectFiles::TearDown();
    }

    // Copies the pointers in list order without taking ownership. The walk moves the list's own
    // cursor, so don't call it inside another walk of that list.
    std::vector<CObjectHeader*> placed()
    {
        std::vector<CObjectHeader*> out;
        for (CObjectHeader* o = world->objectList.first(); o != nullptr;
             o = world->objectList.next())
        {
            out.push_back(o);
        }
        return out;
    }

    CTerrain* terrain = new CTerrain();
    CMissionWorld* world = new CMissionWorld();
    CurveList guides;
};

} // namespace

TEST_F(StringedObjectToolTest, AHundredUnitRoadWithSpacingNineGetsElevenObjectsFacingAlongIt)
{
    guides.push_back(roadThrough({{200.0f, 10.0f, 300.0f}, {300.0f, 10.0f, 300.0f}}));
    CStringedObjectTool tool(terrain, world, 2, nullptr, guides);
    ASSERT_TRUE(tool.setGeometryFile("crate.stf"));
    tool.spacing = 9;
    // Eleven objects have ten gaps of 9.0 to 9.2 units, so the row covers 90 to 92 units and stops
    // short of the road's end at x = 300.
    EXPECT_EQ(tool.stringRoad(*guides[0]), 11);
    const std::vector<CObjectHeader*> objects = placed();
    ASSERT_EQ(objects.size(), 11u);
    EXPECT_EQ(objects[0]->transform.row(3), (CVector3{200.0f, 10.0f, 300.0f}));
    for (size_t i = 1; i < objects.size(); ++i)
    {
        const float gap = objects[i]->transform.m[3][0] - objects[i - 1]->transform.m[3][0];
        EXPECT_GT(gap, 9.0f);
        EXPECT_LT(gap, 9.2f);
        EXPECT_NEAR(objects[i]->transform.m[2][0], 1.0f, 1e-5f); // facing +x, along the road
        EXPECT_FLOAT_EQ(objects[i]->transform.m[3][1], 10.0f);   // on the ground
    }
    // A quarter turn about the up axis, and a second stringing keeps the first row.
    tool.angle = 90.0;
    tool.stringRoad(*guides[0]);
    ASSERT_EQ(placed().size(), 22u);
    // Unturned, the forward row is (1, 0, 0); a quarter turn moves it onto the z axis. fabs
    // accepts either direction of turn.
    EXPECT_NEAR(std::fabs(placed().back()->transform.m[2][2]), 1.0f, 1e-4f);
}

TEST_F(StringedObjectToolTest, AClickStringsOnceUntilTheButtonIsLetGo)
{
    guides.push_back(roadThrough({{200.0f, 10.0f, 300.0f}, {240.0f, 10.0f, 300.0f}}));
    CStringedObjectTool tool(terrain, world, 2, nullptr, guides);
    EXPECT_FALSE(tool.setGeometryFile("a_name_of_twenty_chars.stf"));
    // A refused name is not stored, and the tool still accepts a good one afterwards.
    EXPECT_STREQ(tool.geometryFile(), "");
    ASSERT_TRUE(tool.setGeometryFile("crate.stf"));
    tool.spacing = 15;
    const auto step = [&](int left)
    {
        // Converts the world point (200, 300) to map pixels with the view's current zoom.
        tool.setInput(200 / getZoom2D(), 300 / getZoom2D(), left, 0); // on the first knot
        tool.apply();
    };
    step(1);
    const size_t once = placed().size();
    EXPECT_GT(once, 0u);
    step(1);
    // The button is still down from the first frame, so no second row may appear.
    EXPECT_EQ(placed().size(), once);
    step(0);
    step(1);
    // Letting go arms the tool again, and the new row is added to the first instead of replacing
    // it.
    EXPECT_EQ(placed().size(), 2 * once);
}

// A geometry file chosen in a folder of its own strings copies read from there, with the mesh
// beside it that no data folder holds.
TEST_F(StringedObjectToolTest, AFileChosenInAnotherFolderStringsCopiesFromThere)
{
    CTempFolder elsewhere;
    elsewhere.write("barrel.stf", objectFile("Structure_Object", "barrel.six", ""));
    elsewhere.write("barrel.six", meshWithFrames({{"slab", -1, 1.0f}}));
    guides.push_back(roadThrough({{200.0f, 10.0f, 300.0f}, {300.0f, 10.0f, 300.0f}}));
    CStringedObjectTool tool(terrain, world, 2, nullptr, guides);
    // Answers the file chooser that opens from the properties dialog.
    platform.userInterface().queueFile(elsewhere / "barrel.stf");
    tool.showPropertiesDialog(); // the headless window cancels the properties themselves
    // The chosen file stands although the properties are cancelled, and the name is reported
    // without its folder.
    EXPECT_STREQ(tool.geometryFile(), "barrel.stf");
    tool.spacing = 9;
    EXPECT_EQ(tool.stringRoad(*guides[0]), 11); // as from the data folder
    // A file or mesh that could not be found would show up here as a message box.
    EXPECT_TRUE(boxTexts().empty());
}
