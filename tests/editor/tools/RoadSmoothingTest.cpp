/*
 * Checks how ground heights are evened along straight segments, how a curved road's height profile
 * is sampled and smoothed, and how two segments are tested for crossing. The smoothing code lists
 * its intermediate values in MyDebug.txt and ccurve.txt in the current folder, and the tests read
 * these back beside the terrain heights. Each test that smooths therefore first moves into a
 * temporary folder of its own. gSmoothIterations sets the number of passes for straight segments
 * and is global, so the fixture puts it back to 20.
 */
#include "editor/tools/RoadSmoothing.h"

#include "editor/tools/CEditRoad.h"
#include "tests/editor/map2d/Map2DFixture.h"
#include "tests/editor/tools/CurveBuilders.h"
#include "tests/support/CTempFolder.h"

#include <fstream>
#include <string>
#include <vector>

namespace
{

// A file that can't be opened gives an empty vector, the same as an empty file; tests that mean
// "not written" ask the file system instead.
std::vector<std::string> linesOf(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

struct RoadSmoothingTest : Map2DFixture
{
    CTempFolder folder;

    void SetUp() override
    {
        Map2DFixture::SetUp();
        folder.cd();
    }
    void TearDown() override
    {
        gSmoothIterations = 20;
        Map2DFixture::TearDown();
    }
    std::vector<std::string> debugLines() const { return linesOf(folder / "MyDebug.txt"); }
};

} // namespace

TEST_F(RoadSmoothingTest, ASegmentRunningAlongZIsLeftAlone)
{
    terrain().setHeightAt(96.0f, 256.0f, 20.0f);
    // The run in z must be shorter than the run in x for anything to happen. Here it is 300
    // against 0, and in the next call 200 against 200; neither may even start a listing.
    smoothTerrainAlongSegment({100.0f, 0.0f, 100.0f}, {100.0f, 0.0f, 400.0f}, terrain());
    smoothTerrainAlongSegment({100.0f, 0.0f, 100.0f}, {300.0f, 0.0f, 300.0f}, terrain()); // a tie
    EXPECT_FLOAT_EQ(terrain().heightAt(96.0f, 256.0f), 20.0f);
    EXPECT_FALSE(std::filesystem::exists(folder / "MyDebug.txt"));
}

TEST_F(RoadSmoothingTest, WithoutPassesOnlyTheRawProfileIsListed)
{
    gSmoothIterations = 0;
    // The first sample, at x = 100, is 4 units in x from this post 16 units high: 16 * (1 - 4 /
    // 16) = 12. The ends are passed in reverse to show that the listing still starts at the lower
    // x.
    terrain().setHeightAt(96.0f, 112.0f, 16.0f);
    // Walked from x = 100 to x = 400: 301 samples, the first one beside the raised post.
    smoothTerrainAlongSegment({400.0f, 0.0f, 100.0f}, {100.0f, 0.0f, 110.0f}, terrain());
    const std::vector<std::string> lines = debugLines();
    ASSERT_EQ(lines.size(), 301u);
    EXPECT_EQ(lines[0], "12");
    EXPECT_EQ(lines[300], "0");
}

TEST_F(RoadSmoothingTest, ABumpIsSpreadAlongTheRoadAndThePostsBesideIt)
{
    gSmoothIterations = 1;
    terrain().setHeightAt(256.0f, 256.0f, 25.0f);
    terrain().setHeightAt(432.0f, 256.0f, 7.0f); // beyond the segment's end
    smoothTerrainAlongSegment({100.0f, 0.0f, 256.0f}, {400.0f, 0.0f, 256.0f}, terrain());
    const std::vector<std::string> lines = debugLines();
    ASSERT_EQ(lines.size(), 301u * 2);
    // Tot counts the samples in the window, 12 on either side and the sample itself. At the start
    // there is no left side, which leaves 13 of 25.
    EXPECT_EQ(lines[0], "Cur:\t0 Tot:13 Temp[0]:\t0 Value[0]:\t0");
    // Sample 156 (x = 256) sums the bump's ramp from 244 to 268: 25 * (1 - |dx| / 16).
    EXPECT_EQ(lines[156], "Cur:\t381 Tot:25 Temp[156]:\t25 Value[156]:\t15");
    // The ground gets the unrounded mean, 15.25, where the listing shows 15.
    const float centre = terrain().heightAt(256.0f, 256.0f);
    EXPECT_NEAR(centre, 381.25f / 25.0f, 1e-3f);
    EXPECT_FLOAT_EQ(terrain().heightAt(256.0f, 240.0f), centre); // beside the road: the same
    // Every post of a cluster the side line at z = 288 crosses faces the road.
    EXPECT_FLOAT_EQ(terrain().heightAt(256.0f, 320.0f), centre);
    // The window here covers x = 260 to 284 and catches the bump's slope from 4 to 16 units off:
    // 121.875 / 25 = 4.875.
    EXPECT_GT(terrain().heightAt(272.0f, 256.0f), 0.0f);       // along the road: raised
    // Its window starts at x = 308, while the bump's ramp ends at 272.
    EXPECT_FLOAT_EQ(terrain().heightAt(320.0f, 256.0f), 0.0f); // beyond the window
    EXPECT_FLOAT_EQ(terrain().heightAt(432.0f, 256.0f), 7.0f); // its foot misses the segment
    EXPECT_FLOAT_EQ(terrain().heightAt(256.0f, 336.0f), 0.0f); // no listed cluster
}

TEST(SegmentsIntersect2D, MeetsParallelOrMisses)
{
    struct Case
    {
        CVector3 a, b, c, d;
        // 1 is a single common point, 2 an overlap on the same line, 0 neither. The x and z of a
        // row are compared only when this is 1.
        int result;
        float x, z;
    };
    const Case cases[] = {
        {{0, 0, 0}, {10, 0, 0}, {5, 0, -5}, {5, 0, 5}, 1, 5.0f, 0.0f},
        {{0, 0, 0}, {10, 0, 10}, {0, 0, 10}, {10, 0, 0}, 1, 5.0f, 5.0f},
        {{0, 0, 0}, {10, 0, 0}, {12, 0, -5}, {12, 0, 5}, 0, 0.0f, 0.0f}, // beyond b
        {{0, 0, 0}, {10, 0, 0}, {5, 0, 1}, {5, 0, 5}, 0, 0.0f, 0.0f},    // one side
        {{0, 0, 0}, {10, 0, 0}, {0, 0, 3}, {10, 0, 3}, 0, 0.0f, 0.0f},   // parallel
        {{0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {15, 0, 0}, 2, 0.0f, 0.0f},   // collinear
        {{0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {5, 0, 5}, 1, 5.0f, 0.0f},    // touching
    };
    for (const Case& c : cases)
    {
        CVector3 out;
        EXPECT_EQ(segmentsIntersect2D(c.a, c.b, c.c, c.d, out), c.result);
        if (c.result == 1)
        {
            EXPECT_FLOAT_EQ(out.x, c.x);
            EXPECT_FLOAT_EQ(out.z, c.z);
        }
    }
}

TEST_F(RoadSmoothingTest, ACurvedRoadListsItsRawAndSmoothedProfileAndKeepsTheGround)
{
    // Both post rows beside the road at z = 100 get height x / 8, so a sample's height tells its
    // x: 300 / 8 = 37.5 is listed as 37.
    for (int x = 0; x <= 320; x += 16)
    {
        terrain().setHeightAt(float(x), 96.0f, float(x) / 8.0f);
        terrain().setHeightAt(float(x), 112.0f, float(x) / 8.0f);
    }
    // Heading toward -x: each step must sample under its own course.
    auto road = roadThrough({{300.0f, 0.0f, 100.0f}, {100.0f, 0.0f, 100.0f}});
    smoothTerrainAlongCurvedRoad(terrain(), *road);
    const size_t n = road->heightProfile.size();
    ASSERT_GT(n, 180u);
    const std::vector<std::string> lines = linesOf(folder / "ccurve.txt");
    // The raw profile comes first, then the smoothed one, n lines each.
    ASSERT_EQ(lines.size(), 2 * n);
    EXPECT_EQ(lines[0], "37"); // x = 300
    // About 50 units on (the truncated steps run a little ahead): a mirrored step would read 37.
    EXPECT_EQ(lines[50], "30");
    EXPECT_FLOAT_EQ(terrain().heightAt(304.0f, 96.0f), 38.0f);
    // The second run appends to the file but builds the profile afresh; a profile that grew would
    // list more than 2 * n new lines.
    smoothTerrainAlongCurvedRoad(terrain(), *road);
    EXPECT_EQ(linesOf(folder / "ccurve.txt").size(), 4 * n);
}

TEST(CEditRoadProfile, ShortProfilesBecomeTheirMeanAndEmptyRoadsListNothing)
{
    CTempFolder folder;
    folder.cd();
    auto road = roadThrough({{0.0f, 0.0f, 0.0f}, {100.0f, 0.0f, 0.0f}});
    road->heightProfile = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 99};
    // The mean of 1 to 13 is 91 / 13 = 7. The 99 behind the count must neither enter the mean nor
    // change.
    road->smoothHeightProfile(13, 1); // the last entry is not counted
    for (size_t i = 0; i < 13; ++i)
    {
        EXPECT_DOUBLE_EQ(road->heightProfile[i], 7.0);
    }
    EXPECT_EQ(road->heightProfile[13], 99.0);
    EXPECT_EQ(linesOf(folder / "ccurve.txt").size(), 13u);

    // The first half has already written a ccurve.txt, so the check that none appears needs a new
    // folder.
    CTempFolder other;
    other.cd();
    // One knot makes no segment, so there is nothing to sample, and the 40 passes must cope with
    // an empty profile.
    auto single = roadThrough({{0.0f, 0.0f, 0.0f}});
    CTerrain ground;
    ground.createFlat();
    single->sampleHeightProfile(ground);
    single->smoothHeightProfile(int(single->measureArcLength()), 40);
    EXPECT_TRUE(single->heightProfile.empty());
    EXPECT_FALSE(std::filesystem::exists(other / "ccurve.txt"));
}
