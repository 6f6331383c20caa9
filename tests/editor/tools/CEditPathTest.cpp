/*
 * Builds paths in memory, writes them as mission text or bytes, and checks the exact output. The
 * text goes back through a CMissionCursor into a fresh path, whose point list must equal the one
 * that was written. Input that does not parse must leave both the path and the cursor as they
 * were. The last test needs no points and checks only how a curve's name is classified.
 */
#include "editor/tools/CEditPath.h"

#include "editor/CMissionCursor.h"
#include "tests/support/WrittenText.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace
{

std::string textOf(const CEditCurve& curve)
{
    return writtenText([&](FILE* file) { curve.writeText(file); });
}

std::unique_ptr<CEditPath> pathOf(const std::vector<CVector3>& points)
{
    auto path = std::make_unique<CEditPath>(0xFFFFFF);
    path->init();
    for (const CVector3& point : points)
    {
        path->appendPoint(point);
    }
    return path;
}

} // namespace

TEST(CEditPath, ThreePointsWriteTwoStraightBlocksAndReadBack)
{
    // These coordinates have exact binary float values and fit in six decimals, so the printed
    // text loses nothing and the points can be compared with plain equality.
    const std::vector<CVector3> points = {{1, 2, 3}, {4.5f, 5, 6}, {-7, 8, 9.25f}};
    const std::string text = textOf(*pathOf(points));
    // Three points make two blocks, and the middle point is written twice: as the end of the first
    // and the start of the second.
    EXPECT_EQ(text, "\tStraight {\n\t\tPosition {\n"
                    "\t\t\t1.000000; 2.000000; 3.000000;\n\t\t\t4.500000; 5.000000; 6.000000;\n"
                    "\t\t}\n\t}\n"
                    "\tStraight {\n\t\tPosition {\n"
                    "\t\t\t4.500000; 5.000000; 6.000000;\n\t\t\t-7.000000; 8.000000; 9.250000;\n"
                    "\t\t}\n\t}\n");
    CEditPath copy(0xFFFFFF);
    copy.init();
    // The extra brace plays the end of the enclosing block, where the reader has to stop.
    const std::string block = text + "}";
    CMissionCursor in(block);
    ASSERT_TRUE(copy.readText(in));
    EXPECT_EQ(*copy.getPointList(), points);
    EXPECT_TRUE(in.match("}")); // the caller's brace is left for it
}

// A path of one point writes a segment from the point to itself; one such segment reads back as
// that one point.
TEST(CEditPath, OnePointIsASegmentToItself)
{
    const std::vector<CVector3> one = {{1, 2, 3}};
    const std::string text = textOf(*pathOf(one));
    EXPECT_EQ(text, "\tStraight {\n\t\tPosition {\n"
                    "\t\t\t1.000000; 2.000000; 3.000000;\n\t\t\t1.000000; 2.000000; 3.000000;\n"
                    "\t\t}\n\t}\n");
    CEditPath copy(0xFFFFFF);
    copy.init();
    // No closing brace follows here, so the end of the input must end the path as well.
    CMissionCursor in(text);
    ASSERT_TRUE(copy.readText(in));
    EXPECT_EQ(*copy.getPointList(), one);
}

TEST(CEditPath, ReadsBlocksAsTheyParse)
{
    // Keywords match in any case and blanks after a semicolon are optional, but a blank before
    // one, or a brace joined to its keyword, makes the block unreadable. A Curved block is no part
    // of a path.
    const struct
    {
        const char* text;
        std::vector<CVector3> points; // empty: nothing read, the cursor back at the start
    } cases[] = {
        {"straight { POSITION { 1; 2; 3; 4; 5; 6; } }", {{1, 2, 3}, {4, 5, 6}}},
        // The second point of every block but the last is dropped.
        {"Straight { Position { 1;1;1; 2;2;2; } } Straight { Position { 3;3;3; 4;4;4; } }",
         {{1, 1, 1}, {3, 3, 3}, {4, 4, 4}}},
        {"Straight { Position { 1 ; 2; 3; 4; 5; 6; } }", {}},
        {"Straight{ Position { 1; 2; 3; 4; 5; 6; } }", {}},
        {"Curved { Position { 1; 2; 3; 4; 5; 6; 7; 8; 9; 1; 2; 3; } }", {}},
        {"}", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        CEditPath path(0xFFFFFF);
        path.init();
        CMissionCursor in(c.text);
        EXPECT_EQ(path.readText(in), !c.points.empty());
        EXPECT_EQ(*path.getPointList(), c.points);
        if (c.points.empty())
        {
            EXPECT_EQ(in.position(), 0u);
        }
    }
}

TEST(CEditPath, PointsBinaryIsACountAndThreeFloatsEach)
{
    std::vector<uint8_t> out;
    pathOf({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}})->writePointsBinary(out);
    // 4 bytes of count plus 3 points of 12 bytes each make 40; the last z starts at 4 + 2 x 12 + 8
    // = 36.
    ASSERT_EQ(out.size(), 40u);
    EXPECT_EQ(out[0], 3);
    float last = 0.0f;
    std::memcpy(&last, &out[36], 4);
    EXPECT_EQ(last, 9.0f);
}

TEST(CEditCurve, MapWallIsTheNameInAnyCase)
{
    // The whole name has to match: a longer name that merely starts with it does not count.
    const struct
    {
        const char* name;
        bool isMapWall;
    } cases[] = {{"mapwall", true},
                 {"MapWall", true},
                 {"MAPWALL", true},
                 {"mapwall2", false},
                 {"wall", false}};
    for (const auto& c : cases)
    {
        CEditPath path(0xFFFFFF);
        path.setName(c.name);
        EXPECT_EQ(path.isMapWall(), c.isMapWall) << c.name;
    }
}
