#include "core/CEntity.h"
#include "physics/BoxClipping.h"
#include "physics/CBoxVolumes.h"
#include "physics/CContact.h"
#include "physics/CRigidBody.h"
#include "physics/CShapeVolumes.h"
#include "physics/SweptSegment.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{

const CVector3 ONE{1.0f, 1.0f, 1.0f};
const CVector3 MINUS_ONE{-1.0f, -1.0f, -1.0f};

// An entity with a body of mass 1000 that moved from start to end during the last step, and a
// unit cube (half extent 1) following it.
struct MovingCube
{
    MovingCube(const CVector3& start, const CVector3& end)
        : entity(new CEntity("cube.stf", nullptr, 0))
    {
        CMatrix43 placed;
        placed.setRow(3, start);
        entity->setRigidBody(new CRigidBody(1000.0f, placed));
        entity->transform = placed;
        box = std::make_unique<CMovingBoxVolume>(entity, ONE, MINUS_ONE);
        box->update(0);
        entity->rigidBody->setVelocity(vectorSubtract(end, start));
        entity->rigidBody->savePreviousState();
        placed.setRow(3, end);
        entity->rigidBody->setPosition(end);
        entity->transform = placed;
        box->update(1);
    }
    ~MovingCube()
    {
        box.reset();
        entity->release();
    }
    CEntity* entity;
    std::unique_ptr<CMovingBoxVolume> box;
};

struct TableScope
{
    TableScope() { gContactTable = &table; }
    ~TableScope() { gContactTable = nullptr; }
    CContactTable table;
};

// A structure that breaks away: it keeps the hit it is handed.
class Breakaway : public CEntity
{
  public:
    Breakaway() : CEntity("fence.stf", nullptr, 0) {}
    void onCollision(const CVector3& point, const CVector3& impulse, float mass) override
    {
        hitPoint = point;
        hitImpulse = impulse;
        hitMass = mass;
        ++hits;
    }
    CVector3 hitPoint;
    CVector3 hitImpulse;
    float hitMass = 0.0f;
    int hits = 0;
};

float velocityX(const CEntity* entity)
{
    CVector3 v;
    entity->rigidBody->getVelocity(v);
    return v.x;
}

void expectNear(const CVector3& actual, const CVector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

} // namespace

TEST(BoxOverlap, TwoCubesHalfAUnitDeepMeetAtTheMidpointAlongX)
{
    const TableScope scope;
    const MovingCube first({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    const MovingCube second({1.5f, 0.0f, 0.0f}, {1.5f, 0.0f, 0.0f});
    ASSERT_TRUE(first.box->testBoxOverlap(second.box.get()));
    EXPECT_EQ(gClipPointCount, 8);
    ASSERT_EQ(scope.table.count, 1);
    const CContact* contact = scope.table.entries[0];
    EXPECT_EQ(contact->volumeA, second.box.get());
    EXPECT_EQ(contact->volumeB, first.box.get());
    EXPECT_EQ(first.box->contact, contact);
    EXPECT_EQ(second.box->contact, contact);
    expectNear(contact->contactPoint->point, {0.75f, 0.0f, 0.0f});
    expectNear(contact->contactPoint->normal, {0.9999999f, 0.0f, 0.0f});
    EXPECT_EQ(contact->contactPoint->entityA, second.entity);
    EXPECT_EQ(contact->contactPoint->entityB, first.entity);
    // Resting boxes approach by the bias.
    EXPECT_FLOAT_EQ(contact->contactPoint->normalVelocity, -0.4f);
}

TEST(BoxOverlap, OverlappingBoxesMovingApartAreStillPushedApart)
{
    const TableScope scope;
    const MovingCube first({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    const MovingCube second({1.0f, 0.0f, 0.0f}, {1.5f, 0.0f, 0.0f});
    ASSERT_TRUE(first.box->testBoxOverlap(second.box.get()));
    ASSERT_EQ(scope.table.count, 1);
    EXPECT_FLOAT_EQ(scope.table.entries[0]->contactPoint->normalVelocity, -0.3f);
}

TEST(BoxOverlap, BoxesThatResolvedAContactAreHeldStill)
{
    const struct
    {
        bool firstCollided;
        bool secondCollided;
        bool registered;
        bool firstIsA;
        bool bodyB;
    } cases[] = {{false, true, true, true, false},
                 {true, false, true, false, false},
                 {true, true, false, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.firstCollided << c.secondCollided);
        const TableScope scope;
        const MovingCube first({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
        const MovingCube second({1.5f, 0.0f, 0.0f}, {1.5f, 0.0f, 0.0f});
        first.box->collidedThisUpdate = c.firstCollided;
        second.box->collidedThisUpdate = c.secondCollided;
        EXPECT_EQ(first.box->testBoxOverlap(second.box.get()), c.registered);
        ASSERT_EQ(scope.table.count, c.registered ? 1 : 0);
        if (!c.registered)
        {
            continue;
        }
        const CContactPoint& point = *scope.table.entries[0]->contactPoint;
        EXPECT_EQ(point.entityB, nullptr);
        EXPECT_EQ(point.entityA, c.firstIsA ? first.entity : second.entity);
        // The normal always points from B towards A.
        expectNear(point.normal, {c.firstIsA ? -0.9999999f : 0.9999999f, 0.0f, 0.0f});
    }
}

TEST(BoxOverlap, TouchingBoundsWithoutOverlapRegisterNothing)
{
    const TableScope scope;
    // Bounds reach sqrt(3) from each centre: they overlap at 3.2 apart, the boxes do not.
    const MovingCube first({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    const MovingCube second({3.2f, 0.0f, 0.0f}, {3.2f, 0.0f, 0.0f});
    EXPECT_FALSE(first.box->testBoxOverlap(second.box.get()));
    EXPECT_EQ(scope.table.count, 0);
}

TEST(BoxClipping, KeepsOnlyTheCrossingsOnAFaceAndNeverWritesPastTheBuffer)
{
    // A cube of half extent 1 shifted by 1.5 along x, against the same cube at the origin: its
    // four edges along x cross the +x face, and nothing else does.
    CVector3 shifted[8];
    const CVector3 cube[8] = {{1, 1, 1},   {1, 1, -1},  {1, -1, 1},  {-1, 1, 1},
                              {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}};
    for (int i = 0; i < 8; ++i)
    {
        shifted[i] = vectorAdd(cube[i], {1.5f, 0.0f, 0.0f});
    }
    gClipPointCount = 0;
    EXPECT_TRUE(clipBoxEdges(ONE, shifted));
    ASSERT_EQ(gClipPointCount, 4);
    for (int i = 0; i < gClipPointCount; ++i)
    {
        EXPECT_FLOAT_EQ(gClipPoints[i].x, 1.0f);
    }
    // Far away: every edge lies beyond one face.
    CVector3 far[8];
    for (int i = 0; i < 8; ++i)
    {
        far[i] = vectorAdd(cube[i], {5.0f, 0.0f, 0.0f});
    }
    gClipPointCount = 0;
    EXPECT_FALSE(clipBoxEdges(ONE, far));
    // A full buffer drops and counts further crossings.
    gClipPointCount = CLIP_POINT_CAPACITY - 1;
    gClipPointsDropped = 0;
    clipBoxEdges(ONE, shifted);
    EXPECT_EQ(gClipPointCount, CLIP_POINT_CAPACITY);
    EXPECT_EQ(gClipPointsDropped, 3);
}

TEST(SweptSegment, FindsTheEarliestEdgeCrossing)
{
    const CVector3 e = ONE;
    const struct
    {
        const char* name;
        CVector3 a0, b0, a1, b1;
        float tIn;
        int result;
        float t;
        float u;
    } cases[] = {
        // All four points beyond +x: nothing, t left alone.
        {"beyond", {2, 2, -3}, {2, 2, 3}, {3, 2, -3}, {3, 2, 3}, 0.7f, 0, 0.7f, 0.0f},
        // A corner region never reached: x stays beyond the +x face all step.
        {"beyond on one axis",
         {1.5f, 2, -3},
         {1.5f, 2, 3},
         {1.5f, -2, -3},
         {1.5f, -2, 3},
         1.00001f,
         0,
         1.00001f,
         0.0f},
        // A segment along x at z = 0.5 coming down in y: only the edges along z are tried; it
        // passes over (+x, +y) and (-x, +y) at once, halfway, and the first one stays.
        {"tie",
         {-3, 2, 0.5f},
         {3, 2, 0.5f},
         {-3, 0, 0.5f},
         {3, 0, 0.5f},
         1.00001f,
         1,
         0.5f,
         4.0f / 6.0f},
        // A segment along z at y = 0 moving in -x across the +x face: passes over the edge along
        // y at (+x, +z).
        {"y edge", {2, 0, -3}, {2, 0, 3}, {0, 0, -3}, {0, 0, 3}, 1.00001f, 2, 0.5f, 4.0f / 6.0f},
        // A diagonal segment in y-z inside the x slab: x + y falls from 3 to 0 and reaches the
        // (+y, +z) edge's 2 at t = 1/3, halfway along.
        {"x edge",
         {0, 3, 0},
         {0, 0, 3},
         {0, 1.5f, -1.5f},
         {0, -1.5f, 1.5f},
         1.00001f,
         3,
         1.0f / 3.0f,
         0.5f},
        // The same in x-y crosses the (+x, +y) edge along z.
        {"z edge",
         {3, 0, 0.5f},
         {0, 3, 0.5f},
         {1.5f, -1.5f, 0.5f},
         {-1.5f, 1.5f, 0.5f},
         1.00001f,
         1,
         1.0f / 3.0f,
         0.5f},
        // The same crossing is not earlier than t = 0.2 already found.
        {"not earlier",
         {3, 0, 0.5f},
         {0, 3, 0.5f},
         {1.5f, -1.5f, 0.5f},
         {-1.5f, 1.5f, 0.5f},
         0.2f,
         0,
         0.2f,
         0.0f},
        // Crossing exactly at the end of the edge (z = 1 = half extent) is not taken.
        {"edge end",
         {3, 0, 1},
         {0, 3, 1},
         {1.5f, -1.5f, 1},
         {-1.5f, 1.5f, 1},
         1.00001f,
         0,
         1.00001f,
         0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        float t = c.tIn;
        float u = 0.0f;
        EXPECT_EQ(sweepSegmentAgainstBoxEdges(c.a0, c.b0, c.a1, c.b1, e, t, u), c.result);
        EXPECT_NEAR(t, c.t, 1e-5f);
        EXPECT_NEAR(u, c.u, 1e-5f);
    }
}

TEST(SegmentVolume, ACrossedEdgeResolvesOrBreaksAway)
{
    // A cube moving 2.5 along +x in one step over a post along y at the origin: in the box's
    // frame the post passes over the edge (+x, +y) at t = 0.8, two thirds up from its lower end,
    // at (0, 1, 0) with the normal -x. The approach 2.5 + 0.4 meets restitution 0.5: the impulse
    // is 1.5 x 2.9 x 1000 = 4350, and the body, rewound to the start, leaves at 2.5 - 4.35.
    const struct
    {
        const char* name;
        bool breakaway;
        bool pedestrian;
        bool resolved;
    } cases[] = {{"post", false, false, true},
                 {"fence hit by a car", true, false, false},
                 {"fence hit by a pedestrian", true, true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const MovingCube cube({-3.0f, 0.0f, 0.0f}, {-0.5f, 0.0f, 0.0f});
        cube.box->setPedestrian(c.pedestrian);
        auto* fence = new Breakaway();
        CSegmentVolume post(fence, {0.0f, -3.0f, 0.0f}, {0.0f, 3.0f, 0.0f});
        post.setBreakaway(c.breakaway);
        EXPECT_TRUE(cube.box->testSegmentVolume(&post));
        EXPECT_EQ(cube.box->collidedThisUpdate, c.resolved);
        if (c.resolved)
        {
            EXPECT_NEAR(velocityX(cube.entity), -1.85f, 1e-3f);
            EXPECT_EQ(fence->hits, 0);
        }
        else
        {
            ASSERT_EQ(fence->hits, 1);
            expectNear(fence->hitPoint, {0.0f, 1.0f, 0.0f});
            EXPECT_NEAR(fence->hitImpulse.x, -4350.0f * 0.9999999f, 0.5f);
            EXPECT_FLOAT_EQ(fence->hitMass, 0.001f);
            EXPECT_NEAR(velocityX(cube.entity), 2.5f, 1e-5f);
        }
        fence->release();
    }
}

TEST(SegmentVolume, ASegmentLeftBehindOrNeverReachedIsNoContact)
{
    const struct
    {
        const char* name;
        CVector3 start, end;
    } cases[] = {{"moving away", {-0.5f, 0.0f, 0.0f}, {-3.0f, 0.0f, 0.0f}},
                 {"beyond one face", {-3.0f, 0.0f, 1.5f}, {-0.5f, 0.0f, 1.5f}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const MovingCube cube(c.start, c.end);
        CSegmentVolume post(nullptr, {0.0f, -3.0f, 0.0f}, {0.0f, 3.0f, 0.0f});
        EXPECT_FALSE(cube.box->testSegmentVolume(&post));
        EXPECT_FALSE(cube.box->collidedThisUpdate);
        EXPECT_NEAR(velocityX(cube.entity), vectorSubtract(c.end, c.start).x, 1e-5f);
    }
}

TEST(SweptBox, ACornerReachingAFaceDuringTheStepIsResolved)
{
    // A wall of half extents (1, 3, 3) about x = 2; a cube running 3.5 along +x reaches its -x
    // face at t = 3 / 3.5 with its own corners.
    CMatrix43 placed;
    placed.setRow(3, {2.0f, 0.0f, 0.0f});
    COrientedBoxVolume wall(nullptr, {1.0f, 3.0f, 3.0f}, {-1.0f, -3.0f, -3.0f}, placed);
    const struct
    {
        const char* name;
        CVector3 start, end;
        bool hit;
    } cases[] = {{"approaching", {-3.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, true},
                 {"leaving", {0.5f, 0.0f, 0.0f}, {-0.5f, 0.0f, 0.0f}, false},
                 {"short", {-3.0f, 0.0f, 0.0f}, {-0.5f, 0.0f, 0.0f}, false},
                 // Its face ends exactly on the wall's: the event at the very end of the step.
                 {"ending on the face", {-3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, true},
                 // A crawl that still crosses the face is resolved.
                 {"crawling", {-0.01f, 0.0f, 0.0f}, {0.01f, 0.0f, 0.0f}, true},
                 {"far", {-9.0f, 0.0f, 0.0f}, {-8.0f, 0.0f, 0.0f}, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TableScope scope;
        const MovingCube cube(c.start, c.end);
        EXPECT_EQ(cube.box->testSweptBox(&wall), c.hit);
        EXPECT_EQ(cube.box->collidedThisUpdate, c.hit);
        EXPECT_EQ(scope.table.count, 0); // resolved at once, never registered
        const float before = vectorSubtract(c.end, c.start).x;
        if (c.hit)
        {
            EXPECT_LT(velocityX(cube.entity), before);
        }
        else
        {
            EXPECT_FLOAT_EQ(velocityX(cube.entity), before);
        }
    }
}
