/*
 * Checks when a land mine goes off and what it remembers. Its update() scans the global mission
 * object list for vehicles and pedestrians close by, so the fixture installs a list of its own and
 * the cases fill it with entities that answer a chosen type tag. Going off under something kills
 * and hides the mine; dying from damage kills it without hiding. Lists are emptied before the
 * entities in them are released.
 */
#include "objects/CLandMine.h"

#include "ObjectTestFiles.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"

#include <gtest/gtest.h>

namespace
{
// An object that answers one type tag besides the entity's.
class CTaggedEntity : public CEntity
{
  public:
    explicit CTaggedEntity(uint32_t kind) : CEntity("thing", nullptr, 0), m_kind(kind) {}
    bool isKindOf(uint32_t tag) const override { return tag == m_kind || CEntity::isKindOf(tag); }

  private:
    uint32_t m_kind;
};

CRef<CTaggedEntity> tagged(uint32_t kind)
{
    return CRef<CTaggedEntity>::adopt(new CTaggedEntity(kind));
}

class MineFiles : public CObjectFiles
{
  protected:
    void SetUp() override
    {
        CObjectFiles::SetUp();
        gMissionObjects = &objects;
    }
    void TearDown() override
    {
        // Cleared before the base fixture is torn down and before objects is destroyed, so the
        // global never points at a dead list.
        gMissionObjects = nullptr;
        CObjectFiles::TearDown();
    }
    CRef<CLandMine> mine()
    {
        files({{"mine.stf", objectFile("Land_Mine_Object", "mine.six", "Land_Mine_Data {\n}\n")},
               {"mine.six", meshWithFrames({{"disc", -1, 0.3f}})}});
        return load<CLandMine>("mine.stf");
    }

    CPtrList<CObjectHeader> objects;
};
} // namespace

TEST_F(MineFiles, GoesOffUnderAVehicleOrPedestrianInsideItsBox)
{
    // The trigger is a box, not a circle: (0.9, 0.9) is about 1.27 away and still sets it off. An
    // offset of exactly 1 on either side is already outside. Height does not count, as the vehicle
    // 50 up shows, and structures and trees are ignored even at zero distance.
    const struct
    {
        uint32_t kind;
        CVector3 offset;
        bool goesOff;
    } cases[] = {
        {typeTag("VHCL"), {0.9f, 0.0f, 0.9f}, true},   {typeTag("VHCL"), {1.0f, 0.0f, 0.0f}, false},
        {typeTag("VHCL"), {0.0f, 0.0f, -1.0f}, false}, {typeTag("VHCL"), {0.0f, 50.0f, 0.0f}, true},
        {typeTag("PEDO"), {-0.5f, 0.0f, 0.5f}, true},  {typeTag("STRU"), {0.0f, 0.0f, 0.0f}, false},
        {typeTag("TREE"), {0.0f, 0.0f, 0.0f}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.offset.x + c.offset.y + c.offset.z);
        CRef<CLandMine> m = mine();
        ASSERT_TRUE(m);
        // Away from the origin, so that a test on absolute positions instead of the difference
        // would fail.
        m->setPosition(CVector3(10.0f, 0.0f, 20.0f));
        CRef<CTaggedEntity> other = tagged(c.kind);
        other->setPosition(CVector3(10.0f + c.offset.x, c.offset.y, 20.0f + c.offset.z));
        objects.append(other.get());
        m->update(0.1f);
        EXPECT_EQ(m->isKilled(), c.goesOff);
        EXPECT_EQ(m->isHidden(), c.goesOff);
        // Takes the entity out before its reference ends with this pass, and keeps it from the
        // next mine's scan.
        objects.removeAll();
    }
}

TEST_F(MineFiles, IsInertOnceItHasGoneOff)
{
    CRef<CLandMine> m = mine();
    ASSERT_TRUE(m);
    CRef<CTaggedEntity> car = tagged(typeTag("VHCL"));
    objects.append(car.get());
    m->update(0.1f);
    ASSERT_TRUE(m->isKilled());
    // Shown again by hand while the car is still on the list: if the spent mine scanned once more,
    // it would hide itself again and be noticed.
    m->setHidden(false, true);
    m->update(0.1f); // no scan, no hiding
    EXPECT_FALSE(m->isHidden());
    objects.removeAll();
}

TEST_F(MineFiles, DamageSetsItOffWithoutHidingIt)
{
    CRef<CLandMine> m = mine();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->hitPoints, 1000);
    // Takes the path of damage, which skips the hiding done in update(). As with the gate, killed
    // does not mean gone: isAlive() stays true.
    m->die();
    EXPECT_TRUE(m->isKilled());
    EXPECT_FALSE(m->isHidden());
    EXPECT_TRUE(m->isAlive());
}

// A spent mine stays spent through a save; an armed one stays armed.
TEST_F(MineFiles, KeepsWhetherItHasGoneOffThroughASave)
{
    for (bool spent : {false, true})
    {
        SCOPED_TRACE(spent);
        CRef<CLandMine> m = mine();
        CRef<CLandMine> copy = mine();
        ASSERT_TRUE(m && copy);
        if (spent)
        {
            // The spent mine is made by a real trigger, not by setting bits, so the save is tried
            // on the state that play produces.
            CRef<CTaggedEntity> car = tagged(typeTag("VHCL"));
            objects.append(car.get());
            m->update(0.1f);
            objects.removeAll();
        }
        ASSERT_TRUE(roundTrip(*m, *copy));
        EXPECT_EQ(copy->isKilled(), spent);
        // Hiding has to come back with the killed state, or a spent mine would reappear after
        // loading.
        EXPECT_EQ(copy->isHidden(), spent);
    }
}

TEST_F(MineFiles, RefusesASaveOfAnotherKind)
{
    CRef<CLandMine> m = mine();
    ASSERT_TRUE(m);
    FILE* file = streamOf("7\n0\n");
    EXPECT_FALSE(m->load(file));
    // load() leaves the stream open even when it refuses it; closing is up to the caller.
    std::fclose(file);
}
