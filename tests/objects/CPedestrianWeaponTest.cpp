#include "PedestrianTestSupport.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "display/CCameraManager.h"
#include "weapons/CBullet.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
// Steps the upper body with the look input held, frame by frame.
void hold(CPedestrian& p, float look, float seconds, float dt = 0.0625f)
{
    p.lookInput = look;
    for (float t = 0.0f; t < seconds - 1e-4f; t += dt)
    {
        p.updateUpperBody(dt);
    }
}
} // namespace

TEST_F(PedestrianFiles, LeansFullyInHalfASecondAndBackInHalfASecond)
{
    CRef<CPedestrian> p = pedestrian();
    hold(*p, 0.3f, 0.0625f); // upright: the first frame only starts the lean
    EXPECT_EQ(p->leanState, 1);
    hold(*p, 0.3f, 0.4375f);
    EXPECT_EQ(p->leanState, 1);
    hold(*p, 0.3f, 0.0625f);
    EXPECT_EQ(p->leanState, 3);
    EXPECT_FLOAT_EQ(p->leanAmount(), 1.0f);
    hold(*p, 0.1f, 0.0625f);
    EXPECT_EQ(p->leanState, 5);
    hold(*p, 0.1f, 0.5f);
    EXPECT_EQ(p->leanState, 0);
    EXPECT_FLOAT_EQ(p->leanAmount(), 0.0f);
}

TEST_F(PedestrianFiles, AReleasedLeanReturnsFromWhereItWas)
{
    CRef<CPedestrian> p = pedestrian();
    hold(*p, -0.3f, 0.0625f);
    hold(*p, -0.3f, 0.125f);
    EXPECT_EQ(p->leanState, 2);
    hold(*p, 0.0f, 0.0625f); // released 0.1875 s in, the lean 0.375 of the way
    EXPECT_EQ(p->leanState, 6);
    EXPECT_FLOAT_EQ(p->leanAmount(), -0.375f);
    EXPECT_FLOAT_EQ(p->leanTimer, 0.3125f);
    hold(*p, 0.0f, 0.125f);
    EXPECT_EQ(p->leanState, 6);
    EXPECT_FLOAT_EQ(p->leanAmount(), -0.125f);
    hold(*p, 0.0f, 0.0625f);
    EXPECT_EQ(p->leanState, 0);
}

TEST_F(PedestrianFiles, AShotSnapsTheLeanButLeavesToTheSide)
{
    CRef<CPedestrian> p = pedestrian();
    hold(*p, 0.3f, 0.0625f);
    hold(*p, 0.3f, 0.125f);
    p->fireRequest = 1;
    p->updateUpperBody(0.0625f);
    EXPECT_EQ(p->leanState, 3); // snapped to full
    EXPECT_EQ(p->aimPose, 2);
    EXPECT_EQ(p->getNetEvents() & 1, 1);
    hold(*p, 0.1f, 0.0625f);
    EXPECT_EQ(p->leanState, 5);
    p->updateUpperBody(0.0625f); // coming back: the shot snaps it upright
    EXPECT_EQ(p->leanState, 0);
    EXPECT_EQ(p->aimPose, 2); // but the bullet still leaves to the right
}

TEST_F(PedestrianFiles, AFullRightLeanTurnsTheAimAQuarterRight)
{
    CRef<CPedestrian> p = pedestrian();
    hold(*p, 0.3f, 0.6f);
    ASSERT_EQ(p->leanState, 3);
    const CVector3 forward = p->aimMatrix.row(2);
    const CVector3 right = p->transform.row(0);
    EXPECT_NEAR(forward.dot(right), 1.0f, 1e-5f);
    hold(*p, 0.0f, 0.6f);
    EXPECT_NEAR(p->aimMatrix.row(2).dot(p->transform.row(2)), 1.0f, 1e-5f);
}

TEST_F(PedestrianFiles, BulletsLeaveForwardOrToTheLeaningSide)
{
    CList<CObjectHeader> updates;
    gUpdateList = &updates;
    CRef<CPedestrian> p = pedestrian();
    const struct
    {
        int32_t aimPose;
        CVector3 direction;
    } cases[] = {{1, {0, 0, 1}}, {2, {1, 0, 0}}, {3, {-1, 0, 0}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.aimPose);
        p->aimPose = c.aimPose;
        EXPECT_NEAR(p->shotDirection().dot(c.direction), 1.0f, 1e-5f);
        p->fireShot();
        auto* bullet = static_cast<CBullet*>(updates.first());
        ASSERT_NE(bullet, nullptr);
        EXPECT_NEAR(bullet->transform.row(2).dot(c.direction), 1.0f, 1e-5f);
        EXPECT_NEAR(bullet->velocity.dot(c.direction), 100.0f, 1e-3f);
        EXPECT_FLOAT_EQ(bullet->damage, 10.0f);
        updates.remove(bullet);
        bullet->release();
    }
    gUpdateList = nullptr;
}

// Seen through its eyes (a camera that hides its target), the pedestrian shows its first-person
// model, sinking after its death, and shoots from that model's muzzle.
TEST_F(PedestrianFiles, InFirstPersonViewItShowsAndShootsFromItsFirstPersonModel)
{
    CList<CObjectHeader> updates;
    gUpdateList = &updates;
    auto manager = CRef<CCameraManager>::adopt(new CCameraManager());
    gCameraManager = manager.get();
    const struct
    {
        int32_t cameraMode; // 0 looks through the eyes
        bool killed;
        int draws;          // of half a second each
        float drop;         // of the model below the body
        float muzzleHeight; // above the feet
    } cases[] = {
        {0, false, 1, 0.06f, 1.6f},
        {0, true, 1, 0.06f + 1.5f * 0.25f, 1.6f},
        {0, true, 2, 0.06f + 1.5f * 1.0f, 1.6f},
        {1, false, 1, 0.0f, 0.0f}, // from behind: the body, no POF frame in its mesh
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.cameraMode << " " << c.killed << " " << c.draws);
        CRef<CPedestrian> p = standing(CVector3(100.0f, 3.0f, 200.0f));
        ASSERT_TRUE(p->firstPersonModel);
        ASSERT_NE(p->firstPersonMuzzle, nullptr);
        EXPECT_GT(p->firstPersonModel->countMeshNodes(), 0);
        EXPECT_FLOAT_EQ(p->firstPersonModel->localRadius, 4.0f);
        gViewedObject = p.get();
        manager->mode = c.cameraMode;
        if (c.killed)
        {
            p->stateFlags |= CEntity::KILLED;
        }
        p->firstPersonModel->transform = CMatrix43();
        for (int i = 0; i < c.draws; ++i)
        {
            p->draw(p->transform, nullptr);
        }
        EXPECT_FLOAT_EQ(p->firstPersonModel->transform.m[3][1],
                        c.cameraMode == 0 ? 3.0f - c.drop : 0.0f);
        p->stateFlags &= ~CEntity::KILLED;
        p->aimPose = 1;
        p->fireShot();
        auto* bullet = static_cast<CBullet*>(updates.first());
        ASSERT_NE(bullet, nullptr);
        EXPECT_NEAR(bullet->transform.m[3][1], 3.0f + c.muzzleHeight, 1e-5f);
        EXPECT_FLOAT_EQ(bullet->transform.m[3][2], 200.0f);
        updates.remove(bullet);
        bullet->release();
        gViewedObject = nullptr;
    }
    gCameraManager = nullptr;
    gUpdateList = nullptr;
}

// A missing first-person mesh is reported; the pedestrian is built without the model and its
// first-person view shows nothing.
TEST_F(PedestrianFiles, WithoutItsFirstPersonMeshItIsBuiltWithoutTheModel)
{
    files({{"rider.six", riderMesh()}, {"walker.stf", pedestrianFile("  Name = Dorvex\n")}});
    CRef<CPedestrian> p = load<CPedestrian>("walker.stf");
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->firstPersonModel);
    EXPECT_EQ(p->firstPersonMuzzle, nullptr);
    EXPECT_EQ(boxTexts(),
              std::vector<std::string>{": Can't find the SIX mesh fpDorvex.six (or .sbx)"});
    auto manager = CRef<CCameraManager>::adopt(new CCameraManager());
    gCameraManager = manager.get();
    manager->mode = 0;
    gViewedObject = p.get();
    p->draw(p->transform, nullptr);
    p->updateUpperBody(0.1f);
    gViewedObject = nullptr;
    gCameraManager = nullptr;
}
