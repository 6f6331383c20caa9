/*
 * Checks how a path follower turns waypoints, portals and route points into a heading, how it
 * decides that one of them has been reached, and how its state survives a save and a load. The
 * movement tests give a follower a path, pass in a position, and read back the index and done
 * flags that the advance call leaves behind. Headings are atan2(dx, dz), so 0 faces +z and a
 * positive angle turns toward +x. The record tests depend on globals, such as the text switch and
 * the route table, which have to be set before a stream is written or read.
 */
#include "ai/CPathFollower.h"

#include "ai/CRouteTable.h"
#include "ai/PathFollowerRecords.h"
#include "ai/SearchGate.h"
#include "ai/SearchPool.h"
#include "core/ArchiveStream.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::unique_ptr<CPathFollower> followerWith(const std::vector<WaypointInput>& points)
{
    auto follower = std::make_unique<CPathFollower>();
    follower->setWaypoints(points.data(), static_cast<int>(points.size()));
    return follower;
}

// Portals go straight into the follower's array, bypassing any search, so the count has to be set
// by hand. It counts every portal given here.
std::unique_ptr<CPathFollower> followerWith(const std::vector<Portal>& portals)
{
    auto follower = std::make_unique<CPathFollower>();
    for (size_t i = 0; i < portals.size(); ++i)
    {
        follower->portals[i] = portals[i];
    }
    follower->waypointCount = static_cast<int32_t>(portals.size());
    return follower;
}

// Keeps pointCount, points and nodes at the same length. The nodes are numbered from 10 (10, 11,
// ...), so a restored node list can't be mistaken for a list of point indices.
AIRoute routeOf(const char* name, const std::vector<CVector3>& points)
{
    AIRoute route;
    std::strncpy(route.name, name, sizeof route.name - 1);
    route.pointCount = static_cast<int32_t>(points.size());
    route.points = points;
    for (size_t i = 0; i < points.size(); ++i)
    {
        route.nodes.push_back(static_cast<int32_t>(10 + i));
    }
    return route;
}

// Owns a temporary file that closes with the scope. text() reads it all from the start and rewinds
// again, so a load can follow it directly.
struct Stream
{
    FILE* file = std::tmpfile();
    ~Stream() { std::fclose(file); }
    std::string text()
    {
        std::rewind(file);
        std::string out;
        for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        {
            out += static_cast<char>(c);
        }
        std::rewind(file);
        return out;
    }
};
} // namespace

TEST(CPathFollower, OneWaypointIsAimedAtAndDoneWithinItsRadius)
{
    // The waypoint is at x 100, z 100, and the position's third number is z. At z 109.9 the car is
    // 9.9 units away and done, at 110.1 it is not, so the normal radius is about 10. The tight
    // pair, 3.9 and 4.1 units away, puts the tight radius at about 4.
    const struct
    {
        CVector3 at;
        bool tight;
        bool done;
    } cases[] = {
        {{100, 0, 109.9f}, false, true}, {{100, 0, 110.1f}, false, false},
        {{100, 0, 103.9f}, true, true},  {{100, 0, 104.1f}, true, false},
        {{0, 0, 0}, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.at.z << " tight " << c.tight);
        auto follower = followerWith(std::vector<WaypointInput>{{100, 100, 0}});
        const float heading = follower->waypointHeading(c.at, false, 30.0f);
        EXPECT_FLOAT_EQ(heading, std::atan2(100.0f - c.at.x, 100.0f - c.at.z));
        follower->advanceWaypoints(c.at, c.tight);
        EXPECT_EQ(follower->pathDone != 0, c.done);
        EXPECT_EQ(follower->waypointReached != 0, c.done);
    }
}

TEST(CPathFollower, TheFirstWaypointIsPassedWithinItsReachWhateverTheDirection)
{
    // The path leads toward +z, yet a car beside the waypoint and one short of it both pass at
    // 26.8 units, so distance alone decides. At 27.0 the index stays at 0. The second waypoint is
    // 500 units off and can't be reached by accident.
    for (const auto& [at, passed] :
         {std::pair{CVector3{26.8f, 0, 0}, true}, std::pair{CVector3{0, 0, -26.8f}, true},
          std::pair{CVector3{27.0f, 0, 0}, false}})
    {
        auto follower = followerWith(std::vector<WaypointInput>{{0, 0, 0}, {0, 500, 0}});
        follower->advanceWaypoints(at, false);
        EXPECT_EQ(follower->waypointIndex, passed ? 1 : 0) << at.x << " " << at.z;
    }
}

TEST(CPathFollower, KeepingRightSteersFiveUnitsRightOfTheStretch)
{
    auto follower = followerWith(std::vector<WaypointInput>{{0, 0, 0}, {0, 100, 0}});
    // Index 1 makes the stretch from (0, 0) to (0, 100) the current one; keeping right needs a
    // previous point to know which side is right. Heading +z, right is +x, so the aim moves from
    // (0, 100) to (5, 100), which from z 50 is atan2(5, 50).
    follower->waypointIndex = 1;
    EXPECT_NEAR(follower->waypointHeading({0, 0, 50}, true, 10.0f), std::atan2(5.0f, 50.0f), 1e-5);
    EXPECT_FLOAT_EQ(follower->waypointHeading({0, 0, 50}, false, 10.0f), 0.0f);
}

TEST(CPathFollower, StandingOnAPortalLineCountsAsCrossingIt)
{
    // Portals across the +z direction at z = 10, 20 and 30, crossed toward +z.
    auto follower =
        followerWith(std::vector<Portal>{{-10, 10, 10, 10}, {-10, 20, 10, 20}, {-10, 30, 10, 30}});
    follower->advancePortals({0, 0, 9.9f}, 0);
    EXPECT_EQ(follower->waypointIndex, 0);
    follower->advancePortals({0, 0, 10.0f}, 0);
    EXPECT_EQ(follower->waypointIndex, 1);
    // z 25 lies past the portal at 20 but short of the one at 30, so the index moves on by one and
    // the path isn't done yet.
    follower->advancePortals({3, 0, 25.0f}, 0);
    EXPECT_EQ(follower->waypointIndex, 2);
    EXPECT_EQ(follower->pathDone, 0);
    // The last portal is done within 10 units of its lane point, (-8, 30) for lane 0.
    follower->advancePortals({-8, 0, 21}, 0);
    // From (-8, 21) the lane point is 9 units away, inside the 10, although the line at z 30 has
    // not been crossed.
    EXPECT_EQ(follower->pathDone, 1);
}

TEST(CPathFollower, ALookAheadPastThePathEndSteersAlongTheLastStretch)
{
    // Lane 2 points: (0, 10), (0, 20), (10, 30).
    auto follower =
        followerWith(std::vector<Portal>{{-5, 10, 5, 10}, {-5, 20, 5, 20}, {5, 30, 15, 30}});
    // The path left is 5 + 10 + about 14.1 units, well short of 100. The heading is then the
    // direction of the last stretch, (0, 20) to (10, 30), and not the bearing from the car to the
    // end, which would be atan2(10, 25).
    EXPECT_FLOAT_EQ(follower->portalHeading({0, 0, 5}, 2, 100.0f), std::atan2(10.0f, 10.0f));
    // Within reach: the point 5 units on from (0, 10) along the path.
    EXPECT_FLOAT_EQ(follower->portalHeading({0, 0, 5}, 2, 10.0f), std::atan2(0.0f, 10.0f));
    // The first portal is 110 units ahead, beyond the look-ahead of 10, so the aim is that
    // portal's own lane point: 5 - 0.9 * 10 = -4.
    const float lane0 = follower->portalHeading({0, 0, -100}, 0, 10.0f);
    EXPECT_FLOAT_EQ(lane0, std::atan2(-4.0f, 110.0f)); // lane 0 at 0.9 towards the first end
}

TEST(CPathFollower, TheRouteAdvancesOnlyWhileNoSearchRunsAndWrapsWhenDone)
{
    AIRoute route = routeOf("loop", {{0, 0, 0}, {100, 0, 0}});
    const struct
    {
        int32_t searchStatus;
        int32_t startIndex;
        int32_t index;
        // In order: an idle search lets the route move from point 0 to 1; a running search holds
        // it at 0; reaching the last point, 1, wraps the index to 0 and sets routeDone.
        bool done;
    } cases[] = {{0, 0, 1, false}, {1, 0, 0, false}, {0, 1, 0, true}};
    for (const auto& c : cases)
    {
        // These waypoints lie hundreds of units from the car, so only the route point nearby can
        // change anything.
        auto follower = followerWith(std::vector<WaypointInput>{{500, 500, 0}, {600, 600, 0}});
        follower->currentRoute = &route;
        follower->routeCount = 2;
        follower->routeIndex = c.startIndex;
        follower->searchStatus = c.searchStatus;
        const CVector3& near = route.points[static_cast<size_t>(c.startIndex)];
        follower->advanceWaypoints({near.x + 30, 0, near.z}, false);
        EXPECT_EQ(follower->routeIndex, c.index) << c.searchStatus << " " << c.startIndex;
        EXPECT_EQ(follower->routeDone != 0, c.done);
    }
}

TEST(CPathFollower, RoutePointsAdvanceUntilTheLastIsReached)
{
    AIRoute route = routeOf("exact", {{0, 0, 0}, {0, 0, 50}, {0, 0, 100}});
    CPathFollower follower;
    follower.currentRoute = &route;
    follower.routeCount = 3;
    // 8.9 squared is 79.21, just under 80.
    follower.advanceRoutePoint({0, 0, 8.9f}); // within sqrt(80) of the first
    EXPECT_EQ(follower.routeIndex, 1);
    // 20 units short of the second point is too far to pass it; at z 45 below, 5 units short is
    // enough.
    follower.advanceRoutePoint({0, 0, 30});
    EXPECT_EQ(follower.routeIndex, 1);
    EXPECT_FLOAT_EQ(follower.routePointHeading({0, 0, 30}, 0), 0.0f);
    follower.advanceRoutePoint({0, 0, 45});
    EXPECT_EQ(follower.routeIndex, 2);
    EXPECT_EQ(follower.pathDone, 0);
    // The last point ends the route from 9 units away, and both flags are set together.
    follower.advanceRoutePoint({0, 0, 91});
    EXPECT_EQ(follower.pathDone, 1);
    EXPECT_EQ(follower.routeDone, 1);
}

TEST(CosToPoint, ShortArmsCountAsStraightAhead)
{
    // The first pair of numbers is the corner and the next two pairs are the ends of the arms. An
    // arm of 0.005 or 0.001 units has no usable direction, so the result is 1 whatever the other
    // arm does. The last two checks use full arms, opposite (-1) and at right angles (0).
    EXPECT_FLOAT_EQ(cosToPoint(0, 0, 0.005f, 0, 5, 5), 1.0f);
    EXPECT_FLOAT_EQ(cosToPoint(0, 0, 10, 0, 0.001f, 0), 1.0f);
    EXPECT_NEAR(cosToPoint(0, 0, 10, 0, -5, 0), -1.0f, 1e-4);
    EXPECT_NEAR(cosToPoint(0, 0, 10, 0, 0, 7), 0.0f, 1e-4);
}

TEST(PathFollowerRecords, TheFollowerRoundTripsAndWritesItsRouteKinds)
{
    // The switch is shared by the whole program, so its old value is kept and put back at the end.
    const bool textBefore = gSerializeText;
    CRouteTable table;
    for (int i = 0; i < 4; ++i)
    {
        table.routes.push_back(routeOf(("world" + std::to_string(i)).c_str(), {{1, 2, 3}}));
    }
    // An assigned route is saved as its index in this table, so the table must be in place for
    // both the save and the load.
    gRouteTable = &table;
    for (const bool text : {true, false})
    {
        // expansionTotal decides whether the waypoint and portal arrays come back: with 37 they
        // are restored, with 0 they stay zero after the load.
        for (const int32_t expansions : {0, 37})
        {
            SCOPED_TRACE(testing::Message() << "text " << text << " expansions " << expansions);
            gSerializeText = text;
            auto saved = std::make_unique<CPathFollower>();
            saved->route = routeOf("", {{1, 2, 3}, {4, 5, 6}});
            saved->currentRoute = &saved->route;
            saved->assignedRoute = &table.routes[3];
            saved->expansionTotal = expansions;
            saved->cruiseSpeed = 25.0f;
            saved->searchStatus = 1;
            saved->routeIndex = 1;
            saved->routeCount = 2;
            saved->waypointCount = 3;
            // Slot 1999 is far beyond the waypointCount of 3, so the check on it shows that the
            // arrays are restored whole and not just up to the count.
            saved->waypoints[1999] = {7.5f, -3.25f, 1, 0, nullptr};
            saved->portals[1999] = {1, 2, 3, 4};
            saved->openSetRoot = searchPoolRecord(12);
            saved->wobbleTime = 2.5f;
            saved->wobbleSide = 1;
            saved->searchMark = -10.0f;
            gSearchRefused = true;
            gSearchRan = false;
            Stream stream;
            ASSERT_TRUE(saved->save(stream.file));
            if (text)
            {
                // Own current route: 1 alone; the assigned one: 0 and then its index 3.
                const std::string written = stream.text();
                EXPECT_NE(written.find("None\n"), std::string::npos);
                EXPECT_NE(written.find("\n1\n0\n3\n"), std::string::npos) << written.substr(0, 200);
            }
            std::rewind(stream.file);
            // The two search flags are flipped between save and load, so finding the saved values
            // afterwards proves that the load set them.
            gSearchRefused = false;
            gSearchRan = true;
            auto loaded = std::make_unique<CPathFollower>();
            ASSERT_TRUE(loaded->load(stream.file));
            EXPECT_STREQ(loaded->route.name, "None");
            ASSERT_EQ(loaded->route.pointCount, 2);
            EXPECT_EQ(loaded->route.points[1], (CVector3{4, 5, 6}));
            EXPECT_EQ(loaded->route.nodes, saved->route.nodes);
            // A follower's own route must come back as a pointer into the loaded follower; the
            // saved one's address would dangle once that follower is gone.
            EXPECT_EQ(loaded->currentRoute, &loaded->route);
            EXPECT_EQ(loaded->assignedRoute, &table.routes[3]);
            EXPECT_EQ(loaded->expansionTotal, expansions);
            EXPECT_EQ(loaded->cruiseSpeed, 25.0f);
            EXPECT_EQ(loaded->searchStatus, 1);
            EXPECT_EQ(loaded->routeIndex, 1);
            EXPECT_EQ(loaded->waypointCount, 3);
            EXPECT_EQ(loaded->waypoints[1999].x, expansions > 0 ? 7.5f : 0.0f);
            EXPECT_EQ(loaded->portals[1999].z1, expansions > 0 ? 4.0f : 0.0f);
            // The pool outlives both followers, so the loaded root is the very same record, number
            // 12.
            EXPECT_EQ(loaded->openSetRoot, searchPoolRecord(12));
            EXPECT_EQ(loaded->nodeSetRoot, nullptr);
            EXPECT_EQ(loaded->wobbleTime, 2.5f);
            EXPECT_EQ(loaded->wobbleSide, 1);
            EXPECT_EQ(loaded->searchMark, -10.0f);
            EXPECT_TRUE(gSearchRefused);
            EXPECT_FALSE(gSearchRan);
            EXPECT_EQ(gSearchOwner, nullptr);
        }
    }
    // The table is a local of this test, so the global must not keep pointing at it.
    gRouteTable = nullptr;
    gSerializeText = textBefore;
}

TEST(PathFollowerRecords, SmallRecordsRoundTripAndBadValuesFailTheRead)
{
    const bool textBefore = gSerializeText;
    gSerializeText = true;
    {
        Stream stream;
        AIStateRecord record{{1, -2, 3, 4}, 0.5f};
        Portal portal{1.5f, 2, 3, -4};
        // The third argument picks the direction: true writes, false reads. The records are read
        // back in the order they were written.
        ASSERT_TRUE(serializeAIStateRecord(stream.file, record, true, false));
        ASSERT_TRUE(serializePortal(stream.file, portal, true, false));
        std::rewind(stream.file);
        AIStateRecord readRecord;
        Portal readPortal;
        ASSERT_TRUE(serializeAIStateRecord(stream.file, readRecord, false, false));
        ASSERT_TRUE(serializePortal(stream.file, readPortal, false, false));
        EXPECT_EQ(std::vector<int32_t>(readRecord.values, readRecord.values + 4),
                  (std::vector<int32_t>{1, -2, 3, 4}));
        EXPECT_EQ(readRecord.scalar, 0.5f);
        EXPECT_EQ(readPortal.x0, 1.5f);
        EXPECT_EQ(readPortal.z1, -4.0f);
    }
    const struct
    {
        const char* text;
        // Accepted are -1 and the record numbers 0 to 1499. One past the end, any other negative
        // tried here, and text that isn't a number fail the read.
        bool ok;
    } roots[] = {{"-1\n", true},    {"0\n", true},   {"1499\n", true},
                 {"1500\n", false}, {"-2\n", false}, {"x\n", false}};
    for (const auto& c : roots)
    {
        Stream stream;
        std::fputs(c.text, stream.file);
        std::rewind(stream.file);
        SearchNode* root = nullptr;
        EXPECT_EQ(serializeSearchRoot(stream.file, root, false, false), c.ok) << c.text;
    }
    const struct
    {
        const char* text;
        // A route's text is its name, its point count, three coordinates per point and then the
        // nodes, so the first case is one point (1, 2, 3) with node 7. A negative or huge count
        // fails, and so does a count of 2 followed by numbers for a single point.
        bool ok;
    } routes[] = {{"road\n1\n1\n2\n3\n7\n", true},
                  {"road\n-1\n", false},
                  {"road\n99999999\n", false},
                  {"road\n2\n1\n2\n3\n", false}};
    for (const auto& c : routes)
    {
        Stream stream;
        std::fputs(c.text, stream.file);
        std::rewind(stream.file);
        AIRoute route;
        EXPECT_EQ(serializeRoute(stream.file, route, false, false), c.ok) << c.text;
    }
    gSerializeText = textBefore;
}
