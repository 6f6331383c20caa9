// What the three launcher shells share: their launchers, their trails and their save records.
#include "ShellTestSupport.h"
#include "core/ArchiveStream.h"
#include "terrain/CHeightCluster.h"
#include "terrain/CTerrain.h"
#include "weapons/CChipGasShell.h"
#include "weapons/CGenericGun.h"
#include "weapons/CHavikShell.h"
#include "weapons/CMagmaShell.h"
#include "weapons/CWeaponBuilder.h"

#include <cstdio>
#include <functional>

namespace
{

// One row for each shell class, so a single test body can run over all three. The two functions
// hide the concrete type, which the rest of the tests never name.
struct ShellKind
{
    const char* launcher;
    int32_t trailEffect;
    int32_t saveCode;
    uint32_t tag; // the most derived tag it answers
    std::function<CShell*()> make;
    std::function<bool(CObjectHeader*)> isOne;
};

template <typename T> ShellKind kindOf(const char* launcher, int32_t trail, int32_t code)
{
    // The make function returns a new shell that the caller must own, as the tests do with
    // CRef::adopt. It passes a null muzzle and zero speed, so the tests place the shell
    // themselves.
    return {launcher,
            trail,
            code,
            T::TAG,
            [] { return new T(nullptr, 0.0f, 5.0f, 10.0f, true); },
            [](CObjectHeader* o) { return dynamic_cast<T*>(o) != nullptr; }};
}

const ShellKind& kind(int i)
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid. The index is not checked and must be 0 to 2.
    static const ShellKind kinds[] = {
        kindOf<CChipGasShell>("Chip_Launcher", 36, 20),
        kindOf<CHavikShell>("Havik_Launcher", 37, 21),
        kindOf<CMagmaShell>("Magma_Launcher", 38, 22),
    };
    return kinds[i];
}

using LauncherShells = ShellWorld;

TEST_F(LauncherShells, EachLauncherFiresItsShell)
{
    for (int i = 0; i < 3; ++i)
    {
        const ShellKind& k = kind(i);
        SCOPED_TRACE(k.launcher);
        CRef<CWeapon> gun = CRef<CWeapon>::adopt(CWeaponBuilder::createWeapon(k.launcher, "", 0));
        ASSERT_TRUE(gun);
        // The cast is unchecked: a launcher name added to the table must build a CGenericGun.
        EXPECT_TRUE(k.isOne(static_cast<CGenericGun&>(*gun).prototype.get()));
        const int32_t ammo = gun->ammo;
        gun->fire(0.1f, 0.0f);
        EXPECT_EQ(gun->ammo, ammo - 1);
        CObjectHeader* shot = updates.first();
        ASSERT_NE(shot, nullptr);
        EXPECT_TRUE(k.isOne(shot));
        for (const uint32_t tag : {k.tag, CShell::TAG, CProjectile::TAG, CHierarchyNode::TAG})
        {
            EXPECT_TRUE(shot->isKindOf(tag)) << tag;
        }
        // The list is emptied in each round because the next one takes updates.first() for its own
        // shot.
        for (CObjectHeader* o = updates.first(); o != nullptr; o = updates.next())
        {
            o->release();
        }
        updates.removeAll();
    }
}

// A shell that sticks leaves the update list and the terrain's global objects the launcher put
// it in: the body frame alone holds it.
TEST_F(LauncherShells, AStuckShellLeavesTheWorldsLists)
{
    CTerrain terrain;
    for (int i = 0; i <= OUTSIDE_INDEX; ++i)
    {
        // OUTSIDE_INDEX itself needs a cluster too, hence the <= in the loop.
        terrain.clusters[size_t(i)] = new CHeightCluster(0, 0); // flat ground at 0
    }
    // Must be set before the gun fires, since the shell is expected in the terrain's global
    // objects right after the shot.
    gTerrain = &terrain;
    CRef<CCombatVehicle> car = vehicle();
    CRef<CWeapon> gun = CRef<CWeapon>::adopt(CWeaponBuilder::createWeapon("Magma_Launcher", "", 0));
    gun->transform.setRow(3, {100.0f, 1.0f, 100.0f});
    gun->fire(0.1f, 0.0f);
    auto* shell = dynamic_cast<CMagmaShell*>(updates.first());
    ASSERT_NE(shell, nullptr);
    ASSERT_EQ(terrain.globalObjects.first(), shell);
    SegmentHit hit = hitOn(car.get(), {12.0f, 1.0f, 0.0f});
    shell->onHit(hit);
    ASSERT_TRUE(shell->stuck);
    EXPECT_TRUE(updates.isEmpty());
    EXPECT_TRUE(terrain.globalObjects.isEmpty());
    // The raw shell pointer is still good here because the remaining reference, the body frame's,
    // keeps the shell alive.
    EXPECT_EQ(shell->refCount(), 1);
    gTerrain = nullptr;
}

// A shell that moved 1.2 units lays three trail effects and leaves its trail point 0.3 ahead of
// itself; one that moved 0.001 or less lays none.
TEST_F(LauncherShells, TrailsAreLaidEveryHalfUnit)
{
    // With steps of 0.5 from 0, a move of 1.2 lays at 0, 0.5 and 1.0 and leaves the point at 1.5.
    // A move of 0.5 lays at 0 and at 0.5, so the end of the path counts as well.
    const struct
    {
        float moved;
        int effects;
        float trailPoint;
    } cases[] = {{1.2f, 3, 1.5f}, {0.5f, 2, 1.0f}, {0.001f, 0, 0.0f}};
    for (int i = 0; i < 3; ++i)
    {
        const ShellKind& k = kind(i);
        SCOPED_TRACE(k.launcher);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.moved);
            CRef<CShell> shell = CRef<CShell>::adopt(k.make());
            shell->trailPoint = {};
            shell->position = {c.moved, 0.0f, 0.0f};
            // The effect pool is shared by all cases of the test, so the check compares the count
            // before and after instead of expecting an absolute number.
            const int before = effectsOfKind(k.trailEffect);
            shell->afterStep(0.05f);
            EXPECT_EQ(effectsOfKind(k.trailEffect) - before, c.effects);
            EXPECT_NEAR(shell->trailPoint.x, c.trailPoint, 1e-5f);
        }
    }
}

TEST_F(LauncherShells, SaveRecordsStartWithTheirKindCode)
{
    for (int i = 0; i < 3; ++i)
    {
        const ShellKind& k = kind(i);
        SCOPED_TRACE(k.launcher);
        CRef<CShell> shell = CRef<CShell>::adopt(k.make());
        shell->reservedFloat = 2.5f;
        shell->reservedInt = 7;
        shell->age = 1.25f;
        FILE* stream = std::tmpfile();
        ASSERT_TRUE(shell->save(stream));
        std::rewind(stream);
        int32_t code = 0;
        ASSERT_TRUE(readInt(stream, code));
        EXPECT_EQ(code, k.saveCode);
        // The copy comes from the same make function and gets none of the values set by hand
        // above, so they have to arrive through load.
        CRef<CShell> copy = CRef<CShell>::adopt(k.make());
        ASSERT_TRUE(copy->load(stream));
        std::fclose(stream);
        EXPECT_FLOAT_EQ(copy->reservedFloat, 2.5f);
        EXPECT_EQ(copy->reservedInt, 7);
        EXPECT_FLOAT_EQ(copy->age, 1.25f);
    }
}

} // namespace
