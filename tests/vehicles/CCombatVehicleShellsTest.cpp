#include "ShellTestSupport.h"
#include "core/ArchiveStream.h"
#include "weapons/CChipGasShell.h"
#include "weapons/CHavikShell.h"
#include "weapons/CMagmaShell.h"

#include <cstdio>
#include <vector>

namespace
{
// A shell of a kind no loader knows: its record is the code 5 alone.
class CStrayShell : public CShell
{
  public:
    CStrayShell() : CShell(nullptr, 0.0f, 0.0f, 0.0f, false) {}
    bool save(FILE* stream) override { return writeInt(stream, 5); }
};

// A Havik shell that writes its record twice.
class CTwiceSavedShell : public CHavikShell
{
  public:
    CTwiceSavedShell() : CHavikShell(nullptr, 0.0f, 0.0f, 0.0f, false) {}
    bool save(FILE* stream) override
    {
        return CHavikShell::save(stream) && CHavikShell::save(stream);
    }
};

class StuckShells : public ShellWorld
{
  protected:
    // Saves from into a temporary file and loads it into to; the save's and the load's answers.
    static std::pair<bool, bool> roundTrip(CCombatVehicle& from, CCombatVehicle& to)
    {
        FILE* file = std::tmpfile();
        const bool saved = from.save(file);
        std::rewind(file);
        const bool loaded = saved && to.load(file);
        std::fclose(file);
        return {saved, loaded};
    }

    static std::vector<CShell*> shellsOn(CCombatVehicle& vehicle)
    {
        std::vector<CShell*> found;
        CHierarchyNode* body = vehicle.findNode("BDY", true);
        for (CHierarchyNode* n = body != nullptr ? body->firstChild : nullptr; n != nullptr;
             n = n->nextSibling)
        {
            if (n->isKindOf(CShell::TAG))
            {
                found.push_back(static_cast<CShell*>(n));
            }
        }
        return found;
    }

    // One shell of each kind strikes the vehicle at its body frame's right side.
    static void strikeWithEachKind(CCombatVehicle& vehicle)
    {
        CShell* made[] = {new CHavikShell(nullptr, 0.0f, 5.0f, 10.0f, false),
                          new CMagmaShell(nullptr, 0.0f, 5.0f, 10.0f, false),
                          new CChipGasShell(nullptr, 0.0f, 5.0f, 10.0f, false)};
        for (CShell* shell : made)
        {
            CVector3 at{11.0f, 1.0f, 0.0f};
            shell->strike(&vehicle, &at); // the body frame takes the shell's reference
        }
    }
};

// The counts and every shell's record ride in the vehicle's record: the loaded vehicle carries a
// shell of each kind on its own body frame, each as old as it was, with the rows after them
// read in their places.
TEST_F(StuckShells, AVehicleWithAShellOfEachKindSavesAndReloadsThem)
{
    CRef<CCombatVehicle> from = vehicle();
    strikeWithEachKind(*from);
    ASSERT_EQ(shellsOn(*from).size(), 3u);
    const float ages[] = {3.0f, 1.0f, 0.2f}; // chip gas past its gassing time, magma, Havik
    for (size_t i = 0; i < 3; ++i)
    {
        shellsOn(*from)[i]->age = ages[i];
    }
    static_cast<CMagmaShell*>(shellsOn(*from)[1])->blobTime = 0.9f;
    from->splatFade = 0.25f;
    from->boardable = 0;

    CRef<CCombatVehicle> to = vehicle();
    ASSERT_EQ(roundTrip(*from, *to), std::make_pair(true, true));
    EXPECT_EQ(to->shells[0], 1);
    EXPECT_EQ(to->shells[1], 1);
    EXPECT_EQ(to->shells[2], 1);
    EXPECT_EQ(to->splatFade, 0.25f);
    EXPECT_EQ(to->boardable, 0);

    const std::vector<CShell*> loaded = shellsOn(*to);
    ASSERT_EQ(loaded.size(), 3u); // stuck again, the last loaded first on the frame
    auto* havik = dynamic_cast<CHavikShell*>(loaded[0]);
    auto* magma = dynamic_cast<CMagmaShell*>(loaded[1]);
    auto* chip = dynamic_cast<CChipGasShell*>(loaded[2]);
    ASSERT_TRUE(magma && havik && chip);
    for (CShell* shell : loaded)
    {
        EXPECT_TRUE(shell->stuck);
        EXPECT_EQ(shell->struckObject, to.get());
    }
    EXPECT_FLOAT_EQ(chip->age, 3.0f);
    EXPECT_TRUE(chip->gassing); // the gas has already driven out whoever sat there
    EXPECT_FLOAT_EQ(magma->age, 1.0f);
    EXPECT_FLOAT_EQ(magma->blobTime, 0.9f);
    ASSERT_NE(magma->hitEffect, nullptr); // a fresh marker for the missiles
    EXPECT_EQ(countOf(markers), 2);
    EXPECT_FLOAT_EQ(havik->age, 0.2f);
    EXPECT_FALSE(havik->effectRunning); // its spark burst is still to come
    EXPECT_EQ(havik->transform.row(3), shellsOn(*from)[2]->transform.row(3));
}

TEST_F(StuckShells, ASaveMissingACountedShellFails)
{
    CRef<CCombatVehicle> counted = vehicle();
    strikeWithEachKind(*counted);
    counted->shells[2] = 2; // one chip-gas shell more than the body carries
    CRef<CCombatVehicle> to = vehicle();
    EXPECT_FALSE(roundTrip(*counted, *to).first);

    auto bodiless = CRef<CCombatVehicle>::adopt(new CCombatVehicle("car.vdf", nullptr, 0));
    bodiless->shells[1] = 1;
    EXPECT_FALSE(roundTrip(*bodiless, *to).first);

    CRef<CCombatVehicle> clean = vehicle(); // no shells: neither records nor marker
    EXPECT_EQ(roundTrip(*clean, *to), std::make_pair(true, true));
    EXPECT_TRUE(shellsOn(*to).empty());
}

// A code of no shell is passed over and the codes after it are read up to the end marker.
TEST_F(StuckShells, TheLoadPassesOverACodeOfNoShell)
{
    CRef<CCombatVehicle> from = vehicle();
    auto* havik = new CHavikShell(nullptr, 0.0f, 5.0f, 10.0f, false);
    CVector3 at{11.0f, 1.0f, 0.0f};
    havik->strike(from.get(), &at);
    auto* stray = new CStrayShell;
    stray->stickTo(from.get(), nullptr);
    from->shells[0] = 2;
    from->splatFade = 0.5f;

    CRef<CCombatVehicle> to = vehicle();
    ASSERT_EQ(roundTrip(*from, *to), std::make_pair(true, true));
    const std::vector<CShell*> loaded = shellsOn(*to);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_TRUE(loaded[0]->isKindOf(CHavikShell::TAG));
    EXPECT_EQ(to->splatFade, 0.5f);
}

// Counts the body frame cannot hold, or that the records do not match, refuse the record.
TEST_F(StuckShells, ALoadRefusesShellsItCannotCarry)
{
    CRef<CCombatVehicle> from = vehicle();
    strikeWithEachKind(*from);
    auto bodiless = CRef<CCombatVehicle>::adopt(new CCombatVehicle("car.vdf", nullptr, 0));
    EXPECT_EQ(roundTrip(*from, *bodiless), std::make_pair(true, false));

    from->shells[0] = -1; // written as counted, read as damaged
    from->shells[1] = 2;
    from->shells[2] = 2;
    CRef<CCombatVehicle> to = vehicle();
    EXPECT_EQ(roundTrip(*from, *to), std::make_pair(true, false));

    CRef<CCombatVehicle> doubled = vehicle();
    auto* twice = new CTwiceSavedShell;
    twice->stickTo(doubled.get(), nullptr);
    doubled->shells[0] = 1; // two records for a count of one
    EXPECT_EQ(roundTrip(*doubled, *to), std::make_pair(true, false));
}
} // namespace
