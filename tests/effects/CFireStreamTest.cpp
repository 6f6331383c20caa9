#include "effects/CFireStream.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(CFireStream, EmitsFortySpritesASecondOnAlternateSides)
{
    // A long frame counts as one second: 41 emissions in single precision, but the early ones,
    // advanced by most of that second, outlive their animation at once.
    const struct
    {
        float dt;
        int emitted;
        bool allKept;
    } cases[] = {{0.06f, 3, true}, {3.0f, 41, false}, {0.0f, 0, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dt);
        auto* stream = new CFireStream(nullptr, 4.0f);
        stream->firing = true;
        // Room for every sprite of a long frame: the path is not the limit here.
        stream->maxParameter = 100.0f;
        stream->update(c.dt);
        // Every emission flips the side.
        EXPECT_EQ(stream->side, c.emitted % 2 == 0 ? 1.0f : -1.0f);
        if (c.allKept)
        {
            ASSERT_EQ(stream->sprites.size(), static_cast<size_t>(c.emitted));
        }
        else
        {
            EXPECT_LT(stream->sprites.size(), static_cast<size_t>(c.emitted));
        }
        for (size_t i = 0; c.allKept && i < stream->sprites.size(); ++i)
        {
            const CFireSprite& s = *stream->sprites[i];
            const float sideOffset =
                std::fabs(s.offsetA) > std::fabs(s.offsetB) ? s.offsetA : s.offsetB;
            EXPECT_EQ(sideOffset > 0.0f, i % 2 == 0) << i;
            EXPECT_GE(s.sizeA, 0.08f);
        }
        if (c.emitted == 3)
        {
            // The last sprite was advanced by what was left of the frame: -0.015.
            EXPECT_NEAR(stream->emitAccumulator, -0.015f, 1e-6f);
        }
        stream->firing = false;
        stream->update(0.01f);
        EXPECT_EQ(stream->emitAccumulator, 0.0f);
        stream->release();
    }
    EXPECT_EQ(gFireAnimation, nullptr);
}

TEST(CFireStream, SpritesDieAtTheEndOfThePath)
{
    auto* stream = new CFireStream(nullptr, 4.0f);
    stream->firing = true;
    stream->update(0.025f);
    ASSERT_EQ(stream->sprites.size(), 1u);
    stream->firing = false;
    // Speeds are near 1 per second: two seconds carry every edge past parameter 1.
    for (int i = 0; i < 40; ++i)
    {
        stream->update(0.05f);
    }
    EXPECT_TRUE(stream->sprites.empty());
    stream->release();
}
