/*
 * Runs the 3D curve drawing against a recorder in place of a renderer and compares the order,
 * positions and colours of the primitives it asks for. drawCurves3D takes its curves from the
 * global path list and gBrushCurve and its colours from gCurvePulse, so the fixture resets all
 * three before each test. drawRoadCurve3D gets its road as an argument, so that test leaves the
 * lists empty.
 */
#include "editor/tools/Curves3D.h"

#include "editor/tools/CurveLists.h"
#include "terrain/CTerrain.h"
#include "tests/editor/tools/CurveBuilders.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// What the curves drew, one letter a primitive: m marker, l line, b box.
class CRecord : public CCurvePrimitives
{
  public:
    void marker(const CVector3& at, uint32_t colour) override { add('m', at, colour); }
    // Keeps only the far end, so after a draw points.back() tells where the last segment stops.
    void line(const CVector3&, const CVector3& b, uint32_t colour) override { add('l', b, colour); }
    void box(const CVector3& low, const CVector3&, uint32_t colour) override
    {
        add('b', low, colour);
    }

    std::string kinds;
    std::vector<CVector3> points;
    std::vector<uint32_t> colours;

  private:
    void add(char kind, const CVector3& at, uint32_t colour)
    {
        kinds += kind;
        points.push_back(at);
        colours.push_back(colour);
    }
};

struct Curves3DTest : testing::Test
{
    CTerrain* terrain = new CTerrain();

    void SetUp() override
    {
        terrain->reset();
        getPathList().clear();
        gCurvePulse = {};
        gBrushCurve = nullptr;
    }
    void TearDown() override
    {
        getPathList().clear();
        // The brush curve belongs to a local of the test body, already destroyed here; the pointer
        // must not outlive it into the next test.
        gBrushCurve = nullptr;
        terrain->release();
    }
};

} // namespace

TEST_F(Curves3DTest, PathsWallsAndTheBrushPathDrawTheirPointsAndSegments)
{
    const struct
    {
        std::vector<CVector3> points;
        const char* name;
        // A first point gives m and each further one ml, so three points make mmlml; the wall has
        // one l more.
        const char* drawn;
    } cases[] = {
        {{{64.0f, 10.0f, 64.0f}}, "Untitled", "m"},
        {{{64.0f, 3.0f, 64.0f}, {96.0f, 3.0f, 64.0f}, {96.0f, 3.0f, 96.0f}}, "MapWall", "mmlmll"},
        {{{64.0f, 10.0f, 64.0f}, {96.0f, 10.0f, 64.0f}}, "Untitled", "mml"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.drawn);
        getPathList().clear();
        getPathList().push_back(pathThrough(c.points));
        getPathList().back()->setName(c.name);
        CRecord record;
        drawCurves3D(*terrain, record, {0.0f, 0.0f, 0.0f});
        EXPECT_EQ(record.kinds, c.drawn);
        // Drawing writes to the curve itself: wall points given at y = 3 must read 10 in the list
        // afterwards.
        for (const CVector3& p : *getPathList().back()->points)
        {
            EXPECT_EQ(p.y, getPathList().back()->isMapWall() ? 10.0f : p.y); // walls on the ground
        }
    }
    // The brush's path ends in a line to the brush.
    getPathList().clear();
    auto building = pathThrough({{10.0f, 10.0f, 10.0f}, {20.0f, 10.0f, 10.0f}});
    gBrushCurve = building.get();
    CRecord record;
    drawCurves3D(*terrain, record, {30.0f, 10.0f, 40.0f});
    EXPECT_EQ(record.kinds, "mmll");
    EXPECT_EQ(record.points.back(), (CVector3{30.0f, 10.0f, 40.0f}));
}

TEST_F(Curves3DTest, ColoursPulseWithAFrameCounter)
{
    getPathList().push_back(pathThrough({{64.0f, 10.0f, 64.0f}, {96.0f, 10.0f, 64.0f}}));
    CRecord record;
    drawCurves3D(*terrain, record, {});
    EXPECT_EQ(record.colours, (std::vector<uint32_t>{0xFF10FFFF, 0x00FF1000, 0x80100000}));
    // With the draw above this makes 16 frames. The record keeps growing, so the colours are
    // compared before the loop.
    for (int i = 1; i < 16; ++i)
    {
        drawCurves3D(*terrain, record, {});
    }
    EXPECT_EQ(gCurvePulse.p0, 0);
    EXPECT_EQ(gCurvePulse.p1, 16);
}

TEST_F(Curves3DTest, ARoadOfTwoKnotsDrawsABoxNineteenLinesAndABoxNearItsEnd)
{
    auto road = roadThrough({{64.0f, 10.0f, 64.0f}, {164.0f, 10.0f, 64.0f}});
    CRecord record;
    drawRoadCurve3D(*terrain, record, *road);
    EXPECT_EQ(record.kinds, "b" + std::string(19, 'l') + "b");
    // Boxes are recorded by their low corner, 2 below the centre on each axis: 64 gives 62. At the
    // far end 163.27 less 2 is 161.27, and the fraction is dropped.
    EXPECT_EQ(record.points.front(), (CVector3{62.0f, 8.0f, 62.0f}));
    // Around t = 0.95: with the handles on the knots the segment eases in, so x is 163.27.
    EXPECT_EQ(record.points.back(), (CVector3{161.0f, 8.0f, 62.0f}));
}
