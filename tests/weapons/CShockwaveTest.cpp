/*
 * Checks a shockwave's ring of points as it spreads, the drop an uplink wave makes first, the
 * material that waves of one kind share, what a wave writes to a save and the quads it draws.
 * Apart from the explosion test, waves come from one helper and are stepped by hand with update,
 * so an expected radius or height is a speed times the summed steps. The explosion test goes
 * through the world globals instead and has to release the waves from both lists itself.
 */
#include "weapons/CShockwave.h"

#include "WeaponViewFixture.h"
#include "core/ArchiveStream.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "display/CCameraView.h"
#include "display/CMaterial.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "physics/Explosion.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

namespace
{

// The position is taken by value so that the constructor gets the address of a live object even
// when the caller passes a bare brace list. The CRef takes over the new wave's first reference, so
// resetting it or leaving its scope ends a wave that nothing else holds.
CRef<CShockwave> makeWave(CVector3 where, int32_t kind)
{
    return CRef<CShockwave>::adopt(new CShockwave(&where, kind));
}

// Leaves y out, so the result is the same whether or not a point is level with the centre.
float radiusOf(const CShockwave& wave, size_t i)
{
    const CVector3 d = vectorSubtract(wave.points[i], wave.centre);
    return std::sqrt(d.x * d.x + d.z * d.z);
}

TEST(CShockwave, ExplosionWaveStartsAsARingOfSixteenAndSpreadsAtOnce)
{
    auto wave = makeWave({0.0f, 5.0f, 0.0f}, CShockwave::EXPLOSION);
    EXPECT_TRUE(wave->isKindOf(CShockwave::TAG));
    EXPECT_TRUE(wave->isKindOf(CHierarchyNode::TAG));
    ASSERT_EQ(wave->points.size(), 16u);
    EXPECT_EQ(wave->phase, CShockwave::GROWING);
    // Point 0 lies along +z and the ring turns towards +x in steps of 360 / 16 = 22.5 degrees, so
    // point 4 is a quarter turn on, at x = 10 and z = 0.
    EXPECT_NEAR(wave->points[0].x, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(wave->points[0].y, 5.0f);
    EXPECT_FLOAT_EQ(wave->points[0].z, 10.0f);
    EXPECT_NEAR(wave->points[4].x, 10.0f, 1e-3f);
    EXPECT_NEAR(wave->points[4].z, 0.0f, 1e-2f);

    // A quarter of a second at 25 a second takes the radius from 10 to 16.25 and uses up half of
    // the 0.5 s life.
    wave->update(0.25f);
    for (size_t i = 0; i < wave->points.size(); ++i)
    {
        EXPECT_NEAR(radiusOf(*wave, i), 16.25f, 1e-3f);
        EXPECT_FLOAT_EQ(wave->points[i].y, 5.0f);
    }
    EXPECT_FLOAT_EQ(wave->timeLeft, 0.25f);
    EXPECT_TRUE(wave->isAlive());
}

// The wave dies on the update that takes its time below 0, not at 0 itself.
TEST(CShockwave, DiesOnlyOnceItsTimeGoesBelowZero)
{
    auto wave = makeWave({}, CShockwave::EXPLOSION);
    wave->update(0.25f);
    wave->update(0.25f);
    EXPECT_FLOAT_EQ(wave->timeLeft, 0.0f);
    EXPECT_TRUE(wave->isAlive());
    wave->update(0.01f);
    EXPECT_FALSE(wave->isAlive());
}

// An uplink wave drops at 150 a second for 1.3333334 s, resting 1 above the (flat, 0) ground,
// and only then spreads from radius 20 at 75 a second for one second.
TEST(CShockwave, UplinkWaveDropsToTheGroundBeforeItSpreads)
{
    const struct
    {
        float startHeight;
        float endOfDrop;
    } cases[] = {{300.0f, 97.5f}, {100.0f, 1.0f}}; // 1.35 s of drop
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.startHeight);
        auto wave = makeWave({0.0f, c.startHeight, 0.0f}, CShockwave::UPLINK);
        ASSERT_EQ(wave->points.size(), 32u);
        EXPECT_EQ(wave->phase, CShockwave::DROPPING);
        // Thirteen steps make 1.3 s, just short of the drop time; the 0.05 s step below brings it
        // to 1.35 s. From 300 that gives 300 - 150 * 1.35 = 97.5, while from 100 the same fall of
        // 202.5 would end underground and is held at 1.
        for (int i = 0; i < 13; ++i)
        {
            wave->update(0.1f);
        }
        EXPECT_EQ(wave->phase, CShockwave::DROPPING);
        EXPECT_FLOAT_EQ(wave->timeLeft, 1.0f); // the drop does not use up the wave's life
        wave->update(0.05f);                   // the update whose timer goes below 0 still drops
        EXPECT_EQ(wave->phase, CShockwave::GROWING);
        EXPECT_NEAR(wave->points[0].y, c.endOfDrop, 1e-3f);
        EXPECT_NEAR(radiusOf(*wave, 0), 20.0f, 1e-3f);
        wave->update(0.5f);
        EXPECT_NEAR(radiusOf(*wave, 7), 57.5f, 1e-3f);
        EXPECT_NEAR(wave->points[7].y, c.endOfDrop, 1e-3f);
    }
}

TEST(CShockwave, WavesOfAKindShareOneMaterialWhileAnyLives)
{
    auto first = makeWave({}, CShockwave::EXPLOSION);
    auto second = makeWave({}, CShockwave::EXPLOSION);
    auto uplink = makeWave({}, CShockwave::UPLINK);
    EXPECT_EQ(first->material, second->material);
    EXPECT_NE(first->material, uplink->material);
    EXPECT_EQ(gShockwaveMaterials[1], first->material);
    // The table entry must outlive the first of two waves and turn null with the last, so the
    // table itself does not keep a material alive.
    first.reset();
    EXPECT_EQ(gShockwaveMaterials[1], second->material);
    second.reset();
    EXPECT_EQ(gShockwaveMaterials[1], nullptr);
    EXPECT_NE(gShockwaveMaterials[0], nullptr);
    uplink.reset();
    EXPECT_EQ(gShockwaveMaterials[0], nullptr);
    auto next = makeWave({}, CShockwave::EXPLOSION);
    EXPECT_EQ(gShockwaveMaterials[1], next->material);
}

TEST(CShockwave, IsSavedAsABareZeroAndLoadsNothing)
{
    auto wave = makeWave({}, CShockwave::EXPLOSION);
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(wave->save(stream));
    const long written = std::ftell(stream);
    std::rewind(stream);
    int32_t code = -1;
    ASSERT_TRUE(readInt(stream, code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(std::ftell(stream), written);
    std::rewind(stream);
    // Loading succeeds without moving the stream, so the zero has to be read separately by whoever
    // needs to get past it.
    EXPECT_TRUE(wave->load(stream));
    EXPECT_EQ(std::ftell(stream), 0);
    std::fclose(stream);
}

// Releases the references the list holds and empties it; how many items it had.
int releaseAll(CList<CObjectHeader>& list)
{
    int n = 0;
    // Each item is released before the list is emptied, because removeAll drops the pointers
    // without giving up the references.
    for (CObjectHeader* item = list.first(); item != nullptr; item = list.next())
    {
        EXPECT_TRUE(item->isKindOf(CShockwave::TAG));
        item->release();
        ++n;
    }
    list.removeAll();
    return n;
}

// Explosions of kinds 1 to 4 leave a wave in both world lists; kind 0 leaves none.
TEST(CShockwave, ExplosionsOfKindsOneToFourMakeOne)
{
    CList<CObjectHeader> updates;
    CList<CObjectHeader> draws;
    CEffectManager effects(16);
    gUpdateList = &updates;
    gDrawList = &draws;
    gEffectManager = &effects;
    for (int kind = 0; kind <= 4; ++kind)
    {
        SCOPED_TRACE(kind);
        spawnExplosion(kind, {1.0f, 2.0f, 3.0f}, 100.0f, nullptr, nullptr);
        EXPECT_EQ(releaseAll(draws), kind == 0 ? 0 : 1);
        EXPECT_EQ(releaseAll(updates), kind == 0 ? 0 : 1);
    }
    // A null entry shows that the two releases, one for each list, were the last references to
    // each explosion wave.
    EXPECT_EQ(gShockwaveMaterials[1], nullptr);
    gEffectManager = nullptr;
    gUpdateList = nullptr;
    gDrawList = nullptr;
}

using CShockwaveDrawTest = WeaponViewFixture;

// Sixteen quads, each alone in a freshly reset pool, coloured by the time left.
TEST_F(CShockwaveDrawTest, ExplosionWaveDrawsSixteenQuadsThatDim)
{
    const struct
    {
        float age;
        uint32_t colour;
    } cases[] = {{0.0f, 0xFFFFFFFFu}, {0.25f, 0xFF7F7F7Fu}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.age);
        // A fresh wave for each age keeps the cases independent. After 0.25 s half the life is
        // left, and 255 * 0.5 cut to a whole number is 127, or 7F, in red, green and blue while
        // alpha stays FF.
        auto wave = makeWave({0.0f, -5.0f, 40.0f}, CShockwave::EXPLOSION);
        if (c.age > 0.0f)
        {
            wave->update(c.age);
        }
        recorder->drawnVertices.clear();
        wave->draw(CMatrix43{}, view.get());
        EXPECT_EQ(view->vertexPool->used(), 0);
        display->present();
        // A quad reaches the recorder as two triangles, hence six vertices for each of the
        // sixteen.
        ASSERT_EQ(recorder->drawnVertices.size(), 16u * 6u);
        for (const TLVertex& v : recorder->drawnVertices)
        {
            EXPECT_EQ(v.diffuse, c.colour);
        }
    }
}

} // namespace
