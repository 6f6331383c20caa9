/*
 * Checks the 4x3 matrix on small cases that can be worked by hand: building it from angles, from a
 * single-axis rotation or from a direction frame, then converting, inverting, multiplying and
 * applying it to batches. Rows 0 to 2 hold the axes and row 3 the translation, and a point is
 * multiplied from the left, so in a product the left matrix acts first. Results of trigonometry
 * are compared within a tolerance, while copies, whole-number shifts and aliased calls are
 * compared exactly.
 */
#include "core/CMatrix43.h"

#include "core/CQuaternion.h"
#include "display/Vertex.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace
{

// Factor that setFrame is expected to leave on its unit axes. The test compares with ==, so
// rounding this to 1.0f would make it fail.
constexpr float K = 0.99999988f;

// Compares the twelve elements one by one, so a failure names its place: "element 21" is row 2,
// column 1.
void expectNear(const CMatrix43& actual, const CMatrix43& expected, float tolerance)
{
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_NEAR(actual.m[i][j], expected.m[i][j], tolerance) << "element " << i << j;
        }
    }
}

CMatrix43 makeMatrix(float yaw, float pitch, float roll, CVector3 position)
{
    CMatrix43 m;
    return m.setEuler(yaw, pitch, roll, position);
}

} // namespace

TEST(CMatrix43, SetEulerFollowsRollPitchYawOrder)
{
    CMatrix43 m;
    m.setEuler(0.0f, 0.0f, 0.0f, {1.0f, 2.0f, 3.0f});
    CMatrix43 expected;
    expected.setRow(3, {1.0f, 2.0f, 3.0f});
    EXPECT_EQ(m, expected);

    // A quarter turn of yaw carries the local z axis, row 2, onto world +x: sin gives 1 in column
    // 0 and cos gives about 0 in column 2.
    m.setEuler(1.5707964f, 0.0f, 0.0f, {});
    EXPECT_NEAR(m.m[2][0], 1.0f, 1e-6f);
    EXPECT_NEAR(m.m[2][2], 0.0f, 1e-6f);

    const float yaw = 0.7f, pitch = -0.4f, roll = 1.9f;
    CMatrix43 x, y, z, product;
    x.setRotationX(pitch);
    y.setRotationY(yaw);
    z.setRotationZ(roll);
    // Roll is the left operand and so acts first, then pitch, then yaw. The second call passes
    // product as both output and left operand, which relies on matrixMultiply allowing that.
    matrixMultiply(product, z, x);
    matrixMultiply(product, product, y);
    m.setEuler(yaw, pitch, roll, {});
    expectNear(m, product, 1e-6f);
    // For the pitch of -0.4 used here the expected height of row 2 is about +0.389, so this view
    // looks up.
    EXPECT_NEAR(m.m[2][1], -std::sin(pitch), 1e-6f); // positive pitch looks down
}

TEST(CMatrix43, SetRotationKeepsTranslation)
{
    CMatrix43 m;
    m.setRow(3, {4.0f, 5.0f, 6.0f});
    // The rotation is set after the translation, so a setter that reset the whole matrix would
    // lose row 3.
    m.setRotationZ(0.3f);
    EXPECT_EQ(m.row(3), (CVector3{4.0f, 5.0f, 6.0f}));
    EXPECT_FLOAT_EQ(m.m[0][1], std::sin(0.3f));
}

TEST(CMatrix43, SetFrameScalesRowsSlightlyBelowOne)
{
    CMatrix43 m;
    // The forward vector has length 2, so the expected K in row 2 also shows that it is
    // normalised. Row 1 carries K twice, as the cross product of two rows already scaled by K
    // would.
    m.setFrame({7.0f, 8.0f, 9.0f}, {0.0f, 0.0f, 2.0f}, {0.0f, 1.0f, 0.0f});
    CMatrix43 expected;
    expected.setRow(0, {K, 0.0f, 0.0f});
    expected.setRow(1, {0.0f, K * K, 0.0f});
    expected.setRow(2, {0.0f, 0.0f, K});
    expected.setRow(3, {7.0f, 8.0f, 9.0f});
    EXPECT_EQ(m, expected);
}

TEST(CMatrix43, SetFrameWithoutAPlaneStaysFiniteAndOrthonormal)
{
    // Forward and up span no plane in these cases: their cross product is zero, and normalising it
    // unguarded would divide by zero and spread NaN through the rows.
    const struct
    {
        const char* name;
        CVector3 forward;
        CVector3 up;
    } cases[] = {
        {"parallel", {0.0f, 3.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {"opposite", {0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {"parallel along z", {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 5.0f}},
        {"zero up", {1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}},
        {"zero forward", {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {"both zero", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMatrix43 m;
        m.setFrame({1.0f, 2.0f, 3.0f}, c.forward, c.up);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(m.row(i).length(), 1.0f, 1e-5f) << "row " << i;
            // The modulo pairs rows 0-1, 1-2 and 2-0, so the three right angles are covered.
            EXPECT_NEAR(m.row(i).dot(m.row((i + 1) % 3)), 0.0f, 1e-6f) << "row " << i;
        }
        const float forwardLength = c.forward.length();
        // A zero forward has no direction to compare with, and dividing by its length would give
        // NaN. For the others row 2 must still point along forward, whatever up was.
        if (forwardLength > 0.0f)
        {
            EXPECT_NEAR(m.row(2).dot(c.forward) / forwardLength, 1.0f, 1e-5f);
        }
        EXPECT_EQ(m.row(3), (CVector3{1.0f, 2.0f, 3.0f}));
    }
}

TEST(CMatrix43, ToQuaternionInvertsToMatrix)
{
    CQuaternion q;
    EXPECT_EQ(gIdentityMatrix.toQuaternion(q), (CQuaternion{0.0f, 0.0f, 0.0f, 1.0f}));

    const float h = std::sqrt(0.5f);
    // q and -q are the same rotation, so the sign that comes back depends on which part is taken
    // as positive. With w = 0.6 the trace is 4 * 0.36 - 1 = 0.44 and w stays positive beside x =
    // -0.8. With w = 0.3 the trace is -0.64, x is the largest part and comes back positive, which
    // flips w to -0.3.
    const struct
    {
        CQuaternion q;
        CQuaternion expected; // q, or -q when the largest diagonal element's part is negative
    } cases[] = {
        {{0.1f, 0.2f, 0.3f, std::sqrt(0.86f)}, {0.1f, 0.2f, 0.3f, std::sqrt(0.86f)}},
        {{0.0f, h, 0.0f, h}, {0.0f, h, 0.0f, h}},
        {{0.0f, 0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f, -0.0f}},
        {{-0.8f, 0.0f, 0.0f, 0.6f}, {-0.8f, 0.0f, 0.0f, 0.6f}},
        {{-std::sqrt(0.91f), 0.0f, 0.0f, 0.3f}, {std::sqrt(0.91f), 0.0f, 0.0f, -0.3f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.q.x << " " << c.q.y << " " << c.q.z << " " << c.q.w);
        CMatrix43 m;
        c.q.toMatrix(m).toQuaternion(q);
        EXPECT_NEAR(q.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(q.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(q.z, c.expected.z, 1e-6f);
        EXPECT_NEAR(q.w, c.expected.w, 1e-6f);
    }
}

TEST(CMatrix43, InverseUndoesRigidTransform)
{
    // Rotation and translation without scale, the kind of matrix this test's name limits the
    // inverse to.
    const CMatrix43 m = makeMatrix(0.3f, 1.1f, -2.0f, {10.0f, -4.0f, 2.5f});
    CMatrix43 inverse, product;
    m.inverse(inverse);
    expectNear(matrixMultiply(product, m, inverse), gIdentityMatrix, 1e-5f);

    const CVector3 p{1.0f, 2.0f, 3.0f};
    const CVector3 back = p.transformPoint(m).transformPoint(inverse);
    EXPECT_NEAR(back.x, p.x, 1e-5f);
    EXPECT_NEAR(back.y, p.y, 1e-5f);
    EXPECT_NEAR(back.z, p.z, 1e-5f);

    CVector3 rotated, unrotated;
    // The same m is used in both directions here, not the inverse computed above. The translation
    // of (10, -4, 2.5) must not enter, since these calls turn directions.
    m.inverseRotateVector(unrotated, m.rotateVector(rotated, p));
    EXPECT_NEAR(unrotated.x, p.x, 1e-5f);
    EXPECT_NEAR(unrotated.y, p.y, 1e-5f);
    EXPECT_NEAR(unrotated.z, p.z, 1e-5f);
}

TEST(CMatrix43, MatrixMultiplyIsAFollowedByBAndMayWriteIntoA)
{
    CMatrix43 a = makeMatrix(0.5f, 0.0f, 0.0f, {1.0f, 0.0f, 0.0f});
    const CMatrix43 b = makeMatrix(0.0f, 0.8f, 0.2f, {0.0f, 3.0f, -1.0f});
    const CVector3 p{2.0f, -1.0f, 4.0f};
    CMatrix43 product;
    matrixMultiply(product, a, b);
    const CVector3 viaProduct = p.transformPoint(product);
    const CVector3 viaSteps = p.transformPoint(a).transformPoint(b);
    EXPECT_NEAR(viaProduct.x, viaSteps.x, 1e-5f);
    EXPECT_NEAR(viaProduct.y, viaSteps.y, 1e-5f);
    EXPECT_NEAR(viaProduct.z, viaSteps.z, 1e-5f);

    // The output is also the left operand. Exact equality with the separate product shows that no
    // element of a is overwritten while it is still needed.
    matrixMultiply(a, a, b);
    EXPECT_EQ(a, product);
}

TEST(CMatrix43, BatchTransformsWriteOnlyTheirWords)
{
    const CMatrix43 m = makeMatrix(0.0f, 0.0f, 0.0f, {10.0f, 20.0f, 30.0f});
    Vertex in[2];
    Vertex out[2];
    // Different fill bytes in source and destination make it visible which words a transform
    // writes, copies or leaves alone.
    std::memset(in, 0x11, sizeof(in));
    std::memset(out, 0x22, sizeof(out));
    in[0].x = 1.0f;
    in[0].y = 2.0f;
    in[0].z = 3.0f;
    in[1] = in[0];
    m.transformVertices(out, in, 2);
    Vertex expected;
    // Starts as the untouched destination, so the word between z and colour, rhw, is expected to
    // keep 0x22 rather than take the source's 0x11.
    std::memset(&expected, 0x22, sizeof(expected));
    std::memcpy(&expected.colour, &in[0].colour, 16); // words 4 to 7
    expected.x = 11.0f;
    expected.y = 22.0f;
    expected.z = 33.0f;
    EXPECT_EQ(std::memcmp(&out[1], &expected, sizeof(Vertex)), 0);

    Vertex inPlace = in[0];
    m.transformVertices(&inPlace, &inPlace, 1);
    // In place, the bytes from rhw to the end must be unchanged; the 12 subtracted are x, y and z.
    EXPECT_EQ(std::memcmp(&inPlace.rhw, &in[0].rhw, sizeof(Vertex) - 12), 0);
    EXPECT_EQ(inPlace.x, 11.0f);

    const CVector3 points[1] = {{1.0f, 2.0f, 3.0f}};
    Vertex fromPoints;
    std::memset(&fromPoints, 0x33, sizeof(fromPoints));
    // Copied before the call, so apart from the three coordinates the vertex must keep its 0x33
    // bytes.
    Vertex untouched = fromPoints;
    m.transformPointsToVertices(&fromPoints, points, 1);
    untouched.x = 11.0f;
    untouched.y = 22.0f;
    untouched.z = 33.0f;
    EXPECT_EQ(std::memcmp(&fromPoints, &untouched, sizeof(Vertex)), 0);

    // A zero or negative count must write nothing. A count treated as unsigned would turn -3 into
    // a huge one.
    m.transformVertices(out, in, 0);
    m.transformVertices(out, in, -3);
    EXPECT_EQ(std::memcmp(&out[1], &expected, sizeof(Vertex)), 0);
}

TEST(CMatrix43, LitVertexTransformNeverWritesItsFourthWord)
{
    const CMatrix43 m = makeMatrix(0.0f, 0.0f, 0.0f, {1.0f, 1.0f, 1.0f});
    LitVertex in{2.0f, 3.0f, 4.0f, 7u, {1u, 2u, 3u, 4u}};
    // The 99 differs from the source's 7, so a copied fourth word would show, while the payload
    // behind it must be copied.
    LitVertex out{0.0f, 0.0f, 0.0f, 99u, {0u, 0u, 0u, 0u}};
    m.transformLitVertices(&out, &in, 1);
    EXPECT_EQ(out.x, 3.0f);
    EXPECT_EQ(out.z, 5.0f);
    EXPECT_EQ(out.reserved, 99u);
    EXPECT_EQ(out.payload[3], 4u);

    m.transformLitVertices(&in, &in, 1);
    EXPECT_EQ(in.y, 4.0f);
    EXPECT_EQ(in.reserved, 7u);
}

TEST(CMatrix43, TransformPointsInPlace)
{
    const CMatrix43 m = makeMatrix(1.5707964f, 0.0f, 0.0f, {0.0f, 0.0f, 1.0f});
    CVector3 points[2] = {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}};
    // The quarter turn maps z to x and x to -z, then 1 is added to z: (0,0,1) becomes (1,0,1) and
    // (1,0,0) becomes (0,0,0). Source and destination are the same array, so a point's inputs must
    // be read before its outputs are stored.
    m.transformPointsFast(points, points, 2);
    EXPECT_NEAR(points[0].x, 1.0f, 1e-6f);
    EXPECT_NEAR(points[0].z, 1.0f, 1e-6f);
    EXPECT_NEAR(points[1].x, 0.0f, 1e-6f);
    EXPECT_NEAR(points[1].z, 0.0f, 1e-6f);
}
