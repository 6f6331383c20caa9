/*
 * Covers a bumper that counts as a weapon but does not fire, and the way a firing step passes
 * between weapons on one hard point. Two bumpers built from one weapon file must end up with the
 * same geometry object. The second test uses plain test weapons under a hierarchy node and counts
 * their shots.
 */
#include "weapons/CStructoBumper.h"

#include "WeaponTestSupport.h"
#include "weapons/CWeaponBuilder.h"
#include "weapons/CWeaponSystem.h"

namespace
{
class CStructoBumperFiles : public CWeaponFiles
{
};

// A bumper's geometry: ROOT -> {H_BUMPERR, H_BUMPERL}.
std::string bumperMeshFile()
{
    // The numbers link the objects by index as parent, next sibling and first child, with -1 for
    // none: ROOT's first child is 1, whose sibling is 2.
    std::vector<TestMeshObject> objects{frameObject("ROOT", -1, -1, 1),
                                        frameObject("H_BUMPERR", 0, 2, -1),
                                        frameObject("H_BUMPERL", 0, -1, -1)};
    return CMeshFileWriter(false).write({TestMaterial()}, objects);
}
} // namespace

TEST_F(CStructoBumperFiles, NeverShootsAndSharesItsGeometry)
{
    files({{"gBumper.wdf", "Weapon_Name B\n{\nGeometry_File { bumper.sbx }\nMax_Ammo 3\n}\n"},
           {"bumper.sbx", bumperMeshFile()},
           {"structo.wav", "RIFF"}});
    CRef<CWeapon> right =
        CRef<CWeapon>::adopt(CWeaponBuilder::createWeapon("Structo_Bumper", "H_BUMPERR", 4));
    CRef<CWeapon> left =
        CRef<CWeapon>::adopt(CWeaponBuilder::createWeapon("structo_bumper", "H_BUMPERL", 5));
    ASSERT_NE(dynamic_cast<CStructoBumper*>(right.get()), nullptr);
    ASSERT_NE(dynamic_cast<CStructoBumper*>(left.get()), nullptr);
    EXPECT_EQ(right->geometry.get(), left->geometry.get());
    EXPECT_EQ(registry.count(), 1u);
    EXPECT_EQ(CWeaponSystem::weaponKindIndex(right.get()), CWeaponSystem::NO_KIND);
    EXPECT_TRUE(boxTexts().empty());

    CWeaponSystem system(6, nullptr);
    system.addWeapon(right.get());
    system.setTrigger(true, 0);
    // The trigger is held for 1.5 s, yet the ammo stays at the 3 from the file.
    for (int frame = 0; frame < 3; ++frame)
    {
        right->update(0.5f);
    }
    EXPECT_EQ(right->ammo, 3);
    EXPECT_TRUE(right->isTriggered()); // nothing clears it
}

TEST(CWeapon, TheFiringCycleGoesOnToTheWeaponsSiblings)
{
    CHierarchyNode* hardPoint = new CHierarchyNode("H_TOP");
    CTestWeapon* first = new CTestWeapon("Gun", 1);
    CTestWeapon* second = new CTestWeapon("Gun", 1);
    hardPoint->addChild(first);
    hardPoint->addChild(second);
    for (CTestWeapon* weapon : {first, second})
    {
        weapon->maxAmmo = 5;
        weapon->ammo = 5;
        weapon->setTrigger(true);
    }
    hardPoint->update(0.1f);
    EXPECT_EQ(first->shots, 1);
    EXPECT_EQ(second->shots, 1);
    // A replayed shot steps the weapon alone.
    second->setTrigger(true);
    // Both weapons are triggered and cooled down again, so a step that went on to the sibling
    // would bring the total to 4 instead of 3. Starting from the node's first child matters, as
    // that one has a sibling after it.
    first->setTrigger(true);
    first->coolDown = 0.0f;
    second->coolDown = 0.0f;
    (hardPoint->firstChild == first ? first : second)->updateFiring(0.1f, 0.5f);
    EXPECT_EQ(first->shots + second->shots, 3);
    hardPoint->release();
}
