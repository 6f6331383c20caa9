/*
 * Checks how damage reaches vehicles and structures, directly, from blasts and from burning, and
 * how fires throw smoke. Direct hits go through applyDamage, which decides whether the victim may
 * be hurt, scales the amount and takes the points off. Blasts look through the mission objects and
 * weaken the hit with distance before it is applied. The fixtures put the object list and the
 * managers into globals, so one must exist before a blast or a timed effect is started. Victims
 * get large pools of points where a loss is to be read as a difference.
 */
#include "physics/CDamageManager.h"

#include "ai/CVehicleAI.h"
#include "core/CEntity.h"
#include "core/CGameClock.h"
#include "core/CGameConfig.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "effects/CEffectManager.h"
#include "effects/CEmitter.h"
#include "effects/EffectGlobals.h"
#include "objects/CActor.h"
#include "objects/CCtfFlag.h"
#include "objects/CScoreBoard.h"
#include "objects/CStructure.h"
#include "physics/Explosion.h"
#include "vehicles/CCombatVehicle.h"
#include "vehicles/CVehicleDamage.h"
#include "weapons/CWeaponSystem.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{

// An entity that takes hits as a structure, or answers as a vehicle.
class Victim : public CEntity
{
  public:
    explicit Victim(uint32_t kindTag, int32_t points = 10)
        : CEntity("victim.stf", nullptr, 0), tag(kindTag)
    {
        hitPoints = points;
    }
    // The tag given at construction picks the path a hit takes: a structure loses hitPoints, a
    // vehicle can burn, and 0 stands for a kind that takes no damage.
    bool isKindOf(uint32_t t) const override { return t == tag || CEntity::isKindOf(t); }
    uint32_t tag;
};

struct World
{
    // The small pools are deliberate limits: the burning test relies on the damage manager having
    // room for exactly four records.
    World() : effects(16), damage(4)
    {
        gMissionObjects = &objects;
        gEffectManager = &effects;
        gDamageManager = &damage;
    }
    ~World()
    {
        // The list is emptied while the managers are still reachable through their globals.
        objects.removeAll();
        gMissionObjects = nullptr;
        gEffectManager = nullptr;
        gDamageManager = nullptr;
    }
    CPtrList<CObjectHeader> objects;
    CEffectManager effects;
    CDamageManager damage;
};

} // namespace

TEST(CDamageManager, ArmourTakesAHitBeforeTheInternalPoints)
{
    const struct
    {
        float hit;
        float armor;
        float internal;
        // A hit of 150 uses up the 100 points of armour and leaves 50 for the internal pool, 5
        // percent of its 1000. A hit of exactly 100 never gets through. The internal points are
        // not held at zero: 1200 leaves 1000 - 1100 = -100.
        bool rolled;
    } cases[] = {{150.0f, 0.0f, 950.0f, true},
                 {100.0f, 0.0f, 1000.0f, false},
                 {40.0f, 60.0f, 1000.0f, false},
                 {1200.0f, 0.0f, -100.0f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hit);
        CVehicleDamage model;
        model.setArmor(100.0f);
        model.setInternal(1000.0f);
        // A mark that is not zero, so that clearing it can be told from leaving it alone.
        model.internalTaken = 7.0f;
        EXPECT_EQ(CDamageManager::damageVehicle(model, c.hit), c.internal <= 0.0f);
        EXPECT_FLOAT_EQ(model.armor, c.armor);
        EXPECT_FLOAT_EQ(model.internal, c.internal);
        // A loss of 2.5 percent or more clears the accumulated internal damage.
        EXPECT_EQ(model.internalTaken == 0.0f, c.rolled);
    }
}

TEST(CDamageManager, ComponentsLoseLevelsCyclicallyAndNeverBelowZero)
{
    CVehicleDamage model;
    model.addComponent("ENGINE__", 5);
    model.addComponent("BRAKES__", 1);
    ASSERT_EQ(model.componentCount(), 2);
    // A component added with 5 starts at level 4 and one added with 1 at level 0, so levels count
    // down from one less than the number given.
    EXPECT_EQ(model.componentLevel("ENGINE__"), 4);
    // The first argument is the component to start from, the second the number of levels to take.
    // A component at 0 is passed over and the search wraps round to the front.
    model.damageComponentFrom(1, 1); // brakes already at 0: the engine loses the level
    EXPECT_EQ(model.componentLevel("ENGINE__"), 3);
    EXPECT_EQ(model.componentLevel("BRAKES__"), 0);
    // Only three levels are left for the seven asked for, so the surplus is dropped and the call
    // still has to end.
    model.damageComponentFrom(0, 7);
    EXPECT_EQ(model.componentLevel("ENGINE__"), 0);
    model.damageComponentFrom(0, 1); // nothing left anywhere
    EXPECT_EQ(model.componentLevel("ENGINE__"), 0);
    EXPECT_EQ(model.componentLevel("BRAKES__"), 0);
}

TEST(CDamageManager, AVehicleLosesArmourThenInternalPointsAndDiesAtZero)
{
    World world;
    auto* car = new CCombatVehicle("car.vdf", nullptr, 0);
    car->damage.setArmor(100.0f);
    car->damage.setInternal(1000.0f);
    const CVector3 at{};
    world.damage.applyDamage(car, nullptr, 150.0f, true, &at, false);
    EXPECT_FLOAT_EQ(car->damage.armor, 0.0f);
    EXPECT_FLOAT_EQ(car->damage.internal, 950.0f);
    EXPECT_TRUE(car->isAlive());
    // The armour is gone, so this takes exactly the remaining 950. Reaching zero is enough to die.
    world.damage.applyDamage(car, nullptr, 950.0f, true, &at, false);
    EXPECT_FALSE(car->isAlive());
    car->release();
}

TEST(CDamageManager, StructuresLoseRoundedPointsAndDieAndKilledOnesAreLeftAlone)
{
    World world;
    auto* structure = new Victim(CStructure::TAG, 10);
    auto* attacker = new Victim(0);
    const CVector3 at{1, 2, 3};
    world.damage.applyDamage(structure, attacker, 9.4f, false, &at, false);
    // 9.4 is rounded to 9 and leaves 1 point. The 0.6 that follows is rounded up to 1 and kills.
    EXPECT_EQ(structure->hitPoints, 1);
    EXPECT_TRUE(structure->isAlive());
    world.damage.applyDamage(structure, attacker, 0.6f, false, &at, false);
    EXPECT_FALSE(structure->isAlive());
    EXPECT_EQ(structure->getKillCredit(), attacker);
    structure->stateFlags |= CEntity::KILLED;
    // Points are put back so that a hit wrongly applied to a killed object would show.
    structure->hitPoints = 5;
    world.damage.applyDamage(structure, attacker, 3.0f, false, &at, false);
    EXPECT_EQ(structure->hitPoints, 5);
    // Damage to an object driven from another machine is applied there.
    structure->stateFlags &= ~CEntity::KILLED;
    // With the killed flag off again, the remote word alone has to keep the damage away.
    structure->remoteWord = 1;
    world.damage.applyDamage(structure, attacker, 3.0f, false, &at, false);
    EXPECT_EQ(structure->hitPoints, 5);
    // Kinds that take no damage.
    auto* other = new Victim(0, 10);
    world.damage.applyDamage(other, nullptr, 50.0f, false, &at, false);
    EXPECT_EQ(other->hitPoints, 10);
    other->release();
    attacker->release();
    structure->release();
}

TEST(CDamageManager, BlastsFallOffWithDistance)
{
    const struct
    {
        float distance;
        bool shaped;
        // A plain blast falls off as 1 - (distance / radius)^2: 4 of 8 units leaves 0.75. A shaped
        // one is full at 0.5, and 0.5125 at 1.5 is halfway between 1 and 0.025. From 2 outwards
        // the values fit 0.025 * (6 - distance) / 3, which turns negative past 6, so callers must
        // not apply the result as it stands.
        float falloff;
    } cases[] = {{4.0f, false, 0.75f},        {8.0f, false, 0.0f},          {0.5f, true, 1.0f},
                 {1.5f, true, 0.5125f},       {2.0f, true, 0.025f * 4 / 3}, {6.0f, true, 0.0f},
                 {7.0f, true, -0.025f / 3.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.distance);
        EXPECT_NEAR(blastFalloff(c.distance, 8.0f, c.shaped), c.falloff, 1e-6f);
    }
}

TEST(CDamageManager, AnExplosionHurtsWhatItReachesAndSparesTheExcluded)
{
    // Strength 5000 reaches 12.5: at 5 units the fall-off is (156.25 - 25) / 156.25 = 0.84.
    World world;
    const struct
    {
        float x;
        bool excluded;
        int32_t loss;
    } placed[] = {{5.0f, false, 4200}, {12.5f, false, 0}, {12.6f, false, 0}, {1.0f, true, 0}};
    std::vector<Victim*> victims;
    for (const auto& p : placed)
    {
        auto* v = new Victim(CStructure::TAG, 100000);
        v->transform.setRow(3, {p.x, 0.0f, 0.0f});
        world.objects.append(v);
        victims.push_back(v);
    }
    // The last argument is the entity to spare. The fourth victim stands nearest to the centre, so
    // it would lose the most if it were not left out.
    spawnExplosion(0, {0.0f, 0.0f, 0.0f}, 5000.0f, nullptr, victims[3]);
    for (size_t i = 0; i < victims.size(); ++i)
    {
        SCOPED_TRACE(i);
        // The first victim loses 5000 * 0.84 = 4200. At 12.5 the fall-off has just reached zero,
        // and 12.6 lies out of reach.
        EXPECT_EQ(victims[i]->hitPoints, 100000 - placed[i].loss);
    }
    // The list lets go of the victims before the test gives up its own references to them.
    world.objects.removeAll();
    for (Victim* v : victims)
    {
        v->release();
    }
}

TEST(CDamageManager, BurningIsStartedOnceRenewedAndCancelled)
{
    World world;
    auto* car = new Victim(VEHICLE_TAG);
    auto* tree = new Victim(CStructure::TAG);
    world.damage.addTimedEffect(tree, nullptr, CDamageManager::BURNING);
    // Something that is not a vehicle does not catch fire, and no record is made for it.
    EXPECT_EQ(world.damage.active, nullptr);
    world.damage.addTimedEffect(car, tree, CDamageManager::BURNING);
    ASSERT_NE(world.damage.active, nullptr);
    // The record holds a reference to both the victim and the attacker, so neither can vanish
    // while the fire burns. Cancelling must give both back, which the counts of 1 further down
    // check.
    EXPECT_EQ(car->refCount(), 2);
    EXPECT_EQ(tree->refCount(), 2);
    // The time is run down by hand so that the renewal shows: the same record goes back to 7 and
    // no second one is chained behind it.
    world.damage.active->time = 1.0f;
    world.damage.addTimedEffect(car, nullptr, CDamageManager::BURNING);
    EXPECT_EQ(world.damage.active->next, nullptr);
    EXPECT_FLOAT_EQ(world.damage.active->time, 7.0f);
    EXPECT_FLOAT_EQ(world.damage.active->value, 900.0f);
    world.damage.cancelTimedEffect(car);
    EXPECT_EQ(world.damage.active, nullptr);
    // A combat vehicle's body fire is switched on to restart from where the vehicle stands.
    auto* vehicle = new CCombatVehicle("car.vdf", nullptr, 0);
    EXPECT_FALSE(vehicle->bodyFireEmitter->enabled);
    // Cleared first, so that finding it set again proves that starting the fire did it.
    vehicle->bodyFireEmitter->firstUpdate = false;
    world.damage.addTimedEffect(vehicle, nullptr, CDamageManager::BURNING);
    EXPECT_TRUE(vehicle->bodyFireEmitter->enabled);
    EXPECT_TRUE(vehicle->bodyFireEmitter->firstUpdate);
    world.damage.cancelTimedEffect(vehicle);
    vehicle->release();
    EXPECT_EQ(car->refCount(), 1);
    EXPECT_EQ(tree->refCount(), 1);
    // The pool of four runs out: the fifth record is counted, not made.
    for (int i = 0; i < 5; ++i)
    {
        // Unlike addTimedEffect, addRecord makes a new record each time, even for the same victim,
        // and so uses up the pool.
        world.damage.addRecord(car, nullptr, 1.0f, 1.0f, 1);
    }
    EXPECT_EQ(world.damage.droppedRecords, 1);
    car->release();
    tree->release();
}

TEST(CFire, PuffsThinOutWithDepthAndTheFireEnds)
{
    // The three values lie on a straight line from six puffs at depth 0 to none at 300: at 100 two
    // thirds are left, which is 4.
    EXPECT_EQ(CFire::puffCount(100.0f, 1.0f), 4);
    EXPECT_EQ(CFire::puffCount(300.0f, 1.0f), 0);
    EXPECT_EQ(CFire::puffCount(0.0f, 1.0f), 6);

    auto* parent = new CHierarchyNode("car");
    auto* child = new CHierarchyNode(parent, "wheel");
    EXPECT_EQ(child->getRoot(), parent);
    EXPECT_EQ(parent->getRoot(), parent);
    auto* fire = new CFire(child, CFire::BIG);
    // A fire lit on a part takes the topmost node as its root, not the part itself.
    EXPECT_EQ(fire->root, parent);
    fire->lifeLeft = 0.1f;
    // The step is longer than the life left, so the fire must be out after this one update.
    fire->update(0.3f);
    EXPECT_FALSE(fire->isAlive());
    fire->release();
    parent->release();
}

TEST(CDamageManager, ABlastShieldSparesItsVehicleFromShapedBlastsOnly)
{
    const struct
    {
        bool shield;
        bool shaped;
        // Only shield and shaped blast together spare the car. The other two cases show that
        // neither one is enough alone.
        bool hurt;
    } cases[] = {{true, true, false}, {true, false, true}, {false, true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.shield << c.shaped);
        World world;
        auto* car = new CCombatVehicle("car.vdf", nullptr, 0);
        car->damage.setArmor(100000.0f);
        car->damage.setInternal(1000.0f);
        if (c.shield)
        {
            car->weaponSystem->addShield(0x40);
        }
        // Close to the centre a shaped blast has its full strength, so an unshielded car is sure
        // to lose armour.
        car->transform.setRow(3, {0.5f, 0.0f, 0.0f});
        world.objects.append(car);
        const CVector3 centre{};
        world.damage.applyAreaDamage(&centre, 8.0f, 1000.0f, nullptr, c.shaped, nullptr);
        EXPECT_EQ(car->damage.armor < 100000.0f, c.hurt);
        world.objects.removeAll();
        car->release();
    }
}

namespace
{

// An actor driven by the player of the id (0 for a computer driver).
class Driver : public CActor
{
  public:
    Driver(int32_t player, int32_t side) : CActor("driver.stf", nullptr, 0), playerId(player)
    {
        team = side;
    }
    int32_t getPlayerId() override { return playerId; }
    int32_t playerId;
};

// A vehicle of the team with plenty of armour and an AI controller; armour lost is the damage.
CRef<CCombatVehicle> armouredVehicle(int32_t side)
{
    // adopt takes over the reference that comes with new, so the tests using this vehicle need no
    // release() of their own.
    auto vehicle = CRef<CCombatVehicle>::adopt(new CCombatVehicle("car.vdf", nullptr, 0));
    vehicle->team = side;
    vehicle->damage.setArmor(100000.0f);
    vehicle->damage.setInternal(1000.0f);
    vehicle->aiController = new CVehicleAI();
    return vehicle;
}

struct Session
{
    Session()
    {
        // Distinct factors: easy user, easy AI, medium user, medium AI, hard user, hard AI.
        const float factors[6] = {2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
        // The array holds a pair for each level, so the index is level * 2, plus 1 when the victim
        // is on the user's team. No two factors are equal, so a wrong index shows in the result.
        std::copy(factors, factors + 6, config.damageFactors);
        gGameConfig = &config;
        gUserEntity = &user;
    }
    ~Session()
    {
        gGameConfig = nullptr;
        gUserEntity = nullptr;
    }
    World world;
    CGameConfig config;
    // Held by value, so it goes with the session and is never released by the tests. Its team is
    // what the victim's team is compared with.
    Victim user{0};
};

} // namespace

TEST(CDamageManager, DifficultyScalesHitsOnTeamActorsInSinglePlayerGames)
{
    const struct
    {
        const char* name;
        int32_t team;
        int32_t userTeam;
        int32_t level;
        bool network;
        bool scale;
        // On the user's own team at level 1 the index is 1 * 2 + 1 = 3, a factor of 5 and a loss
        // of 500. A level out of range gives a factor of 4 whatever it is, here even on the own
        // team. A victim of no team, a network game and a call that asks for no scaling leave the
        // 100 as it is.
        float lost; // of a hit of 100
    } cases[] = {
        {"opponent, easy", 2, 1, 0, false, true, 200.0f},
        {"own team, easy", 1, 1, 0, false, true, 300.0f},
        {"opponent, hard", 2, 1, 2, false, true, 600.0f},
        {"own team, medium", 1, 1, 1, false, true, 500.0f},
        {"level out of range", 1, 1, 5, false, true, 400.0f},
        {"no team", 0, 1, 0, false, true, 100.0f},
        {"network game", 2, 1, 0, true, true, 100.0f},
        {"not scaled", 2, 1, 0, false, false, 100.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Session session;
        session.config.difficultyLevel = c.level;
        session.config.networkGame = c.network;
        session.user.team = c.userTeam;
        CRef<CCombatVehicle> victim = armouredVehicle(c.team);
        const CVector3 at{};
        session.world.damage.applyDamage(victim.get(), nullptr, 100.0f, true, &at, c.scale);
        EXPECT_FLOAT_EQ(100000.0f - victim->damage.armor, c.lost);
    }
}

TEST(CDamageManager, ActorsRecordWhoHitThemAndPlayersDirectHitsOnEnemiesAreCounted)
{
    const struct
    {
        const char* name;
        int32_t player;
        int32_t attackerTeam;
        int32_t victimTeam;
        bool direct;
        bool remoteVictim;
        // A hit counts when a player makes it directly on a victim of another team that is not 0.
        // Missing one of these conditions is enough to leave the counter alone.
        int32_t counted;
    } cases[] = {
        {"player hits an enemy", 1, 1, 2, true, false, 1},
        {"player hits a team mate", 1, 2, 2, true, false, 0},
        {"player hits one of no team", 1, 1, 0, true, false, 0},
        {"player's blast", 1, 1, 2, false, false, 0},
        {"computer driver hits an enemy", 0, 1, 2, true, false, 0},
        {"player hits a remote enemy", 1, 1, 2, true, true, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        World world;
        auto attacker = CRef<Driver>::adopt(new Driver(c.player, c.attackerTeam));
        CRef<CCombatVehicle> victim = armouredVehicle(c.victimTeam);
        victim->remoteWord = c.remoteVictim ? 1 : 0;
        // An easily recognised frame number, which the AI's hit record must carry. The clock is
        // shared by all tests, so it goes back to 0 at the end.
        gGameClock.frameCount = 40;
        const CVector3 at{};
        world.damage.applyDamage(victim.get(), attacker.get(), 50.0f, c.direct, &at, false);
        EXPECT_EQ(world.damage.playerHitsOnEnemies, c.counted);
        const auto* ai = static_cast<CVehicleAI*>(victim->aiController);
        EXPECT_EQ(ai->lastAttacker, attacker.get());
        // Direct hits and blasts are remembered in separate fields, while lastAttacker takes both.
        // This is recorded for a remote victim too, although its armour is not touched here.
        EXPECT_EQ(c.direct ? ai->flaggedAttacker : ai->unflaggedAttacker, attacker.get());
        EXPECT_EQ(ai->hitRecord.values[2], 40);
        // A remote victim's damage is applied on its own machine.
        EXPECT_FLOAT_EQ(victim->damage.armor, c.remoteVictim ? 100000.0f : 99950.0f);
        gGameClock.frameCount = 0;
    }
}

TEST(CDamageManager, ADestroyedStructureKeepsTheHitPointAsItsDeathPoint)
{
    World world;
    auto structure = CRef<CStructure>::adopt(new CStructure("hut.stf", nullptr));
    structure->hitPoints = 10;
    const CVector3 glancing{1.0f, 2.0f, 3.0f};
    world.damage.applyDamage(structure.get(), nullptr, 4.0f, true, &glancing, false);
    // The first hit leaves 6 of 10 points, and a hit that is survived must not set the death
    // point.
    EXPECT_FLOAT_EQ(structure->killingHitVector.x, 0.0f);
    const CVector3 fatal{4.0f, 5.0f, 6.0f};
    // 9.6 is rounded to 10, more than the 6 points left.
    world.damage.applyDamage(structure.get(), nullptr, 9.6f, true, &fatal, false);
    EXPECT_FALSE(structure->isAlive());
    EXPECT_FLOAT_EQ(structure->killingHitVector.x, 4.0f);
    EXPECT_FLOAT_EQ(structure->killingHitVector.y, 5.0f);
    EXPECT_FLOAT_EQ(structure->killingHitVector.z, 6.0f);
}

TEST(CDamageManager, BlastsPushAwayFromTheCentreWithALift)
{
    const struct
    {
        CVector3 offset;
        // The expected directions come from raising the offset by 1.3 and normalising it: (3, 2.7,
        // 0) becomes (3, 4, 0), of length 5, and so (0.6, 0.8, 0). At -1 the lift turns the push
        // upwards, at -5 it does not. An offset of exactly -1.3 leaves no length to divide by, and
        // the push goes straight up.
        CVector3 push;
    } cases[] = {{{0.0f, -5.0f, 0.0f}, {0.0f, -0.9999999f, 0.0f}},
                 {{0.0f, -1.0f, 0.0f}, {0.0f, 0.9999999f, 0.0f}},
                 {{3.0f, 2.7f, 0.0f}, {0.6f, 0.8f, 0.0f}},
                 {{0.0f, -1.3f, 0.0f}, {0.0f, 1.0f, 0.0f}}};
    for (const auto& c : cases)
    {
        const CVector3 u = blastDirection(c.offset);
        EXPECT_NEAR(u.x, c.push.x, 1e-6f);
        EXPECT_NEAR(u.y, c.push.y, 1e-6f);
        EXPECT_NEAR(u.z, c.push.z, 1e-6f);
    }
}

TEST(CDamageManager, AnAiDriversBlastHurtsOtherAiDriversLessAndNeverHeals)
{
    const struct
    {
        const char* name;
        bool aiAttacker;
        bool aiVictimActive;
        float distance;
        bool shaped;
        // Half the radius leaves 1000 * 0.75 = 750. Between two active AI drivers only 0.4 of that
        // counts, 300. At 7 units the shaped fall-off is negative, and the loss must be 0 rather
        // than a gain in armour.
        float lost;
    } cases[] = {
        {"AI on AI", true, true, 4.0f, false, 300.0f},
        {"AI on a parked AI", true, false, 4.0f, false, 750.0f},
        {"player on AI", false, true, 4.0f, false, 750.0f},
        {"beyond a shaped blast's reach", false, true, 7.0f, true, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        World world;
        CRef<CCombatVehicle> attacker = armouredVehicle(1);
        static_cast<CVehicleAI*>(attacker->aiController)->aiActive = c.aiAttacker ? 1 : 0;
        CRef<CCombatVehicle> victim = armouredVehicle(2);
        static_cast<CVehicleAI*>(victim->aiController)->aiActive = c.aiVictimActive ? 1 : 0;
        victim->transform.setRow(3, {c.distance, 0.0f, 0.0f});
        // Only the victim is put on the object list, so the attacker cannot be hit by its own
        // blast.
        world.objects.append(victim.get());
        const CVector3 centre{};
        world.damage.applyAreaDamage(&centre, 8.0f, 1000.0f, attacker.get(), c.shaped, nullptr);
        EXPECT_NEAR(100000.0f - victim->damage.armor, c.lost, 0.01f);
        world.objects.removeAll();
    }
}

TEST(CFire, ABigFireThrowsSmokeEveryThreeTenthsOfItsCappedStep)
{
    // Without a camera the fire lies at depth 0: six puffs a round at the full effects level.
    const struct
    {
        const char* name;
        float lifeLeft;
        float dt;
        // One round is thrown at the start of the step and another after every 0.3 of it. A frame
        // of 2.5 counts as 1.0, with rounds at 0, 0.3, 0.6 and 0.9, which makes 4 * 6 = 24 puffs
        // and takes 1 off the life. A fire that goes out during the step still throws its round.
        int32_t puffs;
        float lifeAfter;
        bool alive;
    } cases[] = {{"one round", 20.0f, 0.3f, 6, 19.7f, true},
                 {"a long frame counts as one second", 20.0f, 2.5f, 24, 19.0f, true},
                 {"going out mid-step", 0.1f, 0.3f, 6, -0.2f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Room for 64, so the 24 puffs of the longest case are not cut short by the pool.
        CEffectManager effects(64);
        gEffectManager = &effects;
        auto* burning = new CHierarchyNode("wreck");
        auto* fire = new CFire(burning, CFire::BIG);
        fire->lifeLeft = c.lifeLeft;
        fire->update(c.dt);
        EXPECT_EQ(effects.activeList.count, c.puffs);
        EXPECT_NEAR(fire->lifeLeft, c.lifeAfter, 1e-5f);
        EXPECT_EQ(fire->isAlive(), c.alive);
        fire->release();
        burning->release();
        // The manager ends with this round of the loop, so the global is cleared before it goes.
        gEffectManager = nullptr;
    }
}
