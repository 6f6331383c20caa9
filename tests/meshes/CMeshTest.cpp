#include "meshes/CMesh.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

namespace
{

// The box as first made: each position in turn, from bounds far outside any mesh.
void plainBounds(const std::vector<CVector3>& positions, CVector3& low, CVector3& high)
{
    low = {1e10f, 1e10f, 1e10f};
    high = {-1e10f, -1e10f, -1e10f};
    for (const CVector3& p : positions)
    {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
}

std::vector<uint32_t> bitsOf(const CVector3& low, const CVector3& high)
{
    return {std::bit_cast<uint32_t>(low.x),  std::bit_cast<uint32_t>(low.y),
            std::bit_cast<uint32_t>(low.z),  std::bit_cast<uint32_t>(high.x),
            std::bit_cast<uint32_t>(high.y), std::bit_cast<uint32_t>(high.z)};
}

} // namespace

// Positions are taken four at a time with the rest one by one; the box is the plain one bit for
// bit: zero bounds of the sign met first, values that are not numbers passed over, infinities,
// and values beyond the starting bounds, in every place of meshes of up to thirteen positions.
TEST(CMesh, BoundsMatchThePlainLoopBitForBit)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {0.0f, -0.0f, 1.5f, -2.0f, std::nanf(""), inf, -inf, 2e10f, -2e10f};
    std::mt19937 random(11);
    for (int round = 0; round < 3000; ++round)
    {
        const int count = round % 14;
        CMesh* mesh = new CMesh();
        for (int i = 0; i < count; ++i)
        {
            // Mostly zeros of either sign, so that zero bounds come often and in every place.
            const auto pick = [&]
            { return values[random() % 3 == 0 ? random() % std::size(values) : random() % 2]; };
            const float x = pick();
            const float y = pick();
            mesh->positions.push_back({x, y, pick()});
        }
        SCOPED_TRACE(round);
        CVector3 low;
        CVector3 high;
        mesh->getBounds(low, high);
        CVector3 plainLow;
        CVector3 plainHigh;
        plainBounds(mesh->positions, plainLow, plainHigh);
        EXPECT_EQ(bitsOf(low, high), bitsOf(plainLow, plainHigh));
        mesh->release();
    }
}
