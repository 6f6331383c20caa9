#include "exporter/Vec3.h"

#include <gtest/gtest.h>

TEST(Vec3, Placeholder)
{
    Vec3 v{3, 4, 0};
    v.normalise();
    EXPECT_NEAR(v.length(), 0.9999999f, 1e-7);
}
