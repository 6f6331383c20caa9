/*
 * Drives moving boxes into a triangle floor, into an entity's mesh and against another moving
 * box's bounding sphere, and checks the grouping of contact normals underneath. A helper drops a
 * cube through the floor within one step, so the mesh tests can read the result from its velocity,
 * its collision flag and the grouped hits. Those groups live in globals shared by the tests, so
 * the tests that feed them directly set the count to zero before and after.
 */
#include "core/CEntity.h"
#include "meshes/CMesh.h"
#include "physics/CBoxVolumes.h"
#include "physics/CBspVolume.h"
#include "physics/CRigidBody.h"
#include "physics/ContactNormalGroups.h"
#include "terrain/SegmentHit.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{

// A floor of two triangles over x, z in [-5, 5] at height 0, facing up, in one partition node.
CRef<CMesh> floorMesh()
{
    CRef<CMesh> mesh = CRef<CMesh>::adopt(new CMesh);
    mesh->positions = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    // Gives one normal per position; the values are neither unit length nor upward.
    mesh->normals = mesh->positions;
    // The winding sets the facing: for {0, 2, 1}, (10, 0, 10) x (10, 0, 0) = (0, 100, 0), which
    // points up.
    const uint16_t corners[2][3] = {{0, 2, 1}, {0, 3, 2}};
    for (const auto& c : corners)
    {
        MeshFace face;
        for (int k = 0; k < 3; ++k)
        {
            face.corners[k] = {c[k], c[k], 0};
        }
        // Has to come before push_back, which stores a copy of the face.
        mesh->computeFacePlane(face);
        mesh->faces.push_back(face);
    }
    mesh->bspNodes.resize(1);
    mesh->bspNodes[0].faceList = {0, 1};
    return mesh;
}

// An entity that keeps what the collision handling hands it.
class Witness : public CEntity
{
  public:
    Witness() : CEntity("witness.stf", nullptr, 0) {}
    void collisionHook(CEntity* other) override { touchedBy = other; }
    void onCollision(const CVector3& point, const CVector3& impulse, float) override
    {
        hitPoint = point;
        hitImpulse = impulse;
        ++hits;
    }
    CEntity* touchedBy = nullptr;
    CVector3 hitPoint;
    CVector3 hitImpulse;
    int hits = 0;
};

// A unit cube of mass 1000 that dropped from y = 1.5 to y = 0.8 in one step: its four upright
// edges pass through the floor.
struct DroppedCube
{
    // The lower corners go from y = 0.5 to y = -0.2, so the bottom starts above the floor and ends
    // below it.
    DroppedCube() : entity(new CEntity("cube.stf", nullptr, 0))
    {
        CMatrix43 placed;
        placed.setRow(3, {0.0f, 1.5f, 0.0f});
        entity->setRigidBody(new CRigidBody(1000.0f, placed));
        entity->transform = placed;
        box = std::make_unique<CMovingBoxVolume>(entity, CVector3{1, 1, 1}, CVector3{-1, -1, -1});
        box->update(0);
        entity->rigidBody->setVelocity({0.0f, -0.7f, 0.0f});
        // Saves the state while the body is still at y = 1.5. Moving it first would make the saved
        // start equal the end and lose the motion of the step.
        entity->rigidBody->savePreviousState();
        placed.setRow(3, {0.0f, 0.8f, 0.0f});
        entity->rigidBody->setPosition(placed.row(3));
        entity->transform = placed;
        box->update(1);
    }
    ~DroppedCube()
    {
        // The box was built on the entity's pointer, so it goes before the entity is released.
        box.reset();
        entity->release();
    }
    float velocityY() const
    {
        CVector3 v;
        entity->rigidBody->getVelocity(v);
        return v.y;
    }
    CEntity* entity;
    std::unique_ptr<CMovingBoxVolume> box;
};

SegmentHit hitAt(const CVector3& point, const CVector3& normal)
{
    SegmentHit hit;
    hit.point = point;
    hit.normal = normal;
    return hit;
}

} // namespace

TEST(ContactNormalGroups, GroupsHitsByNormalAndDropsThemWhenFull)
{
    gContactNormalGroupCount = 0;
    // The return value tells whether a new group was opened, not whether the hit was kept: the
    // next hit returns false yet is added, as its dot product of 0.995 exceeds 0.99.
    EXPECT_TRUE(addContactNormal(hitAt({1, 0, 0}, {0, 1, 0})));
    // Slightly tilted: joins the first group, whose normal stays.
    EXPECT_FALSE(addContactNormal(hitAt({3, 0, 0}, {0.1f, 0.995f, 0.0f})));
    // A dot product of exactly 0.99 is a new group.
    EXPECT_TRUE(addContactNormal(hitAt({0, 0, 0}, {0.0f, 0.99f, 0.0f})));
    ASSERT_EQ(gContactNormalGroupCount, 2);
    EXPECT_EQ(gContactNormalGroups[0].normal, (CVector3{0, 1, 0}));
    // Points are summed, not averaged: x is 1 + 3 = 4, to be divided by the count of 2 for the
    // mean.
    EXPECT_EQ(gContactNormalGroups[0].pointSum, (CVector3{4, 0, 0}));
    EXPECT_EQ(gContactNormalGroups[0].count, 2);

    // Raising the count fakes a full table. The new normal is perpendicular to both groups stored
    // above, so it cannot join them and is dropped.
    gContactNormalGroupCount = CONTACT_NORMAL_GROUP_CAPACITY;
    gContactNormalsDropped = 0;
    EXPECT_FALSE(addContactNormal(hitAt({0, 0, 0}, {0, 0, 1})));
    EXPECT_EQ(gContactNormalGroupCount, CONTACT_NORMAL_GROUP_CAPACITY);
    EXPECT_EQ(gContactNormalsDropped, 1);
    gContactNormalGroupCount = 0;
}

TEST(ContactNormalGroups, ProbesEachEdgeBackwardOnlyAfterAForwardHit)
{
    // The query hits only segments that start above y = 0.5, at the crossing of y = 0.5.
    const SegmentQuery query = [](const CVector3& p0, const CVector3& p1, SegmentHit& hit)
    {
        // Both comparisons are strict, so the divisor below is positive. An edge from y = 1 to y =
        // -1 gives t = 0.5 / 2 = 0.25.
        if (!(p0.y > 0.5f && p1.y < 0.5f))
        {
            return false;
        }
        const float t = (p0.y - 0.5f) / (p0.y - p1.y);
        hit.point = vectorAdd(p0, vectorScale(t, vectorSubtract(p1, p0)));
        hit.normal = {0, 1, 0};
        return true;
    };
    const COrientedBoxVolume cube(nullptr, {1, 1, 1}, {-1, -1, -1}, CMatrix43());
    gContactNormalGroupCount = 0;
    CMatrix43 lifted;
    lifted.setRow(3, {0.0f, 10.0f, 0.0f});
    // Of the four upright edges only (0, 2) is visited top down, (6, 3), (7, 5) and (4, 1) run
    // upward; its reverse query misses. One hit, moved into the world by the transform.
    EXPECT_TRUE(probeBoxEdges(cube.getCorners(), query, lifted));
    ASSERT_EQ(gContactNormalGroupCount, 1);
    EXPECT_EQ(gContactNormalGroups[0].count, 1);
    // The local hit (1, 0.5, 1) raised by 10.
    EXPECT_EQ(gContactNormalGroups[0].pointSum, (CVector3{1.0f, 10.5f, 1.0f}));
    gContactNormalGroupCount = 0;
}

TEST(MovingBoxMesh, TouchingSpheresTellTheOtherOwner)
{
    auto* other = new Witness();
    auto* mover = new Witness();
    CMatrix43 placed;
    // Each cube's sphere has radius sqrt(3), so the centres are exactly two radii apart, about
    // 3.4641. Equality counts as touching, although the cubes themselves are well separated; 3.5
    // below is just out of reach.
    placed.setRow(3, {2.0f * 1.7320508f, 0.0f, 0.0f});
    other->transform = placed;
    CMovingBoxVolume a(mover, {1, 1, 1}, {-1, -1, -1});
    CMovingBoxVolume b(other, {1, 1, 1}, {-1, -1, -1});
    a.update(0);
    b.update(0);
    EXPECT_TRUE(a.testMovingBox(&b));
    EXPECT_EQ(other->touchedBy, mover);
    EXPECT_EQ(mover->touchedBy, nullptr);
    other->transform.setRow(3, {3.5f, 0.0f, 0.0f});
    b.update(1);
    // Cleared so that the pointer left by the first hit cannot pass for a new one.
    other->touchedBy = nullptr;
    EXPECT_FALSE(a.testMovingBox(&b));
    EXPECT_EQ(other->touchedBy, nullptr);
    mover->release();
    other->release();
}

TEST(MovingBoxMesh, ABoxDroppedThroughAFloorBouncesOffIt)
{
    // Declared before the volume built from it, so the mesh is destroyed after that volume.
    const CRef<CMesh> floor = floorMesh();
    const DroppedCube cube;
    CBspVolume ground(nullptr, *floor);
    EXPECT_TRUE(cube.box->testBspVolume(&ground));
    // Each upright edge hits the floor once: one group of four hits about the centre.
    ASSERT_EQ(gContactNormalGroupCount, 1);
    // The edges at (1, 1) and (-1, -1) in x, z fall on the diagonal shared by both triangles, so a
    // count of 4 also shows that such a hit is not taken twice.
    EXPECT_EQ(gContactNormalGroups[0].count, 4);
    EXPECT_NEAR(gContactNormalGroups[0].pointSum.x, 0.0f, 1e-5f);
    EXPECT_NEAR(gContactNormalGroups[0].pointSum.y, 0.0f, 1e-5f);
    EXPECT_TRUE(cube.box->collidedThisUpdate);
    // The cube was falling at -0.7, so a positive value means the contact reversed it.
    EXPECT_GT(cube.velocityY(), 0.0f);
}

TEST(MovingBoxMesh, AnObjectsMeshesStopCarsAndPedestriansOrBreakAway)
{
    const CRef<CMesh> floor = floorMesh();
    // Only the solid mesh hit by a car reports a collision. The breakaway one returns false and
    // leaves the flag unset, but its owner receives the hit through onCollision.
    const struct
    {
        const char* name;
        bool pedestrian;
        bool breakaway;
        bool result;
        bool collided;
        int hits;
    } cases[] = {{"car", false, false, true, true, 0},
                 {"pedestrian on the floor", true, false, false, false, 0},
                 {"car through a breakaway", false, true, true, false, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* slab = new Witness();
        slab->currentMesh = floor.get();
        // Covers the whole floor, whose corners lie sqrt(50), about 7.07, from the centre.
        slab->localRadius = 8.0f;
        COrientedBoxVolume slabBox(slab, {5, 0.1f, 5}, {-5, -0.1f, -5}, CMatrix43());
        slabBox.setBreakaway(c.breakaway);
        // Built anew for each case, since a resolved hit changes the velocity and the collision
        // flag.
        const DroppedCube cube;
        cube.box->setPedestrian(c.pedestrian);
        EXPECT_EQ(cube.box->testOrientedBox(&slabBox), c.result);
        EXPECT_EQ(cube.box->collidedThisUpdate, c.collided);
        EXPECT_EQ(slab->hits, c.hits);
        if (c.hits > 0)
        {
            // The impulse handed over points up, against the cube's fall.
            EXPECT_GT(slab->hitImpulse.y, 0.0f);
        }
        // Detached before the release, so the slab's teardown finds no mesh; floor keeps its own
        // reference for the next case.
        slab->currentMesh = nullptr;
        slab->release();
    }
}
