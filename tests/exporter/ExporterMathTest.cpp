#include "exporter/ListClass.h"
#include "exporter/RefObject.h"
#include "exporter/Vec3.h"

#include <gtest/gtest.h>
#include <new>

TEST(Vec3, NormalisesJustBelowUnitLength)
{
    Vec3 v{3.0f, 4.0f, 0.0f};
    v.normalise();
    EXPECT_FLOAT_EQ(v.x, 0.5999999f);
    EXPECT_FLOAT_EQ(v.y, 0.7999999f);
    EXPECT_FLOAT_EQ(v.z, 0.0f);
    EXPECT_NEAR(v.length(), 0.9999999f, 1e-7f);
}

TEST(Plane, FromPointsMeasuresSignedDistance)
{
    Plane plane = Plane::fromPoints({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    plane.normalise();
    EXPECT_NEAR(plane.distance({5.0f, -3.0f, 2.0f}), 2.0f * 0.9999999f, 1e-6f);
    EXPECT_NEAR(plane.distance({0.0f, 0.0f, -1.0f}), -0.9999999f, 1e-6f);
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
    gDestroyed = 0;
    auto* shared = new CCounted;
    shared->addReference();
    EXPECT_EQ(shared->release(), 1u);
    EXPECT_EQ(gDestroyed, 0);
    EXPECT_EQ(shared->release(), 0u);
    EXPECT_EQ(gDestroyed, 1);

    // Flag bit 0: destroyed in place, its memory is the owner's.
    alignas(CCounted) unsigned char storage[sizeof(CCounted)];
    auto* placed = new (storage) CCounted;
    placed->setNotOnHeap();
    EXPECT_TRUE(placed->flag());
    EXPECT_EQ(placed->release(), 0u);
    EXPECT_EQ(gDestroyed, 2);
}
