/*
 * Checks how a vehicle's damage model spreads health over armour and internal points, keeps a
 * state for each named component, moves damage on to the next living component, and saves and
 * loads all this. withStates() builds a model of up to four components at chosen states and
 * statesOf() reads them back in the same order, so a case can be a list before and a list after.
 * The load cases read records made by hand, which can also hold kinds and states the model must
 * refuse.
 */
#include "vehicles/CVehicleDamage.h"

#include "core/ArchiveStream.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
const char* const CODES[] = {"ENGINE__", "TRANSMIS", "SUSPENSI", "BRAKES__"};

// The four components of a definition file, each at the given state out of five.
CVehicleDamage withStates(const std::vector<int32_t>& states)
{
    CVehicleDamage model;
    for (size_t i = 0; i < states.size(); ++i)
    {
        // A new component of five states starts at 4, so 4 minus the wanted state is the damage to
        // deal: state 1 takes 3.
        model.addComponent(CODES[i], 5);
        model.damageComponent(CODES[i], 4 - states[i]);
    }
    return model;
}

std::vector<int32_t> statesOf(const CVehicleDamage& model)
{
    std::vector<int32_t> out;
    // Works only for a model whose components were added in the order of CODES; a fifth one would
    // run past the array.
    for (int i = 0; i < model.componentCount(); ++i)
    {
        out.push_back(model.componentLevel(CODES[i]));
    }
    return out;
}

// A record of the damage model's form: the count, (kind, state) pairs, then the five pools.
FILE* record(int32_t count, const std::vector<std::pair<int32_t, int32_t>>& components)
{
    FILE* file = std::tmpfile();
    writeInt(file, count);
    for (const auto& [kind, state] : components)
    {
        writeInt(file, kind);
        writeInt(file, state);
    }
    for (const float pool : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f})
    {
        writeFloat(file, pool);
    }
    std::rewind(file);
    return file;
}
} // namespace

TEST(CVehicleDamage, HealthFillsTheInternalPointsFirstAndCountsWhatIsMissingAsTaken)
{
    // The whole is 100 armour + 300 internal = 400 points: 50 percent is 200, all of it internal
    // with 100 taken, and 90 percent is 360, which fills the 300 and leaves 60 for armour.
    const struct
    {
        float percent;
        float armour, internal, taken;
    } cases[] = {
        {50.0f, 0.0f, 200.0f, 100.0f}, {90.0f, 60.0f, 300.0f, 0.0f}, {100.0f, 100.0f, 300.0f, 0.0f},
        {75.0f, 0.0f, 300.0f, 0.0f}, // exactly the internal points: no armour
        {0.0f, 0.0f, 0.0f, 300.0f},    {-1.0f, 0.0f, 0.0f, 300.0f}, // a dead copy's health counts
                                                                    // as none
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.percent);
        CVehicleDamage model;
        model.setArmor(100.0f);
        model.setInternal(300.0f);
        // A stale value, to show that the call replaces what was taken and does not add to it.
        model.internalTaken = 7.0f;
        model.setHealthPercent(c.percent);
        EXPECT_FLOAT_EQ(model.armor, c.armour);
        EXPECT_FLOAT_EQ(model.internal, c.internal);
        EXPECT_FLOAT_EQ(model.internalTaken, c.taken);
        EXPECT_FLOAT_EQ(model.maxArmor, 100.0f);
        EXPECT_FLOAT_EQ(model.maxInternal, 300.0f);
    }
}

TEST(CVehicleDamage, ComponentsAreKeptByTheirFirstEightCharacters)
{
    CVehicleDamage model;
    model.addComponent("ENGINE__", 5);
    EXPECT_EQ(model.componentLevel("ENGINE__"), 4);
    EXPECT_EQ(model.componentLevel("ENGINE"), -1); // a shorter name is another name
    EXPECT_EQ(model.componentLevel("engine__"), -1);
    model.addComponent("ENGINE__", 2); // the same code again: ignored
    EXPECT_EQ(model.componentCount(), 1);
    EXPECT_EQ(model.componentLevel("ENGINE__"), 4);
    // With ENGINE__ in place, 15 of these 19 fit into the 16 places: PART1015 is the last one kept
    // and PART1016 the first one dropped.
    for (int i = 1; i < 20; ++i)
    {
        model.addComponent(("PART" + std::to_string(1000 + i)).c_str(), 3);
    }
    EXPECT_EQ(model.componentCount(), 16);
    EXPECT_EQ(model.componentLevel("PART1016"), -1);
}

TEST(CVehicleDamage, DamageLandsOnTheFirstLivingComponentFromTheIndexOnWrapping)
{
    // Damage beyond a component's state is lost, not carried on: 3 points on a state of 1 leave 0,
    // and the next component keeps its 4.
    const struct
    {
        std::vector<int32_t> before;
        int32_t index;
        int32_t amount;
        std::vector<int32_t> after;
    } cases[] = {
        {{4, 0, 1, 4}, 2, 3, {4, 0, 0, 4}}, // not below 0
        {{4, 0, 0, 4}, 1, 1, {4, 0, 0, 3}}, // two destroyed ones passed over
        {{2, 0, 0, 0}, 1, 1, {1, 0, 0, 0}}, // round the end to the first
        {{0, 0, 0, 0}, 2, 1, {0, 0, 0, 0}}, // nothing left to damage
        {{4, 4, 4, 4}, 4, 1, {4, 4, 4, 4}}, // no component at that index
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        CVehicleDamage model = withStates(c.before);
        ASSERT_EQ(statesOf(model), c.before);
        model.damageComponentFrom(c.index, c.amount);
        EXPECT_EQ(statesOf(model), c.after);
    }
}

TEST(CVehicleDamage, TheRecordRoundTripsStatesAndPools)
{
    CVehicleDamage from = withStates({3, 0, 2, 1});
    from.setArmor(80.0f);
    from.setInternal(120.0f);
    // Each pool differs from its maximum and from the others, so two fields swapped in the record
    // would show.
    from.armor = 12.5f;
    from.internal = 99.0f;
    from.internalTaken = 21.0f;
    // load() sets the states of components that are already there, so the target needs the same
    // four; starting at 4, each of them has to change.
    CVehicleDamage to = withStates({4, 4, 4, 4});
    FILE* file = std::tmpfile();
    ASSERT_TRUE(from.save(file));
    std::rewind(file);
    ASSERT_TRUE(to.load(file));
    std::fclose(file);
    EXPECT_EQ(statesOf(to), statesOf(from));
    EXPECT_EQ(to.armor, 12.5f);
    EXPECT_EQ(to.internal, 99.0f);
    EXPECT_EQ(to.internalTaken, 21.0f);
    EXPECT_EQ(to.maxArmor, 80.0f);
    EXPECT_EQ(to.maxInternal, 120.0f);
}

TEST(CVehicleDamage, ALoadTakesStatesByKindAndRefusesWhatTheVehicleCannotHold)
{
    // The expected lists show which kind each code has: 12 is the first, 13 the third and 14 the
    // fourth. Entries are matched by kind, not by position, and a refused record leaves the states
    // at 4.
    const struct
    {
        int32_t count;
        std::vector<std::pair<int32_t, int32_t>> components;
        bool loaded;
        std::vector<int32_t> states; // after the load
    } cases[] = {
        {2, {{13, 1}, {12, 0}}, true, {0, 4, 1, 4}},
        {2, {{14, 3}, {14, 2}}, true, {4, 4, 4, 2}}, // both go to the first of kind 14
        {1, {{12, 5}}, false, {4, 4, 4, 4}},         // state 5 of 5 states
        {1, {{12, -1}}, false, {4, 4, 4, 4}},
        {1, {{10, 1}}, false, {4, 4, 4, 4}}, // no component of that kind
        {17, {}, false, {4, 4, 4, 4}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.count);
        CVehicleDamage model = withStates({4, 4, 4, 4});
        FILE* file = record(c.count, c.components);
        EXPECT_EQ(model.load(file), c.loaded);
        std::fclose(file);
        EXPECT_EQ(statesOf(model), c.states);
        if (c.loaded)
        {
            EXPECT_EQ(model.armor, 1.0f);
            EXPECT_EQ(model.maxInternal, 5.0f);
        }
    }
}
