/*
 * Checks the values behind the vehicle controls: when a value counts as pressed, what a new record
 * holds in its slots, and who keeps a value alive. A record owns one reference to each of its
 * values, and record and values are blocks of the same heap, so block counts show whether they
 * were freed.
 */
#include "input/CControls.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(CControlValue, PressedOnlyAboveThreeQuarters)
{
    const struct
    {
        float value;
        bool pressed;
    } cases[] = {
        {0.0f, false}, {0.75f, false}, {std::nextafter(0.75f, 1.0f), true},
        {1.0f, true},  {-1.0f, false},
    };
    CControlValue value(BINDTYPE_ANALOG);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        value.setValue(c.value);
        EXPECT_EQ(value.isPressed(), c.pressed);
    }
}

TEST(CVehicleControls, FreshRecordHoldsZeroValuesOfTheSlotKinds)
{
    CVehicleControls controls;
    for (int slot = 0; slot < CONTROL_SLOTS; ++slot)
    {
        SCOPED_TRACE(slot);
        if (slot == UNUSED_CONTROL_SLOT)
        {
            EXPECT_EQ(controls.slots[slot], nullptr);
            continue;
        }
        ASSERT_NE(controls.slots[slot], nullptr);
        EXPECT_EQ(controls.slots[slot]->getValue(), 0.0f);
        EXPECT_FALSE(controls.slots[slot]->isPressed());
        EXPECT_EQ(controls.slots[slot]->refCount(), 1);
    }
    const struct
    {
        int slot;
        // Slot 39 is HOLD in a fresh record, while the input system's setup puts a PRESS binding
        // there.
        int32_t kind;
    } kinds[] = {{0, BINDTYPE_ANALOG}, {1, BINDTYPE_ANALOG},  {2, BINDTYPE_PRESS},
                 {3, BINDTYPE_HOLD},   {35, BINDTYPE_ANALOG}, {39, BINDTYPE_HOLD},
                 {41, BINDTYPE_HOLD},  {42, BINDTYPE_HOLD}};
    for (const auto& k : kinds)
    {
        SCOPED_TRACE(k.slot);
        EXPECT_EQ(controls.slots[k.slot]->getKind(), k.kind);
    }
}

TEST(CVehicleControls, DestructionReleasesEveryValueOnce)
{
    const uint32_t blocksBefore = gControlsHeap.blockCount();
    auto* controls = new CVehicleControls;
    EXPECT_EQ(gControlsHeap.blockCount(), blocksBefore + 43); // the record and 42 values
    CControlValue* kept = controls->slots[3];
    // The second reference lets this value outlive the record: release takes its count from 2 to
    // 1, and one block remains until the last release.
    kept->addRef();
    controls->release();
    EXPECT_EQ(gControlsHeap.blockCount(), blocksBefore + 1);
    EXPECT_EQ(kept->refCount(), 1);
    kept->release();
    EXPECT_EQ(gControlsHeap.blockCount(), blocksBefore);
}
