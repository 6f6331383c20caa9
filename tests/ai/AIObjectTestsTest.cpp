/*
 * Checks two questions asked about objects: whether one is a pedestrian, and whether one can see
 * another. CKindObject supplies objects of a chosen kind, and CPlacedWall puts a wall into a
 * terrain cluster for as long as it is in scope. The sight test points gTerrain at its own terrain
 * first and puts the old value back at the end.
 */
#include "ai/AIObjectTests.h"

#include "core/CObjectHeader.h"
#include "core/CRefCounted.h"
#include "objects/CStructure.h"
#include "physics/CCollisionVolume.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"
#include "tests/ai/ObstacleMeshes.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{

// An object of the given kind on top of the object root.
class CKindObject : public CObjectHeader
{
  public:
    explicit CKindObject(uint32_t tag) : CObjectHeader("kind"), m_tag(tag) {}
    bool isKindOf(uint32_t tag) const override
    {
        // Falls back to the base class, so the object still answers to the kinds below its own.
        return tag == m_tag || CObjectHeader::isKindOf(tag);
    }

  private:
    uint32_t m_tag;
};

TEST(AIObjectTests, KnowsPedestriansByTheirKind)
{
    const struct
    {
        uint32_t tag;
        bool pedestrian;
    } cases[] = {{typeTag("PEDO"), true}, {typeTag("ACTR"), false}, {typeTag("OBJC"), false}};
    for (const auto& c : cases)
    {
        CKindObject* object = new CKindObject(c.tag);
        EXPECT_EQ(isPedestrianObject(*object), c.pedestrian);
        object->release();
    }
}

// A wall 40 wide and 30 high across the x axis at (x, 10, 100), standing in the terrain's
// clusters through its collision volume.
struct CPlacedWall
{
    CPlacedWall(CTerrain& terrain, float x)
        : mesh(quadMesh("wall",
                        {{CVector3{0, 0, -20}, CVector3{0, 0, 20}, CVector3{0, 30, 20},
                          CVector3{0, 30, -20}}})),
          wall(CRef<CStructure>::adopt(new CStructure("wall", nullptr))),
          cluster(terrain.getCluster(terrain.clusterIndexAt(x, 100)))
    {
        giveMesh(*wall, mesh.get());
        wall->transform.setRow(3, {x, 10, 100});
        wall->worldCentre = {x, 25, 100};
        // The wall's centre is 15 above its foot, at y 25, and its corners are sqrt(20 * 20 + 15 *
        // 15) = 25 away, so a radius of 30 encloses it.
        wall->worldRadius = 30;
        volume = std::make_unique<CCollisionVolume>(wall.get());
        cluster->addStaticVolume(volume.get());
    }
    // The cluster was given a plain pointer, so the volume has to leave it before the members are
    // destroyed. The terrain must outlive the wall.
    ~CPlacedWall() { cluster->removeStaticVolume(volume.get()); }
    CPlacedWall(const CPlacedWall&) = delete;
    CPlacedWall& operator=(const CPlacedWall&) = delete;

    CRef<CMesh> mesh;
    CRef<CStructure> wall;
    CCluster* cluster;
    // Declared last and so destroyed first, before the wall it was built for.
    std::unique_ptr<CCollisionVolume> volume;
};

TEST(AIObjectTests, LineOfSightIsBlockedByGroundAndThirdObjectsButNotByTheTarget)
{
    CTerrain terrain;
    terrain.createFlat(); // ground at 10
    CTerrain* const terrainBefore = gTerrain;
    // Must be undone before the local terrain goes away. The checks in between are all EXPECT,
    // since a failing ASSERT would return early and skip that.
    gTerrain = &terrain;
    auto a = CRef<CKindObject>::adopt(new CKindObject(typeTag("ACTR")));
    auto b = CRef<CKindObject>::adopt(new CKindObject(typeTag("ACTR")));
    a->transform.setRow(3, {100, 10, 100});
    b->transform.setRow(3, {200, 10, 100});
    EXPECT_TRUE(hasLineOfSight(*a, *b));
    EXPECT_TRUE(hasLineOfSight(*b, *a));
    {
        const CPlacedWall between(terrain, 150);
        EXPECT_FALSE(hasLineOfSight(*a, *b));
        EXPECT_TRUE(hasLineOfSight(*a, *between.wall)); // its own geometry is met first
        const CPlacedWall nearer(terrain, 125);
        EXPECT_FALSE(hasLineOfSight(*a, *between.wall)); // a third object in front of it
    }
    // Four neighbouring ground points rise to 30. The line at z 100 crosses the square between
    // them, from x 144 to 160, with both objects standing at 10.
    terrain.setHeightAt(144, 96, 30.0f); // a hump of ground between them
    terrain.setHeightAt(144, 112, 30.0f);
    terrain.setHeightAt(160, 96, 30.0f);
    terrain.setHeightAt(160, 112, 30.0f);
    EXPECT_FALSE(hasLineOfSight(*a, *b));
    gTerrain = terrainBefore;
}

} // namespace
