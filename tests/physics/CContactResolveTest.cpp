/*
 * Checks what resolving a contact does to two bodies: the impulse that parts them, the damage each
 * one takes and the sparks thrown. The tests build the entities by hand, put a contact point at
 * the origin between them and call resolve() directly, without a collision world or a pass. The
 * three resolve tests share one impact of speed 30 and damage 1500, so that their cases differ in
 * who takes the blow and not in its strength. Losses are read from the hit points, or from the
 * internal points where the entity is a car.
 */
#include "core/CEntity.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "objects/CCtfFlag.h"
#include "objects/CStructure.h"
#include "physics/CBoxVolumes.h"
#include "physics/CContact.h"
#include "physics/CDamageManager.h"
#include "physics/CRigidBody.h"
#include "physics/CollisionDamage.h"
#include "vehicles/CCar.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{

// An entity that takes damage as a structure does, with a body and a moving box.
class Target : public CEntity
{
  public:
    // Entity and body get the same placement, and the state is saved only after the velocity is
    // set. The box is updated last, when the transform it depends on is in place.
    Target(float mass, const CVector3& position, const CVector3& velocity)
        : CEntity("target.stf", nullptr, 0)
    {
        CMatrix43 placed;
        placed.setRow(3, position);
        transform = placed;
        setRigidBody(new CRigidBody(mass, placed));
        rigidBody->setVelocity(velocity);
        rigidBody->savePreviousState();
        // Far more than any impact here takes away, so a target survives and its loss can be read
        // off as a plain difference.
        hitPoints = 100000;
        box = std::make_unique<CMovingBoxVolume>(this, CVector3{1, 1, 1}, CVector3{-1, -1, -1});
        box->update(0);
    }
    // Answering to the structure tag is what makes hits count against hitPoints. The pedestrian
    // flag is read on each call, so a test can set it after construction.
    bool isKindOf(uint32_t tag) const override
    {
        return tag == CStructure::TAG || (pedestrian && tag == PEDESTRIAN_TAG) ||
               CEntity::isKindOf(tag);
    }
    bool hasStrChassis() override { return rams; }
    std::unique_ptr<CMovingBoxVolume> box;
    bool pedestrian = false; // answers as a pedestrian and its box is flagged as one
    bool rams = false;       // carries a ramming bumper
};

struct Session
{
    Session() : effects(64), damage(8)
    {
        gEffectManager = &effects;
        gDamageManager = &damage;
    }
    // The body of the destructor runs before the members are destroyed, so the globals never point
    // at a dead manager.
    ~Session()
    {
        gEffectManager = nullptr;
        gDamageManager = nullptr;
    }
    CEffectManager effects;
    CDamageManager damage;
};

} // namespace

TEST(CollisionDamage, FollowsTheImpactSpeed)
{
    // Damage and sparks have different thresholds: at 20 there is no damage yet but already one
    // spark, at 4.9 neither. Damage no longer rises between 60 and 90, and loudness and sparks
    // stay level with it.
    const struct
    {
        float speed;
        float damage;
        uint32_t loudness;
        int32_t sparks;
    } cases[] = {{4.9f, 0.0f, 50, 0},
                 {20.0f, 0.0f, 50, 1},
                 {30.0f, 1500.0f, 75, 8},
                 {60.0f, 12000.0f, 100, 41},
                 {90.0f, 12000.0f, 100, 41}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.speed);
        const float damage = impactDamage(c.speed);
        EXPECT_FLOAT_EQ(damage, c.damage);
        EXPECT_EQ(impactLoudness(damage), c.loudness);
        EXPECT_EQ(impactSparkCount(damage, c.speed, false), c.sparks);
        // With the last argument true there are no sparks at any speed, however great the damage.
        EXPECT_EQ(impactSparkCount(damage, c.speed, true), 0);
    }
}

TEST(CContactResolve, SplitsTheDamageByMassAndPushesTheBodiesApart)
{
    // A (mass 1000) runs at 18.75 into B (mass 3000) at rest along the normal: the impulse is
    // 1.6 x 18.75 x 750 = 22500, the impact speed 30, the damage 1500.
    const struct
    {
        const char* name;
        bool bStatic;
        bool bAbsent;
        // Two moving bodies share the damage crosswise by mass, so the lighter one suffers more: A
        // loses 1500 * 3000 / 4000 = 1125 and B 1500 * 1000 / 4000 = 375. Against a static volume
        // nothing is shared and each side takes the full 1500. With B absent A is struck alone,
        // and the bystander B must keep all its points.
        int32_t lossA;
        int32_t lossB;
    } cases[] = {{"moving", false, false, 1125, 375},
                 {"static", true, false, 1500, 1500},
                 {"absent", false, true, 310, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Session session;
        auto* a = new Target(1000.0f, {-1.0f, 0.0f, 0.0f}, {18.75f, 0.0f, 0.0f});
        auto* b = new Target(3000.0f, {1.0f, 0.0f, 0.0f}, {});
        // The flag changes only how the damage is shared. The velocities expected below are the
        // same for a static and a moving B.
        b->box->staticFlag = c.bStatic;
        const CVector3 normal{-1.0f, 0.0f, 0.0f};
        CContact contact(
            a->box.get(), c.bAbsent ? nullptr : b->box.get(), 0.0f,
            std::make_unique<CContactPoint>(a, c.bAbsent ? nullptr : b, CVector3{}, normal));
        contact.resolve();
        // The figures below hold for a pair of bodies, so they are not checked when B is absent.
        if (!c.bAbsent)
        {
            EXPECT_NEAR(contact.contactPoint->impulse, 22500.0f, 0.5f);
            CVector3 v;
            a->rigidBody->getVelocity(v);
            // The impulse changes A's velocity by 22500 / 1000 = 22.5, from 18.75 to -3.75, and
            // B's by 22500 / 3000 = 7.5.
            EXPECT_NEAR(v.x, -3.75f, 1e-3f);
            b->rigidBody->getVelocity(v);
            EXPECT_NEAR(v.x, 7.5f, 1e-3f);
            EXPECT_EQ(a->collidedWith, b);
            EXPECT_EQ(b->collidedWith, a);
            // Eight sparks, as in the table of impactSparkCount for a speed of 30 and a damage of
            // 1500.
            EXPECT_EQ(session.effects.activeList.count, 8);
        }
        EXPECT_EQ(a->hitPoints, 100000 - c.lossA);
        EXPECT_EQ(b->hitPoints, 100000 - c.lossB);
        a->release();
        b->release();
    }
}

TEST(CContactResolve, ACarWeighsItsArmourAgainstOthersAndItsMassAgainstCars)
{
    // The same impact of damage 1500 as above, with A a car of armour 500.
    const struct
    {
        const char* name;
        bool bIsCar;
        // Against something that is not a car, A's armour decides and the other side takes the
        // whole 1500. Between two cars the split goes by mass again, 1125 to 375.
        float lossA;
        float lossB;
    } cases[] = {{"car against a moving object", false, 0.0f, 1500.0f},
                 {"car against car", true, 1125.0f, 375.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Session session;
        const auto makeCar = [](float mass, const CVector3& at, const CVector3& velocity)
        {
            auto* car = new CCar("car.vdf", nullptr);
            CMatrix43 placed;
            placed.setRow(3, at);
            car->transform = placed;
            car->setRigidBody(new CRigidBody(mass, placed));
            car->rigidBody->setVelocity(velocity);
            car->rigidBody->savePreviousState();
            // setArmor must come before the line that empties the armour: the other way round, 500
            // points would stand in front of the internal pool and hide the loss.
            car->damage.setArmor(500.0f);
            car->damage.armor = 0.0f; // every point goes to the internal pool
            car->damage.setInternal(100000.0f);
            return car;
        };
        CCar* a = makeCar(1000.0f, {-1.0f, 0.0f, 0.0f}, {18.75f, 0.0f, 0.0f});
        auto boxA = std::make_unique<CMovingBoxVolume>(a, CVector3{1, 1, 1}, CVector3{-1, -1, -1});
        boxA->update(0);
        CEntity* b = nullptr;
        std::unique_ptr<CMovingBoxVolume> boxB;
        if (c.bIsCar)
        {
            b = makeCar(3000.0f, {1.0f, 0.0f, 0.0f}, {});
            boxB = std::make_unique<CMovingBoxVolume>(b, CVector3{1, 1, 1}, CVector3{-1, -1, -1});
            boxB->update(0);
        }
        else
        {
            auto* target = new Target(3000.0f, {1.0f, 0.0f, 0.0f}, {});
            b = target;
        }
        // A target brings its own box, while a car gets one from the test. The cast holds because
        // b is a Target whenever it is not a car.
        CCollisionVolume* volumeB = c.bIsCar ? boxB.get() : static_cast<Target*>(b)->box.get();
        CContact contact(
            boxA.get(), volumeB, 0.0f,
            std::make_unique<CContactPoint>(a, b, CVector3{}, CVector3{-1.0f, 0.0f, 0.0f}));
        contact.resolve();
        EXPECT_NEAR(a->damage.internal, 100000.0f - c.lossA, 0.5f);
        if (c.bIsCar)
        {
            EXPECT_NEAR(static_cast<CCar*>(b)->damage.internal, 100000.0f - c.lossB, 0.5f);
        }
        else
        {
            EXPECT_EQ(b->hitPoints, 100000 - static_cast<int32_t>(c.lossB));
        }
        // These boxes belong to the test and not to the cars, so they go while the cars they refer
        // to still exist.
        boxA.reset();
        boxB.reset();
        b->release();
        a->release();
    }
}

TEST(CContactResolve, PedestriansAndRammersChangeWhoTakesTheBlow)
{
    // The impact of damage 1500 from above: A (mass 1000) runs into B (mass 3000).
    const struct
    {
        const char* name;
        bool pedestrian; // A
        bool rams;       // A, its nose turned towards the contact point
        bool bStatic;
        bool bStandingCar;
        // In the ramming case the shares change sides: B takes the 1125 that A would have lost,
        // and A takes 225, which is 0.6 of B's usual 375. A pedestrian loses nothing against a
        // static volume or a standing car, but shares the damage by mass with any other moving
        // object.
        int32_t lossA;
        int32_t lossB;
        int32_t sparks;
    } cases[] = {
        {"a rammer's nose on the other", false, true, false, false, 225, 1125, 8},
        {"a pedestrian against a static volume", true, false, true, false, 0, 1500, 0},
        {"a pedestrian against a moving object", true, false, false, false, 1125, 375, 0},
        {"a pedestrian against a standing car", true, false, false, true, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Session session;
        auto* a = new Target(1000.0f, {-1.0f, 0.0f, 0.0f}, {18.75f, 0.0f, 0.0f});
        a->pedestrian = c.pedestrian;
        // Being a pedestrian is marked twice, on the entity through isKindOf and on its volume,
        // and the test keeps the two in step.
        a->box->pedestrianFlag = c.pedestrian;
        a->rams = c.rams;
        if (c.rams)
        {
            // Forward along +x, towards the contact point at the origin.
            a->transform.setRow(0, {0.0f, 0.0f, -1.0f});
            // Rows 0 and 2 are turned together so that the axes stay at right angles. Only the
            // entity's transform turns; the body keeps the orientation it was built with.
            a->transform.setRow(2, {1.0f, 0.0f, 0.0f});
        }
        CEntity* b = nullptr;
        CCollisionVolume* volumeB = nullptr;
        std::unique_ptr<CMovingBoxVolume> carBox;
        if (c.bStandingCar)
        {
            auto* car = new CCar("car.vdf", nullptr);
            CMatrix43 placed;
            placed.setRow(3, {1.0f, 0.0f, 0.0f});
            car->transform = placed;
            car->setRigidBody(new CRigidBody(3000.0f, placed));
            // No velocity is given to the body, which is what makes this car a standing one.
            car->rigidBody->savePreviousState();
            car->damage.setInternal(100000.0f);
            carBox =
                std::make_unique<CMovingBoxVolume>(car, CVector3{1, 1, 1}, CVector3{-1, -1, -1});
            carBox->update(0);
            b = car;
            volumeB = carBox.get();
        }
        else
        {
            auto* target = new Target(3000.0f, {1.0f, 0.0f, 0.0f}, {});
            target->box->staticFlag = c.bStatic;
            b = target;
            volumeB = target->box.get();
        }
        CContact contact(
            a->box.get(), volumeB, 0.0f,
            std::make_unique<CContactPoint>(a, b, CVector3{}, CVector3{-1.0f, 0.0f, 0.0f}));
        contact.resolve();
        EXPECT_EQ(a->hitPoints, 100000 - c.lossA);
        if (c.bStandingCar)
        {
            EXPECT_NEAR(static_cast<CCar*>(b)->damage.internal, 100000.0f - c.lossB, 0.5f);
        }
        else
        {
            EXPECT_EQ(b->hitPoints, 100000 - c.lossB);
        }
        // The first case throws the usual eight sparks, while every pedestrian case must throw
        // none, even where damage is done.
        EXPECT_EQ(session.effects.activeList.count, c.sparks);
        carBox.reset();
        b->release();
        a->release();
    }
}
