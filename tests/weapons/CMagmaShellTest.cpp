/*
 * Follows a magma shell from its strike to its end, and the marker it sets up for guided missiles.
 * A strike on a local vehicle moves the shell from the update list to the vehicle's body frame and
 * puts a marker in the proximity list; updates then emit blobs by the shell's age and carry the
 * marker along until the linger time has passed. Saving stores the shell but not its marker, which
 * stickTo makes again after a load. The last tests use markers alone and check which missiles they
 * draw and which they set off.
 */
#include "weapons/CMagmaShell.h"

#include "ShellTestSupport.h"
#include "WeaponTestSupport.h"
#include "core/ArchiveStream.h"
#include "effects/CMagma.h"
#include "weapons/CIRMissile.h"
#include "weapons/CRadarMissile.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

class CMagmaShellTest : public ShellWorld
{
  protected:
    // A shell in the update list, which holds its reference.
    CMagmaShell* launched()
    {
        auto* shell = new CMagmaShell(nullptr, 0.0f, 5.0f, 10.0f, false);
        updates.append(shell);
        return shell;
    }

    // The ages of the blobs in the update list, oldest first.
    std::vector<float> blobAges()
    {
        std::vector<float> ages;
        for (CObjectHeader* o = updates.first(); o != nullptr; o = updates.next())
        {
            if (auto* blob = dynamic_cast<CMagma*>(o))
            {
                ages.push_back(static_cast<float>(gGameClock.currentTime() - blob->birthTime));
            }
        }
        return ages;
    }
};

TEST_F(CMagmaShellTest, VanishesOnEverythingButALocalVehicle)
{
    CRef<CCombatVehicle> replica = vehicle();
    // A nonzero word makes the vehicle a network copy, which must keep its counts and take no
    // marker.
    replica->remoteWord = 1;
    CRef<CHierarchyNode> wall = CRef<CHierarchyNode>::adopt(new CHierarchyNode("wall"));
    const struct
    {
        const char* what;
        CObjectHeader* target;
    } cases[] = {{"ground", nullptr}, {"structure", wall.get()}, {"network copy", replica.get()}};
    for (const auto& [what, target] : cases)
    {
        SCOPED_TRACE(what);
        CMagmaShell* shell = launched();
        SegmentHit hit = hitOn(target, {10.0f, 1.0f, 0.0f});
        shell->onHit(hit);
        EXPECT_FALSE(shell->isAlive());
        EXPECT_FALSE(shell->stuck);
        EXPECT_EQ(shell->hitEffect, nullptr);
    }
    EXPECT_TRUE(markers.isEmpty());
    EXPECT_EQ(replica->shells[1], 0);
    EXPECT_EQ(effectsOfKind(38), 0);
}

TEST_F(CMagmaShellTest, StrikingAVehicleMarksItAndStartsItsEffect)
{
    CRef<CCombatVehicle> car = vehicle();
    CMagmaShell* shell = launched();
    // Not 0, so that the reset at the strike can be seen.
    shell->age = 0.7f; // time flown
    SegmentHit hit = hitOn(car.get(), {12.0f, 1.0f, 0.0f});
    shell->onHit(hit);
    ASSERT_TRUE(shell->stuck);
    EXPECT_TRUE(shell->isAlive());
    EXPECT_TRUE(shell->effectRunning);
    EXPECT_FLOAT_EQ(shell->age, 0.0f);
    EXPECT_EQ(car->shells[1], 1);
    EXPECT_EQ(car->shellTotals[1], 1);
    // The vehicle stands at x = 10, so a hit at 12 lies 2 along its body.
    EXPECT_EQ(car->lastShellOffset, (CVector3{2.0f, 0.0f, 0.0f})); // on the body frame
    EXPECT_EQ(countOf(updates), 0); // the body frame holds the shell now
    ASSERT_NE(shell->hitEffect, nullptr);
    EXPECT_EQ(markers.first(), shell->hitEffect);
    EXPECT_EQ(shell->hitEffect->kind, CMagmaHitEffect::KIND_MAGMA);
    EXPECT_FLOAT_EQ(shell->hitEffect->radius, 300.0f);
    EXPECT_EQ(shell->hitEffect->refCount(), 2); // the shell's and the list's
}

// The strike sets the age to 0; the next update only raises it; the one after emits a blob for
// every 0.3 s the age has run ahead, each told how late it comes.
TEST_F(CMagmaShellTest, StuckShellSpewsABlobEveryThreeTenthsOfItsAge)
{
    CRef<CCombatVehicle> car = vehicle();
    CMagmaShell* shell = launched();
    SegmentHit hit = hitOn(car.get(), {12.0f, 1.0f, 0.0f});
    shell->onHit(hit);
    shell->update(1.0f);
    EXPECT_TRUE(blobAges().empty());
    // The age is 1.0 when this update begins and blobs are due at 0, 0.3, 0.6 and 0.9, so they
    // come 1.0, 0.7, 0.4 and 0.1 late. The step's own second is added afterwards and emits nothing
    // yet.
    shell->update(1.0f);
    const std::vector<float> ages = blobAges();
    ASSERT_EQ(ages.size(), 4u);
    const float expected[] = {1.0f, 0.7f, 0.4f, 0.1f};
    for (size_t i = 0; i < ages.size(); ++i)
    {
        EXPECT_NEAR(ages[i], expected[i], 1e-4f) << i;
    }
    // Holds the age at which the next blob is due, not that of the last one made.
    EXPECT_NEAR(shell->blobTime, 1.2f, 1e-5f);
    // The marker rides with the vehicle.
    car->transform.setRow(3, {50.0f, 0.0f, 0.0f});
    shell->update(0.1f);
    EXPECT_EQ(shell->hitEffect->transform.row(3), shell->getWorldTransform(nullptr).row(3));
    // The car's new position plus the shell's offset on it: 50 + 2 = 52.
    EXPECT_NEAR(shell->hitEffect->transform.m[3][0], 52.0f, 1e-4f);
}

// Over the linger time: effect B ends, the marker leaves the proximity list, the shell leaves
// the body frame and the update list drops it.
TEST_F(CMagmaShellTest, ExpiresAfterLingeringAndTakesItsMarkerAlong)
{
    CRef<CCombatVehicle> car = vehicle();
    CMagmaShell* shell = launched();
    SegmentHit hit = hitOn(car.get(), {12.0f, 1.0f, 0.0f});
    shell->onHit(hit);
    // Taken while the shell is stuck, so that the frame can still be examined after the shell has
    // left it.
    CHierarchyNode* body = shell->bodyFrame;
    for (int i = 0; i < 80; ++i)
    {
        shell->update(0.1f);
    }
    EXPECT_TRUE(shell->isAlive()); // 8.0 is not past the linger time
    EXPECT_EQ(car->shells[1], 1);
    shell->update(0.1f);
    EXPECT_FALSE(shell->isAlive());
    EXPECT_EQ(car->shells[1], 0);
    // The total counts strikes and stays, while the other count holds the shells stuck now.
    EXPECT_EQ(car->shellTotals[1], 1);
    EXPECT_EQ(shell->hitEffect, nullptr);
    EXPECT_TRUE(markers.isEmpty());
    EXPECT_EQ(body->firstChild, nullptr);
    EXPECT_EQ(shell->parent, nullptr);
    // Due times run 0, 0.3 and so on up to 7.8, which makes 27; the bounds leave one either way
    // for rounding in the summed steps.
    EXPECT_GT(blobAges().size(), 25u); // about 27 over the 8 seconds
    EXPECT_LT(blobAges().size(), 29u);
    bool listed = false;
    // Expiry has put the shell back into the update list. Removing it here leaves the list's
    // reference to the test, which gives it up below.
    updates.remove(shell, &listed);
    EXPECT_TRUE(listed); // the update list releases it
    shell->release();
}

TEST_F(CMagmaShellTest, DestroyedWithItsVehicleItTakesItsMarkerAlong)
{
    {
        CRef<CCombatVehicle> car = vehicle();
        CMagmaShell* shell = launched();
        SegmentHit hit = hitOn(car.get(), {12.0f, 1.0f, 0.0f});
        shell->onHit(hit);
        EXPECT_FALSE(markers.isEmpty());
    }
    EXPECT_TRUE(markers.isEmpty());
}

TEST_F(CMagmaShellTest, SavedStuckItIsReloadedAndMarkedAgain)
{
    CRef<CCombatVehicle> car = vehicle();
    CMagmaShell* shell = launched();
    SegmentHit hit = hitOn(car.get(), {12.0f, 1.0f, 0.0f});
    shell->onHit(hit);
    // Values a fresh shell would not have, so the checks on the copy prove they came from the
    // stream.
    shell->blobTime = 0.6f;
    shell->reservedInt = 9;
    FILE* stream = std::tmpfile();
    ASSERT_TRUE(shell->save(stream));
    std::rewind(stream);
    int32_t code = 0;
    float blobTime = 0.0f;
    ASSERT_TRUE(readInt(stream, code));
    ASSERT_TRUE(readFloat(stream, blobTime));
    EXPECT_EQ(code, 22);
    EXPECT_FLOAT_EQ(blobTime, 0.6f);
    std::rewind(stream);
    // The class code comes first in the record and load expects it to have been read already, so
    // it is read again after the rewind.
    ASSERT_TRUE(readInt(stream, code));
    auto* copy = new CMagmaShell(nullptr, 0.0f, 0.0f, 0.0f, true);
    ASSERT_TRUE(copy->load(stream));
    std::fclose(stream);
    EXPECT_FLOAT_EQ(copy->blobTime, 0.6f);
    EXPECT_EQ(copy->reservedInt, 9);
    EXPECT_NEAR(copy->transform.m[3][0], shell->transform.m[3][0], 1e-5f);
    copy->stickTo(car.get(), nullptr); // the vehicle's load hands it its reference
    ASSERT_NE(copy->hitEffect, nullptr);
    // The saved shell is still stuck and keeps its own marker beside the copy's.
    EXPECT_EQ(countOf(markers), 2);
    copy->update(0.05f);
    EXPECT_EQ(copy->hitEffect->transform.row(3), copy->getWorldTransform(nullptr).row(3));
}

// A damaged record can neither stall the blob loop nor make it spew beyond the linger time.
TEST_F(CMagmaShellTest, ADamagedRecordKeepsTheBlobsWithinTheLingerTime)
{
    // At -1e30 adding 0.3 changes nothing in a float, so a loop stepping the blob time up to the
    // age would never end. An age of 1e30 would ask for blobs almost without limit.
    const struct
    {
        const char* what;
        float blobTime;
        float age;
    } cases[] = {{"far before the strike", -1e30f, 1.0f},
                 {"far after it", 1e30f, 1.0f},
                 {"not a number", std::nanf(""), 1.0f},
                 {"an age far past the linger time", 0.0f, 1e30f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CRef<CCombatVehicle> car = vehicle();
        CRef<CMagmaShell> saved =
            CRef<CMagmaShell>::adopt(new CMagmaShell(nullptr, 0.0f, 5.0f, 1.0f, true));
        saved->blobTime = c.blobTime;
        saved->age = c.age;
        FILE* stream = std::tmpfile();
        ASSERT_TRUE(saved->save(stream));
        std::rewind(stream);
        int32_t code = 0;
        ASSERT_TRUE(readInt(stream, code));
        auto* copy = new CMagmaShell(nullptr, 0.0f, 0.0f, 0.0f, true);
        ASSERT_TRUE(copy->load(stream));
        std::fclose(stream);
        // Comparisons with a NaN are false, so these two checks also show that load has replaced
        // it.
        EXPECT_GE(copy->blobTime, 0.0f);
        EXPECT_LE(copy->blobTime, 8.0f);
        copy->stickTo(car.get(), nullptr);
        // Blobs of the earlier cases are still listed, so only the difference counts. At most 27
        // fall due within the linger time of 8.
        const size_t before = blobAges().size();
        copy->update(0.05f);
        EXPECT_LE(blobAges().size() - before, 27u);
    }
}

TEST(CMagmaHitEffect, IsAMagmaMarker)
{
    const CVector3 at{1.0f, 2.0f, 3.0f};
    CRef<CMagmaHitEffect> marker = CRef<CMagmaHitEffect>::adopt(new CMagmaHitEffect(&at, 300.0f));
    for (const uint32_t tag : {typeTag("AFXM"), typeTag("AFXX"), typeTag("HIER"), typeTag("OBJC")})
    {
        EXPECT_TRUE(marker->isKindOf(tag)) << tag;
    }
    // Shows that the loop above did not pass merely because any tag is accepted.
    EXPECT_FALSE(marker->isKindOf(typeTag("ENTY")));
    EXPECT_EQ(marker->transform.row(3), at);
}

// The marker at the origin, the missile at (x, 0, 0); another magma marker at (other, 0, 0).
TEST(CMagmaHitEffect, DrawsGuidedMissilesAndSetsOffThoseThatReachIt)
{
    // The values index the array of targets below, so both must keep the same order.
    enum Chasing
    {
        NOTHING,
        CAR,
        OTHER_MARKER,
        THIS_MARKER
    };
    // A marker takes over a missile unless it chases another marker that is nearer to it: with the
    // missile at 20, one at 50 is 30 away and loses, one at 10 is 10 away and keeps it. A missile
    // is set off only if it was already chasing this marker and is less than 8 away, so 7.9 ends
    // it, 8 does not, and one that is 1 away without a target is merely drawn in.
    const struct
    {
        const char* what;
        float x;
        float other;
        Chasing chasing;
        Chasing after;
        bool alive;
    } cases[] = {
        {"no target", 100.0f, 0.0f, NOTHING, THIS_MARKER, true},
        {"a car", 100.0f, 0.0f, CAR, THIS_MARKER, true},
        {"a marker farther off than the missile", 20.0f, 50.0f, OTHER_MARKER, THIS_MARKER, true},
        {"a marker nearer than the missile", 20.0f, 10.0f, OTHER_MARKER, OTHER_MARKER, true},
        {"this marker, 7.9 away", 7.9f, 0.0f, THIS_MARKER, THIS_MARKER, false},
        {"this marker, 8 away", 8.0f, 0.0f, THIS_MARKER, THIS_MARKER, true},
        {"no target, 1 away", 1.0f, 0.0f, NOTHING, THIS_MARKER, true},
        {"a marker, 1 away from this one", 1.0f, 30.0f, OTHER_MARKER, THIS_MARKER, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CRef<CMagmaHitEffect> marker =
            CRef<CMagmaHitEffect>::adopt(new CMagmaHitEffect(nullptr, 300.0f));
        // In the cases that do not chase it, this marker stands at the origin and plays no part.
        const CVector3 otherAt{c.other, 0.0f, 0.0f};
        CRef<CMagmaHitEffect> other =
            CRef<CMagmaHitEffect>::adopt(new CMagmaHitEffect(&otherAt, 300.0f));
        CRef<CTestVehicle> car = CRef<CTestVehicle>::adopt(new CTestVehicle());
        CRef<CRadarMissile> missile =
            CRef<CRadarMissile>::adopt(new CRadarMissile(nullptr, nullptr, 50.0f, 30.0f, 1.0f));
        missile->transform.setRow(3, {c.x, 0.0f, 0.0f});
        CHierarchyNode* chased[] = {nullptr, car.get(), other.get(), marker.get()};
        missile->setTarget(chased[c.chasing]);
        marker->onTouched(missile.get());
        EXPECT_EQ(missile->getTarget(), chased[c.after]);
        EXPECT_EQ(missile->isAlive(), c.alive);
        missile->setTarget(nullptr);
    }
}

TEST(CMagmaHitEffect, TouchesTheMissilesWithinItsRadiusOnly)
{
    CList<CAttachedEffect> list;
    gProximityList = &list;
    CMagmaHitEffect* marker = new CMagmaHitEffect(nullptr, CMagmaHitEffect::LURE_RADIUS);
    marker->joinProximityList();
    // The radius itself counts as inside: 300.0 is drawn and 300.1 is not. Both sorts of guided
    // missile must ask for this kind of marker.
    const struct
    {
        bool infraRed;
        float x;
        bool lured;
    } cases[] = {{false, 300.0f, true}, {false, 300.1f, false}, {true, 299.0f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x);
        // Both branches are wrapped as the base type, since the conditional operator needs one
        // common type.
        CRef<CGuidedMissile> missile =
            c.infraRed ? CRef<CGuidedMissile>::adopt(new CIRMissile(nullptr, nullptr, 5, 30, 1))
                       : CRef<CGuidedMissile>::adopt(new CRadarMissile(nullptr, nullptr, 5, 30, 1));
        missile->transform.setRow(3, {c.x, 0.0f, 0.0f});
        notifyNearbyObjects(missile.get(),
                            c.infraRed ? CIRMissile::NEARBY_KINDS : CRadarMissile::NEARBY_KINDS);
        EXPECT_EQ(missile->getTarget() == marker, c.lured);
        missile->setTarget(nullptr);
    }
    // A car asks for other kinds.
    CRef<CTestVehicle> car = CRef<CTestVehicle>::adopt(new CTestVehicle());
    notifyNearbyObjects(car.get(), 0x4c);
    // The test's reference and the list's are all that is left, so no missile has kept one.
    EXPECT_EQ(marker->refCount(), 2);
    // The list's reference goes first, then the test's, and the global is cleared while the local
    // list still exists.
    marker->leaveProximityList();
    marker->release();
    gProximityList = nullptr;
}

} // namespace
