#include "core/CWorldRecordManager.h"

#include "core/CEntity.h"
#include "objects/CStructure.h"

#include <gtest/gtest.h>

namespace
{

// An entity run by another, as a pedestrian is by its vehicle.
class COperatedEntity : public CEntity
{
  public:
    explicit COperatedEntity(CEntity* vehicle) : CEntity("rider", nullptr, 0), runner(vehicle) {}
    CEntity* getOperator() override { return runner; }

    CEntity* runner;
};

} // namespace

TEST(CWorldRecordManager, RemovingAnEntityFreesEveryRecordOfItsOperator)
{
    CWorldRecordManager manager(4);
    CEntity* car = new CEntity("car", nullptr, 0);
    CEntity* tree = new CEntity("tree", nullptr, 0);
    COperatedEntity* driver = new COperatedEntity(car);
    ASSERT_NE(manager.takeRecord(car), nullptr);
    CWorldRecordManager::Record* kept = manager.takeRecord(tree);
    ASSERT_NE(manager.takeRecord(car), nullptr);
    EXPECT_EQ(manager.inUseCount(), 3u);

    manager.removeEntityRecords(driver); // stands for its operator, the car
    EXPECT_EQ(manager.inUseCount(), 1u);
    EXPECT_EQ(kept->nextFree, nullptr);
    EXPECT_EQ(kept->object, tree);
    manager.removeEntityRecords(car); // nothing of the car is left in use
    EXPECT_EQ(manager.inUseCount(), 1u);

    // The three free records are taken again, then the pool is full.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NE(manager.takeRecord(tree), nullptr);
    }
    EXPECT_EQ(manager.takeRecord(tree), nullptr);
    EXPECT_EQ(manager.inUseCount(), 4u);
    for (CEntity* entity : {static_cast<CEntity*>(driver), car, tree})
    {
        entity->release();
    }
}

// A structure that goes gives its records back to the current world's manager; without a manager
// (the editor) nothing is asked.
TEST(CWorldRecordManager, ADestroyedStructureLeavesThePool)
{
    CWorldRecordManager manager(2);
    CStructure* hut = new CStructure("hut.stf", nullptr);
    ASSERT_NE(manager.takeRecord(hut), nullptr);
    gWorldRecordManager = &manager;
    hut->release();
    gWorldRecordManager = nullptr;
    EXPECT_EQ(manager.inUseCount(), 0u);

    CStructure* shed = new CStructure("shed.stf", nullptr);
    shed->release();
}
