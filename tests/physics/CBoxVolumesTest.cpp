/*
 * Checks the corners, centres and bounds of oriented and moving boxes against values worked out by
 * hand. Oriented boxes are placed by a matrix given once, while moving boxes take their place from
 * an entity each time update() is called. Successive updates of one box therefore matter: the
 * earlier centre becomes the start of the sweep, and the bounds enclose both ends.
 */
#include "physics/CBoxVolumes.h"

#include "core/CEntity.h"
#include "physics/CRigidBody.h"

#include <gtest/gtest.h>

namespace
{

// Holds the entity's first reference for the length of a test. Declare it before the boxes that
// point at the entity, so that they are destroyed first.
struct Owner
{
    Owner() : entity(new CEntity("box.stf", nullptr, 0)) {}
    ~Owner() { entity->release(); }
    CEntity* entity;
};

// The order goes from all maxima through one minimum (z, then y, then x) and two minima (again
// leaving x, y, then z at its maximum) to all minima.
const CVector3 CUBE_CORNERS[COrientedBoxVolume::CORNER_COUNT] = {
    {1.0f, 1.0f, 1.0f},   {1.0f, 1.0f, -1.0f},  {1.0f, -1.0f, 1.0f},  {-1.0f, 1.0f, 1.0f},
    {1.0f, -1.0f, -1.0f}, {-1.0f, 1.0f, -1.0f}, {-1.0f, -1.0f, 1.0f}, {-1.0f, -1.0f, -1.0f}};

void expectNear(const CVector3& actual, const CVector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

} // namespace

TEST(CBoxVolumes, KeepsTheCornersInTheirFixedOrder)
{
    const COrientedBoxVolume cube(nullptr, {1.0f, 1.0f, 1.0f}, {-1.0f, -1.0f, -1.0f},
                                  gIdentityMatrix);
    CMatrix43 placed;
    placed.setEuler(0.6f, 0.0f, 0.0f, {100.0f, 2.0f, 50.0f});
    const COrientedBoxVolume turned(nullptr, {1.0f, 1.0f, 1.0f}, {-1.0f, -1.0f, -1.0f}, placed);
    // Corners follow the given max and min without sorting them.
    const COrientedBoxVolume inverted(nullptr, {-1.0f, 1.0f, 1.0f}, {1.0f, -1.0f, -1.0f},
                                      gIdentityMatrix);
    for (int i = 0; i < COrientedBoxVolume::CORNER_COUNT; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(cube.getCorners()[i], CUBE_CORNERS[i]);
        // Only the rotated box needs a tolerance; with the identity matrix the corners come out
        // exact.
        expectNear(turned.getCorners()[i], CUBE_CORNERS[i].transformPoint(placed));
        // The swapped x limits give corner 0 as (-1, 1, 1) instead of (1, 1, 1).
        const CVector3 flipped{-CUBE_CORNERS[i].x, CUBE_CORNERS[i].y, CUBE_CORNERS[i].z};
        EXPECT_EQ(inverted.getCorners()[i], flipped);
    }
    expectNear(turned.currentCentre, {100.0f, 2.0f, 50.0f});
    EXPECT_EQ(turned.currentCentre, turned.previousCentre);
    // The bounds enclose the sphere around the box, not its corners: half sides of 1 give a radius
    // of sqrt(3), about 1.732, whatever the rotation.
    expectNear(turned.boundsMin,
               vectorSubtract(turned.currentCentre, {1.7320508f, 1.7320508f, 1.7320508f}));
}

TEST(CBoxVolumes, SweepsTheMovingBoxUnlessItJumpsMoreThanTwentyUnits)
{
    Owner owner;
    // A flat box of half length 2: radius 2 about the owner's origin.
    CMovingBoxVolume box(owner.entity, {2.0f, 0.0f, 0.0f}, {-2.0f, 0.0f, 0.0f});
    EXPECT_FALSE(box.isStatic());
    box.update(0);
    // The first update has no earlier place to sweep from. The flat box still reaches 2 in y and z
    // because its radius is used.
    EXPECT_EQ(box.boundsMin, (CVector3{-2.0f, -2.0f, -2.0f}));
    owner.entity->transform.setRow(3, {10.0f, -4.0f, 0.0f});
    box.update(1);
    // The bounds join the spheres at both places: y runs from -4 - 2 = -6 to 0 + 2 = 2, and x from
    // -2 to 10 + 2 = 12.
    EXPECT_EQ(box.boundsMin, (CVector3{-2.0f, -6.0f, -2.0f}));
    EXPECT_EQ(box.boundsMax, (CVector3{12.0f, 2.0f, 2.0f}));
    EXPECT_EQ(owner.entity->worldCentre, (CVector3{10.0f, -4.0f, 0.0f}));
    EXPECT_EQ(owner.entity->worldRadius, 2.0f);

    const struct
    {
        // The limit is inclusive: a move of exactly 20 is swept, while 20.01 counts as a jump and
        // the previous centre is set to the new one.
        float move;
        bool swept;
    } cases[] = {{20.0f, true}, {20.01f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.move);
        owner.entity->transform.setRow(3, {});
        // A new box for each case, so no centre carries over from the case before.
        CMovingBoxVolume mover(owner.entity, {1.0f, 1.0f, 1.0f}, {-1.0f, -1.0f, -1.0f});
        mover.update(0);
        owner.entity->transform.setRow(3, {c.move, 0.0f, 0.0f});
        mover.update(1);
        EXPECT_EQ(mover.previousCentre.x, c.swept ? 0.0f : c.move);
        EXPECT_EQ(mover.currentCentre.x, c.move);
    }
}

TEST(CBoxVolumes, TakesTheStartCornersFromTheBodyAtTheStartOfTheStep)
{
    Owner owner;
    CMatrix43 start;
    start.setRotationY(1.5707964f);
    start.setRow(3, {5.0f, 0.0f, 1.0f}); // the body, one unit along the owner's forward axis
    owner.entity->setRigidBody(new CRigidBody(10.0f, start));
    owner.entity->rigidBodyOrigin = {0.0f, 0.0f, 1.0f};
    owner.entity->transform.setRow(3, {8.0f, 0.0f, 0.0f});
    CMovingBoxVolume box(owner.entity, {1.0f, 1.0f, 1.0f}, {-1.0f, -1.0f, -1.0f});
    box.update(0);
    CMatrix43 originAtStart = start;
    CVector3 offset;
    // The body sits away from the owner's origin, so its offset is turned with the body and
    // subtracted to find where that origin was.
    start.rotateVector(offset, owner.entity->rigidBodyOrigin);
    originAtStart.setRow(3, vectorSubtract(start.row(3), offset));
    for (int i = 0; i < COrientedBoxVolume::CORNER_COUNT; ++i)
    {
        SCOPED_TRACE(i);
        expectNear(box.getStartCorners()[i], CUBE_CORNERS[i].transformPoint(originAtStart));
        // The current corners follow the entity's unrotated transform at x = 8, so the two sets
        // differ in both place and rotation after a single update.
        expectNear(box.getCorners()[i], vectorAdd(CUBE_CORNERS[i], {8.0f, 0.0f, 0.0f}));
    }
}
