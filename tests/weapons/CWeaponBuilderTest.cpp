/*
 * Checks that CWeaponBuilder::createWeapon finds a builder by its tag and that a tag without one
 * is reported in a message box. Builders join a shared list when constructed and leave it when
 * destroyed, so the ones at namespace scope serve all the tests here. Each stamps its own mark
 * into groupId, which tells a test which builder made the weapon.
 */
#include "weapons/CWeaponBuilder.h"

#include "WeaponTestSupport.h"

namespace
{
class CTestWeaponBuilder : public CWeaponBuilder
{
  public:
    CTestWeaponBuilder(const char* tag, int32_t mark) : CWeaponBuilder(tag), groupMark(mark) {}
    CWeapon* build(const char* tag, int32_t mountKind) override
    {
        CWeapon* weapon = new CTestWeapon(tag, mountKind);
        weapon->groupId = groupMark;
        return weapon;
    }
    int32_t groupMark;
};

// This tag and the next differ only in case, so both match the same request; a groupId of 2 would
// mean that the later builder had answered.
CTestWeaponBuilder gGunBuilder("Test_Machine_Gun", 1);
CTestWeaponBuilder gSecondGunBuilder("test_machine_gun", 2); // registered later: never chosen
CTestWeaponBuilder gBumperBuilder("Test_Bumper", 3);

class CWeaponBuilderFactory : public CWeaponFiles
{
};
} // namespace

TEST_F(CWeaponBuilderFactory, BuildsByTagWithoutRegardToCase)
{
    const struct
    {
        const char* tag;
        const char* frame;
        int32_t mount;
        int32_t group;
    } cases[] = {{"Test_Machine_Gun", "H_TOP", 1, 1},
                 {"TEST_machine_GUN", "anything", 2, 1},
                 {"Test_Machine_Gun", nullptr, 0, 1},
                 {"test_bumper", "H_BUMPERL", 5, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tag);
        // The caller owns the returned reference and adopt takes it over without adding one, hence
        // the count of 1 below.
        CRef<CWeapon> weapon =
            CRef<CWeapon>::adopt(CWeaponBuilder::createWeapon(c.tag, c.frame, c.mount));
        ASSERT_TRUE(weapon);
        EXPECT_STREQ(weapon->weaponName, c.tag); // the tag as the caller wrote it
        EXPECT_EQ(weapon->mountKind, c.mount);
        EXPECT_EQ(weapon->groupId, c.group);
        EXPECT_EQ(weapon->refCount(), 1);
    }
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(CWeaponBuilderFactory, AnUnknownTagIsALoaderProblem)
{
    // One letter too many and one too few: comparing only a common prefix would accept them.
    for (const char* tag : {"Test_Machine_Gun1", "Test_Machine_Gu", ""})
    {
        SCOPED_TRACE(tag);
        platform.userInterface().clearMessageBoxes();
        platform.userInterface().queueAnswer(MessageAnswer::CANCEL);
        EXPECT_EQ(CWeaponBuilder::createWeapon(tag, "H_TOP", 1), nullptr);
        const std::vector<RecordedMessageBox> expected = {
            {std::string("Can't find builder for weapon tag \"") + tag + "\"", "Loader problem",
             MessageButtons::OK_CANCEL, MessageIcon::NONE}};
        EXPECT_EQ(platform.userInterface().messageBoxes(), expected);
    }
}

TEST_F(CWeaponBuilderFactory, ABuilderLeavesTheListWhenItGoes)
{
    {
        // The builder ends with this block, so a list that still held it would point to a dead
        // object.
        CTestWeaponBuilder passing("Passing_Gun", 7);
        CRef<CWeapon> weapon =
            CRef<CWeapon>::adopt(CWeaponBuilder::createWeapon("Passing_Gun", nullptr, 0));
        ASSERT_TRUE(weapon);
        EXPECT_EQ(weapon->groupId, 7);
    }
    EXPECT_EQ(CWeaponBuilder::createWeapon("Passing_Gun", nullptr, 0), nullptr);
    // Removing one builder must leave the others reachable.
    CRef<CWeapon> still =
        CRef<CWeapon>::adopt(CWeaponBuilder::createWeapon("Test_Bumper", nullptr, 0));
    EXPECT_TRUE(still);
}
