// The push an area blast gives the vehicles and pedestrians it reaches.
#include "../vehicles/DrivenCarFiles.h"
#include "PedestrianTestSupport.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "physics/CDamageManager.h"

#include <gtest/gtest.h>

namespace
{

// A damage manager over a world whose object list holds the one victim.
struct Blasted
{
    explicit Blasted(CObjectHeader* victim) : damage(4)
    {
        objects.append(victim);
        gMissionObjects = &objects;
        gDamageManager = &damage;
    }
    ~Blasted()
    {
        objects.removeAll();
        gMissionObjects = nullptr;
        gDamageManager = nullptr;
    }
    CPtrList<CObjectHeader> objects;
    CDamageManager damage;
};

class BlastedPedestrian : public PedestrianFiles
{
};

} // namespace

TEST_F(DrivenCar, ABlastThrowsACarAwayFromTheCentreAndUp)
{
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    car->damage.setArmor(1.0e6f);
    car->damage.setInternal(1000.0f);
    CVector3 before;
    car->rigidBody->getVelocity(before);
    // Four units to the side of an 8-unit blast of 1000: 750 points, pushed along (4, 1.3, 0).
    const CVector3 centre = vectorSubtract(car->transform.row(3), CVector3(4.0f, 0.0f, 0.0f));
    Blasted world(car.get());
    world.damage.applyAreaDamage(&centre, 8.0f, 1000.0f, nullptr, false, nullptr);
    CVector3 after;
    car->rigidBody->getVelocity(after);
    const CVector3 gained = vectorSubtract(after, before);
    const float scale = 2.0f * 750.0f / car->getMass() * 0.9999999f / std::hypot(4.0f, 1.3f);
    EXPECT_NEAR(gained.x, 4.0f * scale, 1e-3f);
    EXPECT_NEAR(gained.y, 1.3f * scale, 1e-3f);
    EXPECT_NEAR(gained.z, 0.0f, 1e-4f);
    EXPECT_NEAR(car->damage.armor, 1.0e6f - 750.0f, 0.1f);
}

TEST_F(BlastedPedestrian, ABlastKnocksAPedestrianBackHarderTheCloserItStands)
{
    const struct
    {
        float radius;
        float damage;
        CVector3 knock; // the velocity gained
    } cases[] = {
        // Hurt 19967: capped, k = 15000 / 600 = 25 along (0.6, 0.8, 0), and 2 more upwards.
        {100.0f, 20000.0f, {15.0f, 22.0f, 0.0f}},
        // Hurt 0 at the rim still throws (5000 / 600) x u.
        {std::sqrt(16.29f), 1000.0f, {5.0f, 5000.0f / 600.0f * 0.8f + 2.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.radius);
        CRef<CPedestrian> walker = standing({0.0f, 0.0f, 0.0f});
        ASSERT_TRUE(walker);
        walker->hitPoints = 1000000;
        const CVector3 centre{-3.0f, -2.7f, 0.0f}; // lifted offset (3, 4, 0)
        Blasted world(walker.get());
        world.damage.applyAreaDamage(&centre, c.radius, c.damage, nullptr, false, nullptr);
        EXPECT_NEAR(walker->velocity.x, c.knock.x, 1e-3f);
        EXPECT_NEAR(walker->velocity.y, c.knock.y, 1e-3f);
        EXPECT_NEAR(walker->velocity.z, c.knock.z, 1e-3f);
    }
}
