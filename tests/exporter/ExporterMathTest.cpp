/*
 * Checks the exporter's vectors, planes, pointer list, reference counting, matrices and
 * quaternions against small values that can be worked out by hand. No host or scene is needed: the
 * tests build their own objects, and gDestroyed is the only changing state that lives outside a
 * test. The matrix and quaternion tests share the expectNear helpers, which compare component by
 * component within 1e-5.
 */
#include "exporter/ListClass.h"
#include "exporter/Matrix43.h"
#include "exporter/Quaternion.h"
#include "exporter/RefObject.h"
#include "exporter/Vec3.h"

#include <gtest/gtest.h>
#include <new>

TEST(Vec3, NormalisesJustBelowUnitLength)
{
    // The length is 5, so the expected parts are 3/5 and 4/5, each scaled by 0.9999999.
    Vec3 v{3.0f, 4.0f, 0.0f};
    v.normalise();
    EXPECT_FLOAT_EQ(v.x, 0.5999999f);
    EXPECT_FLOAT_EQ(v.y, 0.7999999f);
    EXPECT_FLOAT_EQ(v.z, 0.0f);
    EXPECT_NEAR(v.length(), 0.9999999f, 1e-7f);
}

TEST(Plane, FromPointsMeasuresSignedDistance)
{
    // The points run counter-clockwise seen from +z, so the normal is +z and the x and y of a
    // measured point do not count. The normalised normal is 0.9999999 long, and the distances
    // carry the same factor.
    Plane plane = Plane::fromPoints({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    plane.normalise();
    EXPECT_NEAR(plane.distance({5.0f, -3.0f, 2.0f}), 2.0f * 0.9999999f, 1e-6f);
    EXPECT_NEAR(plane.distance({0.0f, 0.0f, -1.0f}), -0.9999999f, 1e-6f);
    // Without normalise() the normal is the plain cross product: edges (2,0,0) and (0,2,0) give z
    // = 4, and the point at z = 1 gives d = -4.
    const Plane raw = Plane::fromPoints({0, 0, 1}, {2, 0, 1}, {0, 2, 1});
    EXPECT_FLOAT_EQ(raw.n.z, 4.0f);
    EXPECT_FLOAT_EQ(raw.d, -4.0f);
}

TEST(ListClass, GetsByIndexAndWalks)
{
    int a = 1, b = 2, c = 3;
    ListClass<int> one;
    one.append(&a);
    EXPECT_EQ(one.get(0), &a);
    EXPECT_EQ(one.get(1), nullptr);
    EXPECT_EQ(one.get(-1), nullptr);
    ListClass<int> empty;
    EXPECT_EQ(empty.get(0), nullptr);
    EXPECT_EQ(empty.first(), nullptr);
    ListClass<int> three;
    for (int* item : {&a, &b, &c})
    {
        three.append(item);
    }
    std::vector<int*> walked;
    // first() restarts the walk and a null from next() ends it, so a stored null would stop a loop
    // like this early.
    for (int* item = three.first(); item != nullptr; item = three.next())
    {
        walked.push_back(item);
    }
    EXPECT_EQ(walked, (std::vector<int*>{&a, &b, &c}));
    three.clear();
    EXPECT_EQ(three.first(), nullptr);
}

namespace
{

int gDestroyed = 0;

struct CCounted : RefObject
{
    ~CCounted() override { ++gDestroyed; }
};

} // namespace

TEST(RefObject, ReleaseDestroysAtZero)
{
    // The counter is shared by every CCounted, so it starts from zero here.
    gDestroyed = 0;
    // A new object already holds one reference: addReference() makes two, and the second release()
    // destroys it.
    auto* shared = new CCounted;
    shared->addReference();
    EXPECT_EQ(shared->release(), 1u);
    EXPECT_EQ(gDestroyed, 0);
    EXPECT_EQ(shared->release(), 0u);
    EXPECT_EQ(gDestroyed, 1);

    // Flag bit 0: destroyed in place, its memory is the owner's.
    alignas(CCounted) unsigned char storage[sizeof(CCounted)];
    auto* placed = new (storage) CCounted;
    // This has to come before release(), which would otherwise free stack storage as if it came
    // from new.
    placed->setNotOnHeap();
    EXPECT_TRUE(placed->flag());
    EXPECT_EQ(placed->release(), 0u);
    EXPECT_EQ(gDestroyed, 2);
}

namespace
{

void expectNear(const Vec3& v, const Vec3& expected)
{
    EXPECT_NEAR(v.x, expected.x, 1e-5f);
    EXPECT_NEAR(v.y, expected.y, 1e-5f);
    EXPECT_NEAR(v.z, expected.z, 1e-5f);
}

void expectNear(const Quaternion& q, const Quaternion& expected)
{
    EXPECT_NEAR(q.x, expected.x, 1e-5f);
    EXPECT_NEAR(q.y, expected.y, 1e-5f);
    EXPECT_NEAR(q.z, expected.z, 1e-5f);
    EXPECT_NEAR(q.w, expected.w, 1e-5f);
}

constexpr float HALF_PI = 1.5707963f;
// The sine and cosine of 45 degrees, the half angle a quarter turn stores in a quaternion.
constexpr float ROOT_HALF = 0.70710677f;

} // namespace

TEST(Matrix43, BuildsFramesAndRotations)
{
    // The direction has length 2, yet z still maps to a unit vector: the frame normalises its
    // axes.
    const Matrix43 frame = Matrix43::frame({1, 2, 3}, {0, 0, 2}, {0, 1, 0});
    expectNear(frame.transformVector({1, 0, 0}), {1, 0, 0});
    expectNear(frame.transformVector({0, 0, 1}), {0, 0, 1});
    expectNear(frame.transformPoint({0, 0, 0}), {1, 2, 3});
    const Matrix43 turn = Matrix43::fromAxisAngle({0, 0, 1}, HALF_PI);
    expectNear(turn.transformVector({1, 0, 0}), {0, -1, 0});
    expectNear(turn.transformVector({0, 1, 0}), {1, 0, 0});
    // The third angle takes x towards +y, while the same angle about +z in fromAxisAngle took x to
    // -y. The two builders turn in opposite directions.
    const Matrix43 angles = Matrix43::fromAngles(0, 0, HALF_PI, {4, 5, 6});
    expectNear(angles.transformPoint({1, 0, 0}), {4, 6, 6});
    const Matrix43 tilt = Matrix43::fromAngles(HALF_PI, 0, 0, {0, 0, 0});
    expectNear(tilt.transformVector({1, 0, 0}), {0, 0, 1});
}

TEST(Matrix43, InvertsAndComposesRigidTransforms)
{
    Matrix43 m = Matrix43::fromAxisAngle({0, 1, 0}, 0.7f);
    m.m[3][0] = 3;
    m.m[3][1] = -2;
    m.m[3][2] = 5;
    const Matrix43 back = multiply(m, m.inverse());
    expectNear(back.transformPoint({7, 8, 9}), {7, 8, 9});
    expectNear(m.inverse().transformPoint(m.transformPoint({1, 2, 3})), {1, 2, 3});
    expectNear(m.inverseTransformVector(m.transformVector({1, 2, 3})), {1, 2, 3});
    // The plane y = 1 moves down by 2 to y = -1, so d goes from -1 to 1; the turn about y leaves
    // its normal alone.
    const Plane up = m.transformPlane({{0, 1, 0}, -1});
    expectNear(up.n, {0, 1, 0});
    EXPECT_NEAR(up.d, -1.0f + 2.0f, 1e-5f);
    const Plane again = m.inverseTransformPlane(up);
    EXPECT_NEAR(again.d, -1.0f, 1e-5f);
    // Records of four floats carry a point and one value that passes through; input and output may
    // be the same array. Records of six keep their last two floats.
    float records[12] = {1, 0, 0, 9, 0, 1, 0, 9, 0, 0, 1, 9};
    float six[6] = {0, 0, 0, 0, 41, 42};
    float out6[6] = {};
    m.transformRecords4(records, records, 3);
    m.transformRecords6(out6, six, 1);
    expectNear(Vec3{records[4], records[5], records[6]}, m.transformPoint({0, 1, 0}));
    EXPECT_EQ(records[7], 9.0f);
    expectNear(Vec3{out6[0], out6[1], out6[2]}, {3, -2, 5});
    EXPECT_EQ(out6[4], 41.0f);
    EXPECT_EQ(out6[5], 42.0f);
    Matrix43 scale;
    scale.m[0][0] = 2;
    // scalePoints must ignore the translation: x becomes 2, not 102.
    scale.m[3][0] = 100;
    float point[3] = {1, 2, 3};
    scale.scalePoints(point, point, 1);
    expectNear(Vec3{point[0], point[1], point[2]}, {2, 2, 3});
}

TEST(Quaternion, ConvertsMultipliesAndInterpolates)
{
    const Quaternion quarter = Quaternion::fromAxisAngle({0, 0, 2}, HALF_PI);
    expectNear(quarter, {0, 0, ROOT_HALF, ROOT_HALF});
    expectNear(quarter.toMatrix().toQuaternion(), quarter);
    // This quaternion has length 2, and toMatrix() must still give a pure rotation.
    expectNear(Quaternion{0, 0, 2 * ROOT_HALF, 2 * ROOT_HALF}.toMatrix().transformVector({1, 0, 0}),
               {0, -1, 0});
    expectNear(multiply(Quaternion{1, 0, 0, 0}, Quaternion{0, 1, 0, 0}), {0, 0, 1, 0});
    EXPECT_FLOAT_EQ(dot(quarter, quarter), 1.0f);
    const Quaternion identity;
    expectNear(slerp(identity, quarter, 0.0f), identity);
    expectNear(slerp(identity, quarter, 0.5f), {0, 0, 0.38268343f, 0.9238795f});
    // Opposite quaternions have no single path between them, so a perpendicular one is used;
    // halfway, both weights are sin 45 degrees.
    expectNear(slerp(identity, {0, 0, 0, -1}, 0.5f), {0, 0, -ROOT_HALF, ROOT_HALF});
    // The ends nearly coincide, where dividing by the sine of their angle loses precision; the
    // result must keep about unit length.
    const Quaternion shortest = slerp(identity, {0, 0, 0.0001f, 1}, 0.5f);
    EXPECT_GE(dot(shortest, shortest), 0.99998f);
}
