/*
 * Checks the flames of a burning vehicle, from the choice of a point on its body to the emitter
 * that throws them. emitBodyFlame adds a record of kind 26 whose controller keeps a point in the
 * vehicle's coordinates, and each step places and grows the flame from there. Most tests make one
 * flame and step it by hand, while the last lets the damage manager set up the emitter and counts
 * what it throws. The fixture's manager has to be the global one while flames are made.
 */
#include "effects/CBodyFireController.h"

#include "core/CEntity.h"
#include "effects/CEffectManager.h"
#include "effects/CEmitter.h"
#include "effects/EffectGlobals.h"
#include "meshes/CMesh.h"
#include "meshes/CQuickMesh.h"
#include "physics/CDamageManager.h"
#include "vehicles/CCombatVehicle.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{

// A vehicle whose body frame "CARBDY" carries one quick mesh of triangles with the given
// normals; each triangle lies on the plane y = 1 over x, z in 0 .. 1.
struct BurningVehicle
{
    explicit BurningVehicle(std::vector<CVector3> normals)
    {
        manager = std::make_unique<CEffectManager>(16);
        gEffectManager = manager.get();
        manager->setSpriteSequence(1, {7, 8}, 0.1f);
        vehicle = new CCombatVehicle("car.vdf", nullptr, 0);
        body = new CHierarchyNode(nullptr, "CARBDY");
        vehicle->addChild(body);
        mesh = CRef<CMesh>::adopt(new CMesh());
        auto quick = std::make_unique<CQuickMesh>();
        quick->positions = {{0, 1, 0}, {1, 1, 0}, {0, 1, 1}};
        for (uint32_t i = 0; i < 3; ++i)
        {
            quick->vertices.push_back({i, 0, 0, 0});
        }
        for (const CVector3& n : normals)
        {
            // The normal is stored as given and not worked out from the corners, so a test can
            // make this level triangle count as steep or facing down.
            quick->triangles.push_back({{0, 1, 2}, {n.x, n.y, n.z, 0.0f}});
        }
        mesh->quickMeshes.push_back(std::move(quick));
        body->setLodMesh(mesh.get(), 0);
    }
    ~BurningVehicle()
    {
        // The body is reached through the vehicle's tree, so its mesh comes off before the vehicle
        // is released. That release drops only the fixture's reference: a live flame holds
        // another, so the vehicle may last until the manager goes.
        body->setLodMesh(nullptr, 0);
        vehicle->release();
        manager.reset();
        gEffectManager = nullptr;
    }
    CEffectRecord& flame()
    {
        // The newest record is the new flame only if one was made; a killed vehicle gets none.
        emitBodyFlame({}, {}, vehicle);
        return *manager->activeList.newest;
    }

    std::unique_ptr<CEffectManager> manager;
    CCombatVehicle* vehicle;
    CHierarchyNode* body;
    CRef<CMesh> mesh;
};

} // namespace

TEST(CBodyFireController, FlamesSitOnAnUpwardFaceInTheVehiclesFrame)
{
    BurningVehicle burning({{0.0f, 1.0f, 0.0f}});
    burning.vehicle->transform.setRow(3, {100.0f, 0.0f, 50.0f});
    CEffectRecord& record = burning.flame();
    ASSERT_EQ(record.kind, 26);
    auto* fire = dynamic_cast<CBodyFireController*>(record.controller);
    ASSERT_NE(fire, nullptr);
    // A corner of the triangle lowered by 0.25, in the vehicle's coordinates.
    EXPECT_FLOAT_EQ(fire->localPoint.y, 0.75f);
    EXPECT_GE(fire->localPoint.x, 0.0f);
    EXPECT_LE(fire->localPoint.x + fire->localPoint.z, 1.0f);
    EXPECT_GE(fire->riseRate, 0.375f);
    EXPECT_LE(fire->riseRate, 0.74625f);
    EXPECT_EQ(burning.vehicle->refCount(), 2);
    // The flame follows the vehicle.
    const CVector3 local = fire->localPoint;
    // The vehicle is moved but not turned, so the local point is simply added: a local x of 0.5
    // puts the flame at 100.5.
    record.step(0.01f, nullptr);
    EXPECT_NEAR(record.position.x, 100.0f + local.x, 1e-4f);
    EXPECT_NEAR(record.position.z, 50.0f + local.z, 1e-4f);
}

TEST(CBodyFireController, StepsGrowTheFlameAndLeaveOnePuffPastHalfLife)
{
    BurningVehicle burning({{0.0f, 1.0f, 0.0f}});
    CEffectRecord& record = burning.flame();
    auto* fire = static_cast<CBodyFireController*>(record.controller);
    const int32_t before = burning.manager->activeList.count;
    // The time left is set by hand and the step takes 0 seconds, so the age is exact: with 0.6 of
    // the life left, 0.4 has passed, and a rise rate of 0.5 would give a height of 0.2.
    record.timeLeft = record.lifeTime * 0.6f;
    EXPECT_FALSE(fire->step(record, 0.0f, nullptr));
    EXPECT_FLOAT_EQ(record.height, 0.4f * fire->riseRate);
    EXPECT_EQ(burning.manager->activeList.count, before);
    record.timeLeft = record.lifeTime * 0.4f;
    // Three steps past half life may add only one record, so the controller has to remember that
    // its puff is out.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(fire->step(record, 0.0f, nullptr));
    }
    EXPECT_EQ(burning.manager->activeList.count, before + 1);
    EXPECT_EQ(burning.manager->activeList.newest->kind, 5);
    // A killed vehicle ends every flame at its next step.
    burning.vehicle->stateFlags |= CEntity::KILLED;
    // Called directly, the controller only reports that the flame is over. The record stays
    // listed, so an unchanged count below means that no flame was added.
    EXPECT_TRUE(fire->step(record, 0.01f, nullptr));
    // And gets no new flames.
    emitBodyFlame({}, {}, burning.vehicle);
    EXPECT_EQ(burning.manager->activeList.count, before + 1);
}

TEST(CBodyFireController, SteepBodiesGetAPointOnceTheThresholdHasFallen)
{
    // y = 0.2 is accepted only from try 101 on (0.7 - 0.005 k < 0.2); y = -0.5 never is.
    const struct
    {
        float normalY;
        bool placed;
    } cases[] = {{0.2f, true}, {-0.5f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.normalY);
        // The z part keeps the normal at unit length: for y = 0.2 it is the root of 0.96, about
        // 0.98.
        BurningVehicle burning({{0.0f, c.normalY, std::sqrt(1.0f - c.normalY * c.normalY)}});
        auto* fire = static_cast<CBodyFireController*>(burning.flame().controller);
        EXPECT_EQ(fire->localPoint.y == 0.75f, c.placed);
    }
}

TEST(CBodyFireController, ABurningVehiclesEmitterThrowsFortyFlamesASecond)
{
    BurningVehicle burning({{0.0f, 1.0f, 0.0f}});
    CDamageManager damage(2);
    gDamageManager = &damage;
    damage.addTimedEffect(burning.vehicle, nullptr, CDamageManager::BURNING);
    CEmitter& emitter = *burning.vehicle->bodyFireEmitter;
    // Nothing updates the vehicle here, so the emitter is given its place by hand.
    emitter.transform = burning.vehicle->transform;
    emitter.update(0.1f); // takes its start point only
    EXPECT_EQ(burning.manager->activeList.count, 0);
    emitter.update(0.1f); // one spacing to start with, then one flame per 0.025 s
    // 0.1 s at 0.025 s a flame gives 4, and the spacing held at the start makes it 5.
    ASSERT_EQ(burning.manager->activeList.count, 5);
    for (CEffectRecord* r = burning.manager->activeList.oldest; r != nullptr; r = r->newer)
    {
        EXPECT_EQ(r->kind, 26);
        EXPECT_NE(dynamic_cast<CBodyFireController*>(r->controller), nullptr);
    }
    // Cancelled while the vehicle and the global are still there; damage is declared after burning
    // and so is destroyed before it.
    damage.cancelTimedEffect(burning.vehicle);
    gDamageManager = nullptr;
}
