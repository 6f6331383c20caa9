/*
 * Fires four kinds of shot through a table of factory functions, so that the checks on launch,
 * saving, head-on hits and sound run over each kind in turn. Hits are staged by hand: aimDown sets
 * the velocity, groundHit describes the surface, and onHit or ricochet then decides whether the
 * shot dies, glances or sparks. Launch jitter and glances are random, so those tests repeat their
 * shots and accept a set of values or a range of counts.
 */
#include "weapons/CBullet.h"

#include "WeaponTestSupport.h"
#include "core/ArchiveStream.h"
#include "sound/CSoundInstance.h"
#include "sound/CSoundManager.h"
#include "terrain/SegmentHit.h"
#include "weapons/CCannonShell.h"
#include "weapons/CHeavyBullet.h"
#include "weapons/CLightBullet.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace
{
using MakeShot = std::function<CProjectile*(CHierarchyNode* launcher)>;

CProjectile* lightBullet(CHierarchyNode* launcher)
{
    return new CLightBullet(launcher, 200.0f, 1.5f, 12.0f, false);
}
CProjectile* heavyBullet(CHierarchyNode* launcher)
{
    return new CHeavyBullet(launcher, 200.0f, 1.5f, 12.0f, false);
}
CProjectile* cannonShell(CHierarchyNode* launcher)
{
    return new CCannonShell(launcher, 200.0f, 1.5f, 12.0f, false);
}
CProjectile* mountedBullet(CHierarchyNode* launcher)
{
    // This kind takes its launch frame directly instead of from the launcher. The frame looks
    // along +x, which sets its shots apart from the other three kinds, which fly along +z here.
    CMatrix43 launch;
    launch.setFrame({0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    return new CBullet(launch, launcher, 200.0f, 1.5f, 12.0f, false);
}

struct Family
{
    const char* name;
    MakeShot make;
    // Also tells the kinds apart inside the tests, where the mounted-gun bullet and the shell take
    // their own branches.
    int32_t saveCode;
};

const Family gFamilies[] = {
    {"light bullet", lightBullet, 14},
    {"heavy bullet", heavyBullet, 15},
    {"cannon shell", cannonShell, 16},
    {"mounted-gun bullet", mountedBullet, 32},
};

SegmentHit groundHit(const CVector3& normal)
{
    SegmentHit hit;
    hit.normal = normal;
    hit.point = {0.0f, 0.0f, 5.0f};
    return hit;
}

// A bullet flying along +z with its velocity coming down at the given angle below the ground.
void aimDown(CProjectile& shot, float degrees)
{
    // The speed stays 200 at any angle: 5 degrees gives about (0, -17.4, 199.2), a graze, and 80
    // degrees about (0, -197.0, 34.7), nearly straight down.
    const float a = degrees * 3.14159265f / 180.0f;
    shot.velocity = {0.0f, -std::sin(a) * 200.0f, std::cos(a) * 200.0f};
}
} // namespace

TEST(CBullet, LaunchesAlongTheMuzzleWithAJitterOfAtMostOneUnit)
{
    for (const Family& family : gFamilies)
    {
        SCOPED_TRACE(family.name);
        for (int i = 0; i < 12; ++i)
        {
            CRef<CProjectile> shot = CRef<CProjectile>::adopt(family.make(nullptr));
            EXPECT_EQ(shot->acceleration, CVector3{});
            EXPECT_FLOAT_EQ(shot->flightTime, 1.5f);
            EXPECT_FLOAT_EQ(shot->damage, 12.0f);
            if (family.saveCode == 32)
            {
                // Placed at its own transform, looking along +x, with the muzzle velocity only.
                EXPECT_NEAR(shot->velocity.x, 200.0f, 1e-3f);
                EXPECT_NEAR(shot->velocity.z, 0.0f, 1e-3f);
                continue;
            }
            EXPECT_NEAR(shot->velocity.z, 200.0f, 1e-3f);
            const float jitter = shot->velocity.x;
            // Compared exactly, because the sideways speed is one of three whole values and
            // nothing between them.
            EXPECT_TRUE(jitter == -1.0f || jitter == 0.0f || jitter == 1.0f) << jitter;
        }
    }
}

TEST(CBullet, SaveWritesItsKindCodeThenTheProjectileRecord)
{
    for (const Family& family : gFamilies)
    {
        SCOPED_TRACE(family.name);
        CRef<CProjectile> shot = CRef<CProjectile>::adopt(family.make(nullptr));
        shot->age = 0.5f;
        FILE* stream = std::tmpfile();
        ASSERT_TRUE(shot->save(stream));
        std::rewind(stream);
        int32_t code = 0;
        // The code has to be read first: load does not consume it and expects the stream to stand
        // at the record behind it.
        ASSERT_TRUE(readInt(stream, code));
        EXPECT_EQ(code, family.saveCode);
        // This shot draws its own jitter, so load has to overwrite a velocity that may differ from
        // the saved one.
        CRef<CProjectile> loaded = CRef<CProjectile>::adopt(family.make(nullptr));
        ASSERT_TRUE(loaded->load(stream)); // the base record follows the code
        EXPECT_EQ(loaded->velocity, shot->velocity);
        EXPECT_EQ(loaded->age, 0.5f);
        std::fclose(stream);
    }
}

TEST(CBullet, HeadOnHitsNeverGlanceAndKillTheShot)
{
    for (const Family& family : gFamilies)
    {
        SCOPED_TRACE(family.name);
        for (int i = 0; i < 8; ++i)
        {
            CRef<CProjectile> shot = CRef<CProjectile>::adopt(family.make(nullptr));
            // Against the upward normal the cosine is -sin 80 = -0.985.
            aimDown(*shot, 80.0f); // cos below -0.95
            SegmentHit hit = groundHit({0.0f, 1.0f, 0.0f});
            shot->onHit(hit);
            EXPECT_FALSE(shot->isAlive());
        }
    }
}

TEST(CBullet, GrazingHitsGlanceOffExceptForTheHeavyBulletAndTheShell)
{
    const struct
    {
        const char* name;
        MakeShot make;
        bool canFlyOn;
    } cases[] = {
        {"mounted-gun bullet", mountedBullet, true},
        {"light bullet", lightBullet, true},
        {"heavy bullet", heavyBullet, false},
        {"cannon shell", cannonShell, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        int flewOn = 0;
        for (int i = 0; i < 40; ++i)
        {
            CRef<CProjectile> shot = CRef<CProjectile>::adopt(c.make(nullptr));
            aimDown(*shot, 5.0f);
            SegmentHit hit = groundHit({0.0f, 1.0f, 0.0f});
            shot->onHit(hit);
            flewOn += shot->isAlive() ? 1 : 0;
        }
        if (c.canFlyOn)
        {
            // Of 40 shots about 30 should glance. The wide bounds allow for chance: all 40
            // glancing has a probability of 0.75^40, about 1 in 100000.
            EXPECT_GT(flewOn, 20); // three glances in four
            EXPECT_LT(flewOn, 40);
        }
        else
        {
            EXPECT_EQ(flewOn, 0);
        }
    }
}

TEST(CHeavyBullet, SparksOffAnySurfaceButHeadOnAndKeepsItsMotion)
{
    const struct
    {
        // With the limit of 0.95 passed below, the change lies near 71.8 degrees: sin 70 = 0.940
        // is under the limit and sparks, sin 75 = 0.966 is over it and does not.
        float degrees;
        bool sparks;
    } cases[] = {{5.0f, true}, {70.0f, true}, {75.0f, false}, {90.0f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.degrees);
        CRef<CHeavyBullet> bullet =
            CRef<CHeavyBullet>::adopt(new CHeavyBullet(nullptr, 200.0f, 1.5f, 12.0f, false));
        aimDown(*bullet, c.degrees);
        const CVector3 before = bullet->velocity;
        SegmentHit hit = groundHit({0.0f, 1.0f, 0.0f});
        EXPECT_EQ(bullet->ricochet(hit, 0.95f), c.sparks);
        EXPECT_EQ(bullet->velocity, before);
    }
}

TEST(CBullet, TheMachineGunBulletsOwnTheirRicochetSound)
{
    CSoundManager manager;
    // The manager is a local, so the former pointer is kept and put back before this one is
    // destroyed. It must be in place before the shots are made, since they get their sound at
    // construction.
    CSoundManager* const previous = std::exchange(gSoundManager, &manager);
    for (const Family& family : gFamilies)
    {
        SCOPED_TRACE(family.name);
        CRef<CProjectile> shot = CRef<CProjectile>::adopt(family.make(nullptr));
        auto* bullet = dynamic_cast<CTracerBullet*>(shot.get());
        if (family.saveCode == SAVE_CANNON_SHELL)
        {
            EXPECT_EQ(bullet, nullptr); // the shell trails smoke instead
            continue;
        }
        ASSERT_NE(bullet, nullptr);
        CSoundInstance* sound = bullet->ricochetSound;
        ASSERT_NE(sound, nullptr);
        // Keeps the sound readable after the bullet is gone; without this reference the checks
        // below could touch a deleted object.
        sound->addRef();
        shot.reset();
        EXPECT_FALSE(sound->isAlive()); // released with its bullet
        // The one reference left is the test's own, so the bullet has given up its share.
        EXPECT_EQ(sound->refCount(), 1);
        sound->release();
    }
    gSoundManager = previous;

    CRef<CProjectile> silent = CRef<CProjectile>::adopt(lightBullet(nullptr));
    EXPECT_EQ(static_cast<CTracerBullet&>(*silent).ricochetSound, nullptr);
}
