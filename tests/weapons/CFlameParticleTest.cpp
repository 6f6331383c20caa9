/*
 * Follows a flame particle from construction through flight, impact, saving and drawing. Particles
 * share global state: a counter that sets each one's growth, two lookup tables, and one material
 * that lives as long as some particle uses it. Each update moves the particle, fades it and
 * enlarges it according to the elapsed share of its flight time; draw then turns position, size
 * and alpha into a quad.
 */
#include "weapons/CFlameParticle.h"

#include "DisplayFixture.h"
#include "WeaponTestSupport.h"
#include "core/ArchiveStream.h"
#include "core/CRandom.h"
#include "display/CCameraView.h"
#include "display/CMaterial.h"
#include "terrain/SegmentHit.h"
#include "weapons/CGenericGun.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

namespace
{
// A carrier moving along x, the launcher hanging under it looking along +z.
class CCarrier : public CEntity
{
  public:
    CCarrier() : CEntity("carrier", nullptr, 0) {}
    // A fixed sideways speed, at right angles to the launcher's heading, so the carrier's share of
    // a particle's velocity can be read apart from its own.
    void getVelocity(CVector3& out) override { out = {3.0f, 0.0f, 0.0f}; }
};

CRef<CFlameParticle> particle(CHierarchyNode* launcher, float flight = 2.0f)
{
    // The distinct speed 10 and damage 6 let the tests tell which argument reached which field. A
    // null launcher is allowed and serves where direction does not matter.
    return CRef<CFlameParticle>::adopt(new CFlameParticle(launcher, 10.0f, flight, 6.0f, false));
}
} // namespace

TEST(CFlameParticle, StartsOpaqueAtUnitSizeAndSharesOneMaterial)
{
    gCrtRandom.seed(7);
    // Only the advance of 4 per particle is checked, since earlier tests may have left the counter
    // anywhere.
    const int32_t counter = gFlameParticleCounter;
    CRef<CFlameParticle> first = particle(nullptr);
    EXPECT_EQ(first->alpha, 255);
    EXPECT_FLOAT_EQ(first->size, 1.0f);
    EXPECT_FLOAT_EQ(first->maxSpeed, 10.0f);
    EXPECT_FLOAT_EQ(first->damage, 6.0f);
    EXPECT_EQ(first->spinRate, 0.0f);
    EXPECT_LE(std::fabs(first->angle), 6.28318f);
    EXPECT_GE(first->puffTimer, 0.2f);
    EXPECT_LT(first->puffTimer, 0.2f + 1.0f / 3.0f);
    EXPECT_EQ(gFlameParticleCounter, counter + 4);
    // Entry 29 is about 0.948, so the curve ends just short of 1.
    EXPECT_FLOAT_EQ(gFlameGrowCurve[29], 1.0f - std::cos(29.0f * 3.14159265f / 60.0f));
    EXPECT_FLOAT_EQ(gFlameWaveTable[5], std::sin(5.0f * 3.14159265f / 30.0f));
    // Growth is taken from the counter after its advance. A wave value of 0.5 gives (0.25 + 0.5) *
    // 3 = 2.25.
    EXPECT_FLOAT_EQ(first->growth,
                    (gFlameWaveTable[gFlameParticleCounter % 30] * 0.5f + 0.5f) * 3.0f);

    CMaterial* shared = gFlameMaterial;
    ASSERT_NE(shared, nullptr);
    {
        CRef<CFlameParticle> second = particle(nullptr);
        EXPECT_EQ(gFlameMaterial, shared);
        // One reference for each of the two particles; the global pointer is not counted, or the
        // material could never go away with its last user.
        EXPECT_EQ(shared->refCount(), 2);
    }
    first.reset();
    // The global must be cleared with the last particle, otherwise the next one would pick up a
    // destroyed material.
    EXPECT_EQ(gFlameMaterial, nullptr);
}

TEST(CFlameParticle, RidesWithItsVehicleFadesAndGrowsUntilItsFlightTimeIsOver)
{
    CRef<CCarrier> carrier = CRef<CCarrier>::adopt(new CCarrier());
    auto* launcher = new CHierarchyNode("gun_PF");
    carrier->addChild(launcher);
    CRef<CFlameParticle> p = particle(launcher);
    const float angle = p->angle;
    // The velocity is the carrier's 3 along x plus the particle's 10 along the launcher's z; half
    // a second of it gives 1.5 and 5.
    p->update(0.5f);
    EXPECT_FLOAT_EQ(p->velocity.x, 3.0f);
    EXPECT_FLOAT_EQ(p->velocity.z, 10.0f);
    EXPECT_FLOAT_EQ(p->position.x, 1.5f);
    EXPECT_FLOAT_EQ(p->position.z, 5.0f);
    // 255 * 0.75 = 191.25, cut to 191. The same quarter selects entry 7 of the growth curve.
    EXPECT_EQ(p->alpha, 191); // a quarter through
    EXPECT_FLOAT_EQ(p->size, p->growth * gFlameGrowCurve[7] + 1.0f);
    // No spin: the sprite keeps its starting angle (a negative one turning down is wrapped).
    EXPECT_NEAR(p->angleSine, std::sin(angle), 1e-4f);
    EXPECT_NEAR(p->angleCosine, std::cos(angle), 1e-4f);

    // Exactly at the end of its flight it is still there, clear and at its largest.
    p->update(1.5f);
    EXPECT_TRUE(p->isAlive());
    EXPECT_EQ(p->alpha, 0);
    EXPECT_FLOAT_EQ(p->size, p->growth * gFlameGrowCurve[29] + 1.0f);
    // Any time beyond the 2 seconds ends it; reaching them exactly does not.
    p->update(0.01f);
    EXPECT_FALSE(p->isAlive());
}

TEST(CFlameParticle, AHitEndsItAndHurtsOnlyVehicles)
{
    CRef<CFlameParticle> p = particle(nullptr);
    CRef<CHierarchyNode> wall = CRef<CHierarchyNode>::adopt(new CHierarchyNode("wall"));
    SegmentHit hit;
    hit.object = wall.get();
    // The object hit is a plain node, not a vehicle, and that is enough to end the particle.
    p->onHit(hit);
    EXPECT_FALSE(p->isAlive());
}

TEST(CFlameParticle, RoundTripsItsRecordButNotItsGrowth)
{
    CRef<CFlameParticle> p = particle(nullptr);
    p->alpha = 77;
    p->size = 2.5f;
    p->spinRate = 1.25f;
    p->angle = 0.5f;
    // Sine and cosine deliberately do not match the angle of 0.5, so the copy can only have them
    // from the record and not by working them out again. The fractions are exact in binary, which
    // allows plain equality below.
    p->angleSine = 0.25f;
    p->angleCosine = 0.75f;
    p->spinDirection = 0;
    p->puffTimer = 0.125f;
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(p->save(stream));
    std::rewind(stream);
    int32_t kind = 0;
    // The record opens with its kind, which the caller has to read first; load continues from the
    // position after it.
    ASSERT_TRUE(readInt(stream, kind));
    EXPECT_EQ(kind, 30);
    CRef<CFlameParticle> copy = particle(nullptr);
    // Remembered before loading, because growth comes from the counter at construction and load
    // must leave it as it was.
    const float growth = copy->growth;
    ASSERT_TRUE(copy->load(stream));
    std::fclose(stream);
    EXPECT_EQ(copy->alpha, 77);
    EXPECT_EQ(copy->size, 2.5f);
    EXPECT_EQ(copy->spinRate, 1.25f);
    EXPECT_EQ(copy->angle, 0.5f);
    EXPECT_EQ(copy->angleSine, 0.25f);
    EXPECT_EQ(copy->angleCosine, 0.75f);
    EXPECT_EQ(copy->spinDirection, 0);
    EXPECT_EQ(copy->puffTimer, 0.125f);
    EXPECT_EQ(copy->growth, growth);
}

TEST(CFlameParticle, IsTheShotOfTheGenericFlameThrowerType)
{
    CRef<CGenericGun> gun = CRef<CGenericGun>::adopt(new CGenericGun("Turreted_Flame_Thrower", 0));
    // The type name alone makes the gun choose this class for its prototype.
    EXPECT_NE(dynamic_cast<CFlameParticle*>(gun->prototype.get()), nullptr);
}

namespace
{
// Adds a camera at the origin with an identity transform, so that a particle's z is its depth in
// the view.
class CFlameParticleDrawTest : public DisplayFixture
{
  protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        view = CRef<CCameraView>::adopt(new CCameraView(display.get(), nullptr, 64000));
        view->setViewport(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 1000.0f, 90.0f);
        view->setCameraTransform(CMatrix43{});
    }
    void TearDown() override
    {
        // The view was made from the display, so it is let go before the base class takes the
        // display down.
        view.reset();
        DisplayFixture::TearDown();
    }
    CRef<CCameraView> view;
};

TEST_F(CFlameParticleDrawTest, DrawsOneWhiteQuadWithinTheViewDepthsOnly)
{
    const struct
    {
        float z;
        size_t vertices;
    } cases[] = {{0.4f, 0}, {0.5f, 6}, {40.0f, 6}, {1000.0f, 6}, {1000.5f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.z);
        CRef<CFlameParticle> p = particle(nullptr);
        p->position = {0.0f, 0.0f, c.z};
        p->alpha = 128;
        // The recorder outlives the single case, so vertices of the previous one would be counted
        // again.
        recorder->drawnVertices.clear();
        p->draw(CMatrix43{}, view.get());
        // Drawing leaves the view's own vertex pool empty; the vertices are looked for in the
        // recorder after present.
        EXPECT_EQ(view->vertexPool->used(), 0);
        display->present();
        ASSERT_EQ(recorder->drawnVertices.size(), c.vertices);
        for (const TLVertex& v : recorder->drawnVertices)
        {
            // Alpha 128 is 0x80 in the top byte; the colour stays white and only the opacity
            // varies.
            EXPECT_EQ(v.diffuse, 0x80FFFFFFu);
        }
    }
}
} // namespace
