/*
 * Checks the shared flight code of projectiles: launch from a muzzle, aim assist, timed steps,
 * terrain following, ricochets, hits and saving. A shot is built from a muzzle node or a plain
 * matrix, is given a flight time, and is then moved by update, or by advance, which cuts a long
 * frame into several steps. A recording subclass shows from outside which steps ran and which hits
 * arrived. Target list and terrain are globals that a test sets for its own duration, and without
 * a terrain the ground counts as flat at height 0.
 */
#include "weapons/CProjectile.h"

#include "WeaponTestSupport.h"
#include "core/CList.h"
#include "core/CRandom.h"
#include "objects/CStructure.h"
#include "objects/CTargetTracker.h"
#include "terrain/CTerrain.h"
#include "terrain/SegmentHit.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
// Records the length of every step it takes and every hit handed to it.
class CStepRecorder : public CProjectile
{
  public:
    using CProjectile::CProjectile;
    using CProjectile::startFollowingTerrain;
    void afterStep(float dt) override { steps.push_back(dt); }
    // The base handler is not called, so a hit is only noted here and has no further effect on the
    // shot.
    void onHit(SegmentHit& hit) override
    {
        hits.push_back(hit.object);
        hitAttackers.push_back(hit.ignoreObject);
    }
    std::vector<float> steps;
    std::vector<CObjectHeader*> hits;
    std::vector<CObjectHeader*> hitAttackers;
};

CMatrix43 launchAt(const CVector3& point)
{
    CMatrix43 m;
    m.setRow(3, point);
    return m;
}

// A car at the origin looking along +z with a muzzle node one unit up.
struct Launcher
{
    // The car is built by its member initializer before this body runs. The muzzle's reference
    // goes to the car, so the plain pointer is good for as long as the car lives.
    Launcher()
    {
        muzzle = new CHierarchyNode("muzzle_PF");
        muzzle->transform.setRow(3, {0.0f, 1.0f, 0.0f});
        car->addChild(muzzle);
    }
    CRef<CTestVehicle> car = CRef<CTestVehicle>::adopt(new CTestVehicle());
    CHierarchyNode* muzzle = nullptr;
};

// A targetable list of its own for one test.
struct TargetList
{
    // The global points at this object's own list, so the object must outlive each shot that is to
    // find targets through it.
    TargetList() { gTargetableList = &list; }
    ~TargetList() { gTargetableList = nullptr; }
    CRef<CTestVehicle> add(const CVector3& point)
    {
        CRef<CTestVehicle> target = CRef<CTestVehicle>::adopt(new CTestVehicle());
        target->transform.setRow(3, point);
        list.append(target.get());
        return target;
    }
    CPtrList<CObjectHeader> list;
};

float angleBetween(const CVector3& a, const CVector3& b)
{
    // Rounding can lift the cosine of two nearly equal directions just above 1, where acos gives
    // NaN, so it is capped.
    return std::acos(std::fmin(1.0f, a.dot(b) / (a.length() * b.length())));
}
} // namespace

TEST(CProjectile, FlightTimeEndsTheFlightOneStepLate)
{
    CRef<CStepRecorder> fresh =
        CRef<CStepRecorder>::adopt(new CStepRecorder(nullptr, nullptr, false));
    fresh->velocity = {0.0f, 0.0f, 10.0f};
    fresh->update(0.1f);
    EXPECT_FALSE(fresh->isAlive()); // flight time still 0: gone at once, unmoved
    EXPECT_EQ(fresh->position, CVector3{});
    EXPECT_TRUE(fresh->steps.empty());

    CRef<CStepRecorder> timed =
        CRef<CStepRecorder>::adopt(new CStepRecorder(nullptr, nullptr, false));
    // 0.5 and 0.25 are exact in binary, so after two steps the age equals the flight time exactly
    // and the test really meets the boundary.
    timed->flightTime = 0.5f;
    timed->velocity = {0.0f, 0.0f, 10.0f};
    timed->update(0.25f);
    timed->update(0.25f); // age equal to the flight time: still flying
    EXPECT_TRUE(timed->isAlive());
    EXPECT_FLOAT_EQ(timed->position.z, 5.0f);
    // The age is now 0.51, past the flight time, and the shot ends.
    timed->update(0.01f);
    EXPECT_FALSE(timed->isAlive());
}

TEST(CProjectile, AdvanceSplitsTheCatchUpIntoEqualSteps)
{
    const struct
    {
        float dt;
        std::vector<float> steps;
    } cases[] = {
        {0.0f, {}},
        {0.04f, {0.04f}},
        {0.12f, {0.04f, 0.04f, 0.04f}},
        {2.0f, std::vector<float>(20, 0.1f)}, // capped at 20 steps, so longer ones
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dt);
        CRef<CStepRecorder> shot =
            CRef<CStepRecorder>::adopt(new CStepRecorder(nullptr, nullptr, false));
        // Long enough for the 2 second case, as a shot past its flight time would stop recording
        // steps.
        shot->flightTime = 10.0f;
        shot->advance(0.05f, c.dt, 20);
        ASSERT_EQ(shot->steps.size(), c.steps.size());
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            EXPECT_FLOAT_EQ(shot->steps[i], c.steps[i]);
        }
    }
}

TEST(CProjectile, StartsAtTheMuzzleWithTheSourceAndPointsUpright)
{
    Launcher launcher;
    launcher.car->transform.setFrame({5.0f, 0.0f, 7.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    CRef<CProjectile> shot =
        CRef<CProjectile>::adopt(new CProjectile(launcher.muzzle, nullptr, false));
    // The shot is given only the muzzle node, yet its source is the car that carries it.
    EXPECT_EQ(shot->getSource(), launcher.car.get());
    EXPECT_NEAR(shot->position.x, 5.0f, 1e-5f);
    EXPECT_NEAR(shot->position.y, 1.0f, 1e-5f);
    EXPECT_NEAR(shot->position.z, 7.0f, 1e-5f);
    // The car faces +x, so the shot's forward row must be +x too, with up still +y.
    EXPECT_NEAR(shot->transform.m[2][0], 1.0f, 1e-5f);
    EXPECT_NEAR(shot->transform.m[1][1], 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(shot->maxSpeed, 1000.0f);
    EXPECT_TRUE(shot->isKindOf(CProjectile::TAG));
    EXPECT_FALSE(shot->isKindOf(CEntity::TAG));
}

TEST(CProjectile, AimAssistPicksTheBestTargetInItsCone)
{
    const CVector3 muzzle{0.0f, 1.0f, 0.0f};
    const struct
    {
        const char* name;
        std::vector<CVector3> targets;
        // The index in targets of the one that must win.
        int chosen; // -1: the launch direction stays
    } cases[] = {
        {"straight ahead", {{0.0f, 1.0f, 50.0f}}, 0},
        {"exactly 150 away", {{0.0f, 1.0f, 150.0f}}, 0},
        {"just past 150", {{0.0f, 1.0f, 150.01f}}, -1},
        {"behind", {{0.0f, 1.0f, -20.0f}}, -1},
        {"outside the cone", {{10.0f, 1.0f, 50.0f}}, -1},
        {"equal scores, later wins", {{1.0f, 1.0f, 50.0f}, {-1.0f, 1.0f, 50.0f}}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Launcher launcher;
        TargetList list;
        std::vector<CRef<CTestVehicle>> targets;
        for (const CVector3& point : c.targets)
        {
            targets.push_back(list.add(point));
        }
        CRef<CProjectile> shot =
            CRef<CProjectile>::adopt(new CProjectile(launcher.muzzle, nullptr, true));
        const CVector3 forward = shot->transform.row(2);
        if (c.chosen < 0)
        {
            EXPECT_NEAR(forward.z, 1.0f, 1e-6f);
            continue;
        }
        // Muzzle and targets are all at height 1, so this vector has only a sideways part r and a
        // forward part f.
        CVector3 best = vectorSubtract(c.targets[c.chosen], muzzle);
        const float r = best.x;
        const float f = best.z;
        // The score grows with the square of sideways over forward distance, and lower is better.
        // A target 1 to the side at 50 ahead scores 57.7 / 2500 = 0.023, while the one 10 to the
        // side scores 2.3 and is left alone.
        const float score = 57.7f * r * r / (f * f);
        // The shot turns to a mix of launch direction and target direction. At score 0 it points
        // right at the target, and the nearer the score is to 1, the less it turns. Scaling
        // forward by the target distance gives both parts the same length, so the score alone sets
        // the mix.
        CVector3 expected = vectorAdd(vectorScale(score * best.length(), {0.0f, 0.0f, 1.0f}),
                                      vectorScale(1.0f - score, best));
        expected.y += 0.6f; // a vehicle is aimed at a little above its reference point
        // Only the angle is compared, since the expected vector has no unit length.
        EXPECT_LT(angleBetween(forward, expected), 1e-3f);
    }
}

TEST(CProjectile, TerrainFollowingHugsTheGroundFromBelowItsCeiling)
{
    // Without a terrain the ground is flat at height 0.
    const struct
    {
        float height;
        float upSpeed;
        bool pulled;
    } cases[] = {
        {1.2f, 0.0f, true},
        {1.3f, 0.0f, false},
        {-4.0f, 0.0f, true}, // far below: the climb speed is capped
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.height);
        CRef<CStepRecorder> shot = CRef<CStepRecorder>::adopt(
            new CStepRecorder(nullptr, nullptr, false, launchAt({0.0f, c.height, 0.0f})));
        // A new shot has a flight time of 0 and would be gone on its first update, before it
        // moved.
        shot->flightTime = 10.0f;
        shot->velocity = {0.0f, c.upSpeed, 10.0f};
        shot->startFollowingTerrain();
        shot->update(0.05f);
        if (!c.pulled)
        {
            // With no climb speed and no pull the height must not change at all, which shows that
            // 1.3 is already above the ceiling.
            EXPECT_FLOAT_EQ(shot->position.y, c.height);
            continue;
        }
        EXPECT_LE(shot->velocity.y, 5.0f);
        EXPECT_GT(std::fabs(shot->position.y - c.height), 0.0f);
        // The shot is drawn towards 0.85 above the ground. One short step need not reach it, but
        // must bring it closer from either side.
        EXPECT_LT(std::fabs(shot->position.y - 0.85f), std::fabs(c.height - 0.85f));
    }
}

TEST(CProjectile, AccelerationAppliesAfterTheMoveAndIsCapped)
{
    CRef<CStepRecorder> shot =
        CRef<CStepRecorder>::adopt(new CStepRecorder(nullptr, nullptr, false));
    shot->flightTime = 10.0f;
    shot->velocity = {0.0f, 0.0f, 10.0f};
    shot->acceleration = {0.0f, -19.6f, 0.0f};
    shot->update(0.5f);
    EXPECT_FLOAT_EQ(shot->position.y, 0.0f); // moved with the velocity it started with
    // Half a second at -19.6 gives -9.8. Had the acceleration come before the move, the height
    // above would be -4.9 and not 0.
    EXPECT_FLOAT_EQ(shot->velocity.y, -9.8f);
    shot->maxSpeed = 5.0f;
    shot->update(0.1f);
    // Uncapped, the velocity would be (0, -11.76, 10), a speed of about 15.4, so the cap shortens
    // the whole vector.
    EXPECT_NEAR(shot->velocity.length(), 5.0f, 1e-4f);
}

TEST(CProjectile, RicochetOnlyAtGrazingAnglesAndNeverOneHitInFour)
{
    const CVector3 up{0.0f, 1.0f, 0.0f};
    const struct
    {
        float angleDegrees; // below the surface plane
        bool bounces;
    } cases[] = {
        {5.0f, true},
        {9.5f, true},
        {10.5f, false}, // cos 0.17 is about 9.8 degrees
        {60.0f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.angleDegrees);
        int bounced = 0;
        // A quarter of the hits is refused at random, so one try proves nothing. About 30 of 40
        // should bounce, and the wide bounds of 20 and 40 leave room for the draws.
        for (int i = 0; i < 40; ++i)
        {
            CRef<CProjectile> shot =
                CRef<CProjectile>::adopt(new CProjectile(nullptr, nullptr, false));
            const float a = c.angleDegrees * 3.14159265f / 180.0f;
            // The part of the velocity going into the surface is sin(angle): 0.165 at 9.5 degrees
            // is under the limit of 0.17, and 0.182 at 10.5 is over it.
            shot->velocity = {0.0f, -std::sin(a) * 100.0f, std::cos(a) * 100.0f};
            SegmentHit hit;
            hit.normal = up;
            hit.point = {1.0f, 2.0f, 3.0f};
            if (shot->ricochet(hit, 0.17f))
            {
                ++bounced;
                EXPECT_GT(shot->velocity.y, 0.0f);
                // A bounce also moves the shot to the hit point, so it flies on from the surface.
                EXPECT_EQ(shot->position, hit.point);
            }
        }
        if (c.bounces)
        {
            EXPECT_GT(bounced, 20);
            EXPECT_LT(bounced, 40); // one in four never bounces
        }
        else
        {
            EXPECT_EQ(bounced, 0);
        }
    }
    // Bouncing almost straight up reflects the velocity but reports no bounce.
    CRef<CProjectile> steep = CRef<CProjectile>::adopt(new CProjectile(nullptr, nullptr, false));
    int reported = 0;
    for (int i = 0; i < 8; ++i)
    {
        SegmentHit wall;
        wall.normal = {0.0f, 0.0f, -1.0f};
        // This meets the wall at about 0.6 degrees, well within the limit, so the angle is not
        // what stops the bounce. Eight tries rule out that the random refusal alone explains the
        // result.
        steep->velocity = {0.0f, -100.0f, 1.0f};
        reported += steep->ricochet(wall, 0.17f) ? 1 : 0;
    }
    EXPECT_EQ(reported, 0);
}

TEST(CProjectile, StepsHitTheGroundButNotTheirOwnSource)
{
    CTerrain terrain;
    terrain.createFlat(); // flat at height 10
    gTerrain = &terrain;
    CRef<CStepRecorder> shot = CRef<CStepRecorder>::adopt(
        new CStepRecorder(nullptr, nullptr, false, launchAt({100.0f, 11.0f, 100.0f})));
    shot->flightTime = 10.0f;
    shot->velocity = {0.0f, -15.0f, 5.0f};
    // The first step drops 0.75 to 10.25, still above the ground. The second would end at 9.5 and
    // so crosses height 10.
    shot->update(0.05f);
    EXPECT_TRUE(shot->hits.empty());
    shot->update(0.05f);
    ASSERT_EQ(shot->hits.size(), 1u);
    EXPECT_EQ(shot->hits[0], nullptr); // the ground
    // The step that hits still counts as a step and reaches afterStep.
    EXPECT_EQ(shot->steps.size(), 2u);
    // The terrain is local to the test, so the global must be cleared before it is destroyed.
    gTerrain = nullptr;
}

TEST(CProjectile, SaveAndLoadRestoreTheFlight)
{
    CTerrain terrain;
    terrain.createFlat();
    gTerrain = &terrain;
    CRef<CProjectile> shot = CRef<CProjectile>::adopt(
        new CProjectile(nullptr, nullptr, false, launchAt({3.0f, 11.0f, 4.0f})));
    shot->velocity = {1.0f, 2.0f, 3.0f};
    shot->acceleration = {0.0f, -19.6f, 0.5f};
    shot->maxSpeed = 250.0f;
    shot->previousPosition = {2.0f, 11.0f, 3.0f};
    shot->flightTime = 2.5f;
    shot->age = 0.75f;
    shot->damage = 42.0f;
    // Only the flag is set and startFollowingTerrain is not called. The ramp checked below is
    // therefore one that load builds from the flag, the position and the terrain, which must be in
    // place by then.
    shot->followsTerrain = 1;
    FILE* stream = std::tmpfile();
    ASSERT_TRUE(shot->save(stream));
    std::rewind(stream);
    CRef<CProjectile> loaded = CRef<CProjectile>::adopt(new CProjectile(nullptr, nullptr, false));
    ASSERT_TRUE(loaded->load(stream));
    EXPECT_EQ(loaded->position, shot->position);
    EXPECT_EQ(loaded->velocity, shot->velocity);
    EXPECT_EQ(loaded->acceleration, shot->acceleration);
    EXPECT_EQ(loaded->maxSpeed, 250.0f);
    EXPECT_EQ(loaded->previousPosition, shot->previousPosition);
    EXPECT_EQ(loaded->flightTime, 2.5f);
    EXPECT_EQ(loaded->age, 0.75f);
    EXPECT_EQ(loaded->damage, 42.0f);
    EXPECT_EQ(loaded->followsTerrain, 1);
    ASSERT_NE(loaded->heightRamp, nullptr);
    // The ramp aims 0.85 above the flat ground at 10 and starts from the saved height of 11.
    EXPECT_FLOAT_EQ(loaded->heightRamp->target, 10.85f);
    EXPECT_FLOAT_EQ(loaded->heightRamp->value, 11.0f);
    EXPECT_EQ(loaded->getSource(), nullptr);

    // A record cut short fails.
    std::rewind(stream);
    // The four saved vectors alone take 48 bytes, so 40 bytes end the record in the middle of the
    // flight data.
    std::vector<char> bytes(40);
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), stream), bytes.size());
    FILE* cut = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), cut);
    std::rewind(cut);
    EXPECT_FALSE(loaded->load(cut));
    std::fclose(cut);
    std::fclose(stream);
    gTerrain = nullptr;
}

// A hit on a structure leaves the hit point in it as its last impact, where its collapse will
// start; the hit then goes to the shot with its attacker.
TEST(CProjectile, AStrikeOnAStructureStoresItsLastImpactPoint)
{
    CRef<CStructure> wall = CRef<CStructure>::adopt(new CStructure("wall.stf", nullptr));
    CRef<CTestVehicle> other = CRef<CTestVehicle>::adopt(new CTestVehicle());
    CObjectHeader* const struckObjects[] = {wall.get(), other.get(), nullptr};
    for (CObjectHeader* struck : struckObjects)
    {
        CRef<CStepRecorder> shot =
            CRef<CStepRecorder>::adopt(new CStepRecorder(nullptr, nullptr, false));
        // The wall is struck in the first round. Without this reset its point would still be there
        // in the next two, where the wall must stay untouched.
        wall->lastImpactPoint = {};
        SegmentHit hit;
        hit.object = struck;
        hit.point = {4.0f, 2.5f, -7.0f};
        // The recorder's onHit does not touch the wall, so the stored point can only come from
        // strike itself.
        shot->strike(hit);
        ASSERT_EQ(shot->hits.size(), 1u);
        EXPECT_EQ(shot->hits[0], struck);
        EXPECT_EQ(shot->hitAttackers[0], nullptr); // the shot's attacker
        EXPECT_EQ(wall->lastImpactPoint,
                  struck == wall.get() ? CVector3(4.0f, 2.5f, -7.0f) : CVector3{});
    }
}
