/*
 * Checks how a road turns its knots and handles into sampled points, a measured length and mission
 * text. The sampling and length tests use straight roads along x, so the expected numbers can be
 * followed by hand. The text tests write a road, read it into a fresh one and compare knots, or
 * feed in malformed blocks that must leave nothing behind.
 */
#include "editor/tools/CEditRoad.h"

#include "editor/CMissionCursor.h"
#include "tests/editor/tools/CurveBuilders.h"
#include "tests/support/WrittenText.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace
{

std::vector<double> xsOf(const std::vector<CVector3>& points)
{
    std::vector<double> xs;
    for (const CVector3& point : points)
    {
        // Rounding to thousandths in double gives the same value as the decimal literals in the
        // tests, which a widened float would not.
        xs.push_back(std::round(double(point.x) * 1000.0) / 1000.0);
    }
    return xs;
}

std::string textOf(const CEditCurve& curve)
{
    return writtenText([&](FILE* file) { curve.writeText(file); });
}

} // namespace

TEST(CEditRoad, LinkPointsSampleEachSegmentAboutEveryFiveUnits)
{
    // The values follow x = length x (3t² - 2t³) with t in steps of 0.05, a point being kept once
    // it is over 5 units from the last one kept. At t = 0.1 x is 2.8 and is skipped, at 0.15 it is
    // 6.075 and is kept; the end point closes the list.
    EXPECT_EQ(xsOf(roadThrough({{0, 0, 0}, {100, 0, 0}})->linkPoints()),
              (std::vector<double>{0, 6.075, 15.625, 21.6, 28.175, 35.2, 42.525, 50, 57.475, 64.8,
                                   71.825, 78.4, 84.375, 89.6, 97.2, 100}));
    EXPECT_EQ(xsOf(roadThrough({{0, 0, 0}, {20, 0, 0}})->linkPoints()),
              (std::vector<double>{0, 5.635, 11.495, 16.875, 20}));
    // The middle knot ends one segment and starts the next; one knot has no segment.
    const std::vector<CVector3> three =
        roadThrough({{0, 0, 0}, {20, 0, 0}, {40, 0, 0}})->linkPoints();
    ASSERT_EQ(three.size(), 10u);
    EXPECT_EQ(three[4], three[5]);
    EXPECT_TRUE(roadThrough({{0, 0, 0}})->linkPoints().empty());
}

TEST(CEditRoad, ArcLengthWalksFromTruncatedPositions)
{
    std::unique_ptr<CEditRoad> road = roadThrough({{0, 0, 0}, {100, 0, 0}});
    // A step starts from the whole-number part of the previous position, 2 instead of 2.8 for
    // example, so the dropped fractions add up and 100 units measure about 108.
    EXPECT_NEAR(road->measureArcLength(), 108.00002, 0.000005);
    EXPECT_EQ(road->getKnots()->back().arcPos, 108);
    road->appendPoint({200, 0, 0});
    EXPECT_NEAR(road->measureArcLength(), 216.72505, 0.000005);
    std::vector<int32_t> arcs;
    for (const RoadKnot& knot : *road->getKnots())
    {
        arcs.push_back(knot.arcPos);
    }
    // The stored positions are cut, not rounded: 216.72505 becomes 216.
    EXPECT_EQ(arcs, (std::vector<int32_t>{0, 108, 216}));
}

TEST(CEditRoad, CurvedAndStraightSegmentsReadBack)
{
    std::unique_ptr<CEditRoad> road = roadThrough({{0, 0, 0}, {100, 2, 0}, {200, 2, 50}});
    std::vector<RoadKnot>& knots = *road->knots;
    // The two handles of a knot mirror each other about it: 80 and 120 around x = 100 for the
    // second. The first knot's handleIn belongs to no segment, yet the comparison below expects it
    // back too.
    knots[0].handleOut = {30, 0, 10}; // the first segment curves out of the first knot
    knots[0].handleIn = {-30, 0, -10};
    knots[1].handleIn = {80, 2, -5};
    knots[1].handleOut = {120, 2, 5};
    const std::string text = textOf(*road);
    EXPECT_EQ(text.find("\tCurved {\n\t\tPosition {\n\t\t\t0.000000; 0.000000; 0.000000;\n"
                        "\t\t\t30.000000; 0.000000; 10.000000;\n"
                        "\t\t\t80.000000; 2.000000; -5.000000;\n"),
              0u);

    CEditRoad copy(0xAAAAAA, 0xFFFFFF);
    copy.init();
    const std::string block = text + "}";
    CMissionCursor in(block);
    ASSERT_TRUE(copy.readText(in));
    ASSERT_EQ(copy.getKnots()->size(), 3u);
    for (size_t k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ((*copy.getKnots())[k].pos, knots[k].pos);
        EXPECT_EQ((*copy.getKnots())[k].handleIn, knots[k].handleIn);
        EXPECT_EQ((*copy.getKnots())[k].handleOut, knots[k].handleOut);
    }
    EXPECT_TRUE(in.match("}"));
    // Writing the copy again also compares the kind and order of the blocks, which the knot checks
    // do not look at.
    EXPECT_EQ(textOf(copy), text);
}

TEST(CEditRoad, ABrokenCurvedBlockReadsNoRoad)
{
    // In the first case a good block comes before the broken one, and its knots must be dropped
    // too.
    const char* const cases[] = {
        "Straight { Position { 0; 0; 0; 10; 0; 0; } } Curved { Position { 1; 2; 3; } }",
        "Curved { Position { 1; 2; 3; } }",
        "Straight{ Position { 0; 0; 0; 10; 0; 0; } }",
        "}",
    };
    for (const char* text : cases)
    {
        SCOPED_TRACE(text);
        CEditRoad road(0xAAAAAA, 0xFFFFFF);
        road.init();
        CMissionCursor in(text);
        EXPECT_FALSE(road.readText(in));
        EXPECT_TRUE(road.getKnots()->empty());
        EXPECT_EQ(in.position(), 0u);
    }
}
