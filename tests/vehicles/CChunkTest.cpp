/*
 * Steps single chunks by hand over flat ground at y 0 and checks how they land, expire and save.
 * The chunks have no mesh, and the landing test switches the global gravity off and must put it
 * back for the tests that follow.
 */
#include "vehicles/CChunk.h"

#include "core/ArchiveStream.h"
#include "core/CGameConfig.h"
#include "core/CRefCounted.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace
{
// A chunk falling onto the flat ground at y 0 (no terrain) at the given speed.
CRef<CChunk> landing(float speed)
{
    // The cast gives the null a type, which selects the constructor taking a mesh.
    auto chunk = CRef<CChunk>::adopt(new CChunk(0.0f, 0, static_cast<CMesh*>(nullptr)));
    chunk->launch(CVector3(5.0f, 0.0f, 5.0f), CVector3(0.0f, -speed, 0.0f), CVector3());
    return chunk;
}
} // namespace

// The rebound speed decides: 10 gives 5 and flies on, while 9 would give 4.5 and comes to rest.
TEST(CChunk, ReboundsAtHalfItsSpeedAndRestsBelowFive)
{
    gGravity = 0.0f; // the speed at the ground is the launch speed
    const struct
    {
        float speed, rebound;
        bool flying;
    } cases[] = {{9.0f, 0.0f, false}, {12.0f, 6.0f, true}, {10.0f, 5.0f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.speed);
        CRef<CChunk> chunk = landing(c.speed);
        chunk->update(0.01f);
        EXPECT_FLOAT_EQ(chunk->velocity.y, c.rebound);
        EXPECT_EQ(chunk->flying != 0, c.flying);
        EXPECT_FLOAT_EQ(chunk->transform.m[3][1], 0.0f);
    }
    gGravity = 19.6f;
}

// A chunk that rises from below the ground has its sideways motion reversed and keeps flying.
TEST(CChunk, MovingUpInsideTheGroundTurnsBack)
{
    auto chunk = CRef<CChunk>::adopt(new CChunk(0.0f, 0, static_cast<CMesh*>(nullptr)));
    chunk->launch(CVector3(5.0f, -3.0f, 5.0f), CVector3(2.0f, 10.0f, -1.0f), CVector3());
    chunk->update(0.01f);
    EXPECT_FLOAT_EQ(chunk->velocity.x, -2.0f);
    EXPECT_FLOAT_EQ(chunk->velocity.z, 1.0f);
    EXPECT_TRUE(chunk->flying);
}

TEST(CChunk, LeavesAfterItsLifetime)
{
    auto chunk = CRef<CChunk>::adopt(new CChunk(15.0f, 0, static_cast<CMesh*>(nullptr)));
    for (int i = 0; i < 15; ++i)
    {
        chunk->update(1.0f);
    }
    EXPECT_TRUE(chunk->isAlive()); // 15 s exactly is not past it
    // At 16 s the lifetime is past, yet the chunk outlives this update; the next one removes it.
    chunk->update(1.0f);
    EXPECT_TRUE(chunk->isAlive());
    chunk->update(1.0f);
    EXPECT_FALSE(chunk->isAlive());
}

TEST(CChunk, SavesASingleZero)
{
    auto chunk = CRef<CChunk>::adopt(new CChunk(3.0f, -1, static_cast<CMesh*>(nullptr)));
    FILE* file = std::tmpfile();
    ASSERT_TRUE(chunk->save(file));
    std::rewind(file);
    int32_t value = -1;
    EXPECT_TRUE(readInt(file, value));
    EXPECT_EQ(value, 0);
    // The only integer has been read already, so load succeeds without finding any data.
    EXPECT_TRUE(chunk->load(file));
    std::fclose(file);
}
