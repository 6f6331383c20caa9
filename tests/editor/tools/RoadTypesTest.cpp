#include "editor/tools/RoadTypes.h"

#include "editor/tools/CEditPath.h"

#include <gtest/gtest.h>

TEST(RoadTypes, CountsTheLinesThatRead)
{
    const struct
    {
        const char* text;
        std::vector<std::string> textures;
        std::vector<int32_t> lanes;
    } cases[] = {
        {"3\n\"A\", \"a.bmp\", 1\n\"B\", \"b.bmp\", 2\n\"C\", \"c.bmp\", 4\n",
         {"a.bmp", "b.bmp", "c.bmp"},
         {1, 2, 4}},
        // Blank lines before the first entry are passed; one between entries ends the list.
        {"3\n\n\n\"A\", \"a.bmp\", 1\r\n\"B\", \"b.bmp\", 2 lanes\r\n\n\"C\", \"c.bmp\", 4\n",
         {"a.bmp", "b.bmp"},
         {1, 2}},
        {"2\n\"A\", \"a.bmp\" 1\n", {}, {}},        // no comma before the lanes
        {"5\n\"A\", \"a.bmp\", 3", {"a.bmp"}, {3}}, // a last line without its line feed
        {"many\n\"A\", \"a.bmp\", 3\n", {}, {}},    // no count
        {"-4\n\"A\", \"a.bmp\", 3\n", {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        readRoadTypes(c.text);
        EXPECT_EQ(gRoadTypeCount, int32_t(c.textures.size()));
        EXPECT_EQ(gRoadTypeTextures, c.textures);
        EXPECT_EQ(gRoadTypeLanes, c.lanes);
    }
}

TEST(RoadTypes, NewCurvesTakeTheTwoLaneRoadWhenListed)
{
    readRoadTypes("2\n\"Dirt\", \"rd11_d11.bmp\", 1\n\"Two lane\", \"ra22_a22.bmp\", 2\n");
    EXPECT_EQ(findRoadType("ra22_a22.bmp"), 1);
    EXPECT_EQ(findRoadType("RA22_A22.BMP"), -1); // case counts
    EXPECT_EQ(CEditPath(0xFFFFFF).roadType, 1);
    readRoadTypes("1\n\"Dirt\", \"rd11_d11.bmp\", 1\n");
    EXPECT_EQ(CEditPath(0xFFFFFF).roadType, -1);
}
