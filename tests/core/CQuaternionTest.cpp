/*
 * Checks matrix conversion, slerp and multiplication of quaternions against answers that can be
 * worked out by hand. Results go into an object passed by the caller, and toMatrix and
 * quaternionMultiply also return them. Components stand in the order x, y, z, w, so no rotation is
 * 0, 0, 0, 1.
 */
#include "core/CQuaternion.h"

#include "core/CMatrix43.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{

void expectNear(const CQuaternion& actual, const CQuaternion& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

float lengthSquared(const CQuaternion& q) { return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w; }

} // namespace

TEST(CQuaternion, ToMatrixNormalisesFirst)
{
    CMatrix43 m;
    // A position left in the matrix would break the comparison with the identity, so this shows
    // that toMatrix overwrites row 3 as well.
    m.setRow(3, {5.0f, 5.0f, 5.0f});
    const CQuaternion doubled{0.0f, 0.0f, 0.0f, 2.0f};
    EXPECT_EQ(doubled.toMatrix(m), gIdentityMatrix);
    EXPECT_EQ(doubled, (CQuaternion{0.0f, 0.0f, 0.0f, 2.0f}));

    // Half a turn about y: x and z change sign.
    const CQuaternion halfTurn{0.0f, 1.0f, 0.0f, 0.0f};
    halfTurn.toMatrix(m);
    EXPECT_EQ(m.row(0), (CVector3{-1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(m.row(1), (CVector3{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(m.row(2), (CVector3{0.0f, 0.0f, -1.0f}));
}

TEST(CQuaternion, ZeroQuaternionIsNoRotation)
{
    CMatrix43 m;
    // A length of zero cannot be divided out, so this input needs an answer of its own: the
    // identity.
    const CQuaternion zero{0.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(zero.toMatrix(m), gIdentityMatrix);
}

TEST(CQuaternion, SlerpKnownAnswers)
{
    const float h = std::sqrt(0.5f);
    const CQuaternion p{0.0f, 0.0f, 0.0f, 1.0f};
    const CQuaternion quarter{0.0f, h, 0.0f, h}; // 90 degrees from p
    CQuaternion r;

    p.slerp(r, p, 0.3f);
    expectNear(r, p, 1e-6f);

    p.slerp(r, quarter, 0.5f);
    EXPECT_NEAR(lengthSquared(r), 1.0f, 1e-5f);
    // Half of 90 degrees is a turn of 45, and a quaternion holds half its angle: 22.5 degrees, or
    // 0.3926991 radians.
    expectNear(r, {0.0f, std::sin(0.3926991f), 0.0f, std::cos(0.3926991f)}, 1e-6f);

    // Opposite: -p is ignored and p turns toward (-p.y, p.x, p.w, p.z).
    const CQuaternion a{0.5f, 0.5f, 0.5f, 0.5f};
    // With every component of a at 0.5 that target is (-0.5, 0.5, 0.5, 0.5), and a fraction of 1
    // lands on it.
    const CQuaternion minusA{-0.5f, -0.5f, -0.5f, -0.5f};
    a.slerp(r, minusA, 1.0f);
    expectNear(r, {-0.5f, 0.5f, 0.5f, 0.5f}, 1e-6f);

    // A short result comes back with length 0.99999, not 1.
    const CQuaternion shortQ{0.0f, 0.0f, 0.0f, 0.9f};
    shortQ.slerp(r, shortQ, 0.0f);
    expectNear(r, {0.0f, 0.0f, 0.0f, 0.99999f}, 1e-6f);
}

TEST(CQuaternion, MultiplyIsHamiltonProduct)
{
    const struct
    {
        // The order of the factors matters, as the first two cases show by their opposite signs.
        // In the last case w is 4*8 - 1*5 - 2*6 - 3*7 = -6.
        CQuaternion a;
        CQuaternion b;
        CQuaternion product;
    } cases[] = {
        {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},  // i j = k
        {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, -1, 0}}, // j i = -k
        {{1, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, -1}}, // i i = -1
        {{1, 2, 3, 4}, {0, 0, 0, 1}, {1, 2, 3, 4}},  {{1, 2, 3, 4}, {5, 6, 7, 8}, {24, 48, 48, -6}},
    };
    for (const auto& c : cases)
    {
        CQuaternion out;
        EXPECT_EQ(quaternionMultiply(out, c.a, c.b), c.product);
    }
}
