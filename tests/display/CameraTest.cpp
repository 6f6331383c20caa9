#include "core/CList.h"
#include "core/CObjectHeader.h"
#include "core/WorldGlobals.h"
#include "display/CCameraManager.h"
#include "display/CCameraModes.h"
#include "display/CCameraView.h"
#include "display/COrbitCamera.h"
#include "input/CInputBinding.h"
#include "input/CInputSystem.h"
#include "objects/CPedestrian.h"
#include "objects/CScoreBoard.h"
#include "objects/CTargetTracker.h"
#include "terrain/CTerrain.h"
#include "tests/display/DisplayTestSupport.h"
#include "vehicles/CBunker.h"
#include "vehicles/CCar.h"

#include <gtest/gtest.h>

namespace
{

constexpr float DEGREE = 0.017453292f;

// A camera of n sub-views of which only those in the mask are available.
class CSubViewCamera : public CCamera
{
  public:
    CSubViewCamera(uint32_t n, uint32_t mask) : m_count(n), m_mask(mask) {}
    bool computeView(CTerrain*, float, CCameraParams&, CMatrix43&) override { return true; }
    bool isSubViewAvailable() const override { return (m_mask >> subView & 1) != 0; }
    uint32_t subViewCount() const override { return m_count; }

  private:
    uint32_t m_count;
    uint32_t m_mask;
};

CRef<CObjectHeader> objectAt(const char* name, CVector3 position, float radius)
{
    auto object = CRef<CObjectHeader>::adopt(new CObjectHeader(name));
    object->setPosition(position);
    object->localRadius = radius;
    return object;
}

// A camera manager published as gCameraManager for the test's life.
class CameraManagerTest : public ::testing::Test
{
  protected:
    void SetUp() override { gCameraManager = manager.get(); }
    void TearDown() override
    {
        gCameraManager = nullptr;
        gViewedObject = nullptr;
    }

    CRef<CCameraManager> manager = CRef<CCameraManager>::adopt(new CCameraManager());
};

} // namespace

TEST(CCamera, SelectNextSubViewFindsTheNextAvailableOne)
{
    const struct
    {
        uint32_t count, mask, start;
        bool result;
        uint32_t end;
    } cases[] = {
        {1, 0b0, 0, false, 0},   // none available: a full turn, back where it began
        {4, 0b0111, 3, true, 0}, // 3 unavailable, 0 available
        {4, 0b1000, 1, true, 3}, // skips 2
        {2, 0b11, 1, true, 1},   // the current one stays
    };
    for (const auto& c : cases)
    {
        CSubViewCamera camera(c.count, c.mask);
        camera.subView = c.start;
        EXPECT_EQ(camera.selectNextSubView(), c.result) << c.start;
        EXPECT_EQ(camera.subView, c.end) << c.start;
    }
}

TEST(CCameraSubject, KeepsTheEyeOnTheSubjectsSphere)
{
    CCameraSubject subject;
    subject.centre = {10.0f, 5.0f, 10.0f};
    subject.radius = 1.0f;
    CVector3 eye{10.0f, 5.2f, 10.0f}; // 0.2 above the centre, inside 1.2 * 0.5 + 1
    subject.keepEyeOutside(eye, 0.5f);
    EXPECT_FLOAT_EQ(eye.y, 6.6f);
    CVector3 outside{12.0f, 5.0f, 10.0f};
    subject.keepEyeOutside(outside, 0.5f);
    EXPECT_EQ(outside, (CVector3{12.0f, 5.0f, 10.0f}));
}

TEST_F(CameraManagerTest, ChaseAndTargetCamerasScaleTheirOffsetsByRadius)
{
    for (const auto& c : {std::pair{2.0f, 1.5f}, std::pair{10.0f, 0.55f}})
    {
        manager->target.radius = c.first;
        CCameraParams params;
        CMatrix43 m;
        EXPECT_FALSE(manager->camera(1)->computeView(nullptr, 0.1f, params, m));
        EXPECT_FLOAT_EQ(params.distance, c.second) << c.first;
        EXPECT_FLOAT_EQ(params.back, -1.57f);
    }
    manager->target.radius = 1.0f;
    manager->secondary.centre = {0.0f, 0.0f, 50.0f};
    CCameraParams params;
    CMatrix43 m;
    EXPECT_FALSE(manager->camera(2)->computeView(nullptr, 0.1f, params, m));
    EXPECT_FLOAT_EQ(params.back, -3.75f);
    EXPECT_FLOAT_EQ(params.up, 1.2f);
    EXPECT_FLOAT_EQ(params.distance, 1.0f);
}

TEST_F(CameraManagerTest, TargetSubViewNeedsTheSubjectsWithin150Units)
{
    auto& camera = *manager->camera(2);
    camera.subView = 1;
    auto viewed = objectAt("viewed", {}, 1.0f); // the subject is not the viewed object
    gViewedObject = viewed.get();
    manager->secondary.centre = {0.0f, 0.0f, 149.0f};
    EXPECT_TRUE(camera.isSubViewAvailable());
    manager->secondary.centre = {0.0f, 0.0f, 151.0f};
    EXPECT_FALSE(camera.isSubViewAvailable());
}

TEST_F(CameraManagerTest, CircleCameraStepsAtMost36Degrees)
{
    auto& camera = static_cast<CCircleCamera&>(*manager->camera(6));
    CCameraParams params;
    CMatrix43 m;
    camera.computeView(nullptr, 2.0f, params, m);
    EXPECT_FLOAT_EQ(camera.angle, 0.6283185f);
    EXPECT_FLOAT_EQ(params.distance, 2.4f);
}

TEST(CInteriorCamera, LooksBackUntilTurnedAside)
{
    CInteriorCamera camera;
    const struct
    {
        uint32_t bits;
        float yaw;
    } steps[] = {{CAMERA_KEY_DOWN, -3.141592f},
                 {CAMERA_LOOK_NEGATIVE, -3.141592f},
                 {CAMERA_LOOK_POSITIVE, 1.570796f},
                 {0, 0.0f}};
    for (const auto& s : steps)
    {
        camera.handleControls(s.bits);
        EXPECT_FLOAT_EQ(camera.yaw, s.yaw) << s.bits;
    }
}

TEST_F(CameraManagerTest, ModeSwitchesSaveRestoreAndRefuse)
{
    manager->mode = 3;
    manager->setMode(4);
    manager->setMode(4); // the second switch keeps the saved mode
    EXPECT_EQ(manager->savedMode, 3);
    manager->setMode(7);
    EXPECT_EQ(manager->mode, 3);

    manager->mode = 1;
    manager->setMode(2); // no secondary object: refused
    EXPECT_EQ(manager->mode, 1);

    manager->setMode(5);
    EXPECT_EQ(manager->camera(5)->subView, 0u);
    manager->setMode(5);
    EXPECT_EQ(manager->camera(5)->subView, 1u);
    manager->setMode(5);
    EXPECT_EQ(manager->camera(5)->subView, 0u);
}

TEST_F(CameraManagerTest, TheInteriorCameraHidesOnlyItsTarget)
{
    auto first = objectAt("first", {}, 1.0f);
    auto second = objectAt("second", {}, 1.0f);
    manager->setTarget(first.get());
    manager->setMode(0);
    EXPECT_TRUE(first->isHidden());
    manager->setTarget(second.get());
    EXPECT_FALSE(first->isHidden());
    EXPECT_TRUE(second->isHidden());
    EXPECT_EQ(second->refCount(), 2); // the subject holds one
    manager->setTarget(nullptr);
    EXPECT_EQ(second->refCount(), 1);
}

TEST_F(CameraManagerTest, OrbitZoomPitchAndHeightStopAtTheirLimits)
{
    COrbitCamera& orbit = manager->orbitCamera();
    orbit.subView = 1;
    orbit.distance = 2.0f;
    orbit.handleControls(CAMERA_KEY_HOME);
    EXPECT_FLOAT_EQ(orbit.distance, 1.95f);
    for (int i = 0; i < 100; ++i)
    {
        orbit.handleControls(CAMERA_KEY_HOME);
    }
    EXPECT_FLOAT_EQ(orbit.distance, 0.2f);
    orbit.distance = 20.0f;
    orbit.handleControls(CAMERA_KEY_HOME);
    EXPECT_FLOAT_EQ(orbit.distance, 19.5f);
    for (float limit : {40.0f, 200.0f})
    {
        orbit.distanceMax = limit;
        for (int i = 0; i < 200; ++i)
        {
            orbit.handleControls(CAMERA_KEY_END);
        }
        EXPECT_FLOAT_EQ(orbit.distance, limit);
    }
    orbit.pitch = 79.0f * DEGREE;
    orbit.handleControls(CAMERA_KEY_UP);
    EXPECT_FLOAT_EQ(orbit.pitch, orbit.pitchMax);

    CInputSystem system;
    CInputBinding ascent(system, "Free Eye Ascent", BINDTYPE_HOLD);
    ascent.setValue(1.0f);
    gFreeEyeAscentBinding = &ascent;
    orbit.subView = 0;
    for (int i = 0; i < 40; ++i)
    {
        orbit.handleControls(0);
    }
    gFreeEyeAscentBinding = nullptr;
    EXPECT_FLOAT_EQ(orbit.height, 100.0f);
}

TEST_F(CameraManagerTest, FreeEyeFliesAlongItsViewAtGroundHeight)
{
    COrbitCamera& orbit = manager->orbitCamera();
    orbit.subView = 0;
    orbit.pitch = 0.0f;
    orbit.pitchRamp.value = 0.0f;
    orbit.height = 1.0f;
    orbit.heightRamp.value = 1.0f;
    orbit.focus.setRow(3, {5.0f, 0.0f, 5.0f});
    orbit.handleControls(CAMERA_KEY_UP);
    CCameraParams params;
    CMatrix43 out;
    orbit.speedRamp.value = 3.0f; // already at full speed
    EXPECT_TRUE(orbit.computeView(nullptr, 0.0f, params, out));
    EXPECT_NEAR(out.m[3][2], 8.0f, 1e-5); // yaw 0 looks along +z
    EXPECT_NEAR(out.m[3][0], 5.0f, 1e-5);
    EXPECT_FLOAT_EQ(out.m[3][1], 1.0f); // flat ground at 0 without a terrain, plus the height
    EXPECT_EQ(orbit.focus.row(3), out.row(3));
}

TEST_F(CameraManagerTest, ViewNextEntityWrapsToTheFirstObject)
{
    auto a = objectAt("a", {1.0f, 0.0f, 0.0f}, 1.0f);
    auto b = objectAt("b", {2.0f, 0.0f, 0.0f}, 1.0f);
    CPtrList<CObjectHeader> objects;
    objects.append(a.get());
    objects.append(b.get());
    gMissionObjects = &objects;
    CInputSystem system;
    CInputBinding next(system, "View Next Entity", BINDTYPE_HOLD);
    next.setValue(1.0f);
    gViewNextEntityBinding = &next;
    manager->setMode(5);
    manager->setTarget(b.get());
    manager->orbitCamera().handleControls(0);
    EXPECT_EQ(manager->target.object, a.get());
    EXPECT_EQ(manager->orbitCamera().focus.row(3), (CVector3{1.0f, 0.0f, 0.0f}));
    manager->orbitCamera().handleControls(0);
    EXPECT_EQ(manager->target.object, b.get());
    gViewNextEntityBinding = nullptr;
    gMissionObjects = nullptr;
    manager->setTarget(nullptr);
}

TEST(CameraClearance, NoLimitWithoutTerrainInTheWay)
{
    EXPECT_EQ(cameraClearance(nullptr, {0, 10, 0}, {0, 10, 20}, nullptr, 0.5f), 1.0e8f);
}

namespace
{

CMatrix43 translation(CVector3 t)
{
    CMatrix43 m;
    m.setRow(3, t);
    return m;
}

void expectNear(const CVector3& a, const CVector3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace

// A pedestrian is placed by its carrier (itself, or the bunker seat it sits in), a bunker by its
// seat; an actor's mounts are copied, and a later subject that is no actor keeps them.
TEST(CCameraSubject, TakesTheCarriersSeatsAndMounts)
{
    auto bunker = CRef<CBunker>::adopt(new CBunker("pillbox.stf", nullptr));
    bunker->setPosition({1, 0, 0});
    bunker->pivotMatrix = translation({7, 8, 9});
    auto walker = CRef<CPedestrian>::adopt(new CPedestrian("walker.stf", nullptr));
    walker->setPosition({1, 2, 3});
    walker->localCentre = {0, 1, 0};
    walker->mountTransforms[2] = translation({0, 3, 0});

    CCameraSubject subject;
    subject.setObject(walker.get());
    subject.refresh();
    EXPECT_EQ(subject.transform.row(3), (CVector3{1, 2, 3}));
    EXPECT_EQ(subject.centre, (CVector3{1, 3, 3}));
    EXPECT_EQ(subject.mounts[2].row(3), (CVector3{0, 3, 0}));

    walker->setVehicle(bunker.get());
    subject.refresh();
    EXPECT_EQ(subject.transform.row(3), (CVector3{7, 8, 9}));
    walker->setVehicle(nullptr);

    subject.setObject(bunker.get());
    subject.refresh();
    EXPECT_EQ(subject.transform.row(3), (CVector3{7, 8, 9}));
    EXPECT_EQ(subject.mounts[2].row(3), (CVector3{0, 0, 0})); // the bunker's own mounts

    auto plain = objectAt("plain", {5, 5, 5}, 1.0f);
    bunker->mountTransforms[1] = translation({0, 4, 0});
    subject.refresh();
    subject.setObject(plain.get());
    subject.refresh();
    EXPECT_EQ(subject.transform.row(3), (CVector3{5, 5, 5}));
    EXPECT_EQ(subject.mounts[1].row(3), (CVector3{0, 4, 0}));
    subject.setObject(nullptr);
}

// An eye inside a car's box enlarged by 0.5 rises along the car's own up axis to the box top;
// on a car lying on its side that is sideways in the world. Outside the box nothing changes.
TEST(CCameraSubject, KeepsTheEyeOutOfACarsBox)
{
    auto car = CRef<CCar>::adopt(new CCar("car.vdf", nullptr));
    car->boxMax = {1, 1, 2};
    car->transform.setRow(0, {0, 1, 0});
    car->transform.setRow(1, {-1, 0, 0});
    car->transform.setRow(2, {0, 0, 1});
    car->transform.setRow(3, {10, 0, 0});
    CCameraSubject subject;
    subject.setObject(car.get());
    subject.refresh();
    const struct
    {
        CVector3 eye, kept;
    } cases[] = {
        {{10.2f, 0.1f, 0.3f}, {8.5f, 0.1f, 0.3f}}, // local (0.1, -0.2, 0.3) -> y 1.5
        {{13.0f, 0.0f, 0.0f}, {13.0f, 0.0f, 0.0f}},
        {{10.0f, 0.0f, 2.6f}, {10.0f, 0.0f, 2.6f}},
    };
    for (const auto& c : cases)
    {
        CVector3 eye = c.eye;
        subject.keepEyeOutside(eye, 0.5f);
        expectNear(eye, c.kept);
    }
    subject.setObject(nullptr);
}

// The interior camera looks through a pedestrian's view transform, not its "POV" node; the mount
// camera places the eye by the subject's real mounts.
TEST_F(CameraManagerTest, InteriorAndMountCamerasUseTheActorsOwnFrames)
{
    auto walker = CRef<CPedestrian>::adopt(new CPedestrian("walker.stf", nullptr));
    walker->setPosition({5, 0, 0});
    auto* eye = new CHierarchyNode("walker-POV");
    eye->transform = translation({0, 2, 0});
    walker->addChild(eye); // the walker takes the node's reference
    manager->setTarget(walker.get());
    CCameraParams params;
    CMatrix43 out;
    ASSERT_TRUE(manager->camera(0)->computeView(nullptr, 0.1f, params, out));
    EXPECT_EQ(out.row(3), walker->viewTransform().row(3));
    EXPECT_EQ(out.row(3), (CVector3{0, 0, 0})); // no update has built it: the identity

    walker->mountTransforms[1] = translation({0, 2, 1});
    manager->setTarget(walker.get());
    manager->camera(3)->subView = 1;
    out = CMatrix43();
    ASSERT_TRUE(manager->camera(3)->computeView(nullptr, 0.1f, params, out));
    EXPECT_EQ(out.row(3), (CVector3{5, 2, 1}));
    manager->setTarget(nullptr);
}

// Each update gives the secondary subject the target of the user entity's tracker, so the target
// camera can be chosen from the chase camera.
TEST_F(CameraManagerTest, TheUserEntitysTargetBecomesTheSecondarySubject)
{
    DisplayScene scene;
    scene.start();
    ASSERT_TRUE(scene.open640());
    auto view = CRef<CCameraView>::adopt(new CCameraView(&scene.display(), nullptr, 64000));
    auto user = CRef<CPedestrian>::adopt(new CPedestrian("walker.stf", nullptr));
    auto enemy = CRef<CEntity>::adopt(new CEntity("enemy.stf", nullptr, 0));
    enemy->setPosition({50, 0, 0});
    user->tracker->target = enemy.get();
    enemy->addRef();
    gUserEntity = user.get();
    gViewedObject = user.get();
    manager->mode = 1;
    manager->setMode(2);
    EXPECT_EQ(manager->mode, 1); // nothing to look at yet
    manager->update(*view, nullptr);
    EXPECT_EQ(manager->secondary.object, enemy.get());
    EXPECT_EQ(manager->secondary.centre, (CVector3{50, 0, 0}));
    manager->setMode(2);
    EXPECT_EQ(manager->mode, 2);
    gUserEntity = nullptr;
    manager->setTarget(nullptr);
    manager->secondary.setObject(nullptr);
    view.reset();
}

namespace
{

// The flat ground at height 10 stands as the wall: the subject 10 above it, the eye 10 below it.
const CVector3 WALL_NORMAL{0.0f, 1.0f, 0.0f};
const CVector3 ON_WALL{100.0f, 10.0f, 104.0f};

CVector3 offWall(float distance) { return vectorAdd(ON_WALL, vectorScale(distance, WALL_NORMAL)); }

// A camera at eye looking at the subject across the wall, along its normal.
CMatrix43 lookingAlongTheNormal(const CVector3& eye)
{
    CMatrix43 m;
    m.setRow(0, {1, 0, 0});
    m.setRow(1, {0, 0, -1});
    m.setRow(2, WALL_NORMAL);
    m.setRow(3, eye);
    return m;
}

} // namespace

// The subject 10 units in front of the wall, the eye 10 behind it: the eye may stand at
// 10 x (1 - near / 10) = 9.5 from the subject, and the line-of-sight step pulls it in there.
TEST_F(CameraManagerTest, LineOfSightPullsTheEyeInFrontOfAWall)
{
    CTerrain terrain;
    terrain.createFlat();
    EXPECT_NEAR(cameraClearance(&terrain, offWall(10), offWall(-10), nullptr, 0.5f), 9.5f, 1e-3f);
    auto subject = objectAt("subject", offWall(10), 1.0f);
    manager->setTarget(subject.get());
    manager->mode = 1;
    manager->orbitPrimed = false;
    CMatrix43 m = lookingAlongTheNormal(offWall(-10));
    manager->applyLineOfSight(&terrain, m, 0.1f);
    expectNear(m.row(3), offWall(0.5f), 2e-3f);
    EXPECT_NEAR(manager->eyeDistance, 9.5f, 2e-3f);
    expectNear(m.row(2), WALL_NORMAL, 1e-4f); // nothing lifted it, so it is not tilted
    manager->setTarget(nullptr);
}

// Without terrain nothing limits the eye: a fresh step keeps it where it is.
TEST_F(CameraManagerTest, LineOfSightWithoutTerrainKeepsTheEye)
{
    auto subject = objectAt("subject", offWall(10), 1.0f);
    manager->setTarget(subject.get());
    manager->mode = 1;
    manager->orbitPrimed = false;
    CMatrix43 m = lookingAlongTheNormal(offWall(-10));
    manager->applyLineOfSight(nullptr, m, 0.1f);
    expectNear(m.row(3), offWall(-10), 1e-3f);
    EXPECT_NEAR(manager->eyeDistance, 20.0f, 1e-3f);
    manager->setTarget(nullptr);
}

// An eye close above its subject sees the subject's centre through none of its lower corners
// (their cosine with the centre ray is negative); with nothing in the way it stays where the mount
// camera put it. The subject is small enough that the eye is outside its keep-out sphere.
TEST_F(CameraManagerTest, LineOfSightLeavesAnUnobstructedEyeCloseAboveItsSubject)
{
    CTerrain terrain;
    terrain.createFlat();
    auto walker = CRef<CPedestrian>::adopt(new CPedestrian("walker.stf", nullptr));
    walker->setPosition({100, 12, 104});
    walker->localRadius = 0.1f;
    walker->mountTransforms[0] = translation({0.0f, 0.3f, 0.0f});
    manager->mode = 3;
    manager->camera(3)->subView = 0;
    manager->setTarget(walker.get());
    CCameraParams params;
    CMatrix43 m;
    ASSERT_TRUE(manager->camera(3)->computeView(&terrain, 0.05f, params, m));
    ASSERT_EQ(m.row(3), (CVector3{100, 12.3f, 104}));
    manager->orbitPrimed = false;
    manager->applyLineOfSight(&terrain, m, 0.05f);
    expectNear(m.row(3), {100, 12.3f, 104});
    EXPECT_NEAR(manager->eyeDistance, 0.3f, 1e-4f);
    manager->setTarget(nullptr);
}
