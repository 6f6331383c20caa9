#include "physics/CIntegrator.h"

#include <gtest/gtest.h>

namespace
{
// dx/dt = x: every scheme's answer for one step from x = 1 is known by hand.
class CGrowth : public CIntegrator
{
  public:
    CGrowth() : CIntegrator(1) { state[0] = 1.0f; }
    void derivative(const float* at, float* out) override { out[0] = at[0]; }
    float value() const { return state[0]; }
};
} // namespace

TEST(CIntegrator, StepsEachSchemeByItsKnownAnswer)
{
    const float euler = 1.1f;
    const float predictor = 1.11f;      // slope taken at the predicted end: 1 + 0.1 * 1.1
    const float rungeKutta = 1.105171f; // 1 + (0.1 / 6) * (1 + 2 * (1.05 + 1.0525) + 1.10525)
    const struct
    {
        int method;
        float expected;
    } cases[] = {{0, euler}, {1, predictor}, {2, rungeKutta}, {3, predictor}, {-1, predictor}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.method);
        CGrowth growth;
        growth.setMethod(c.method);
        growth.step(0.1f);
        EXPECT_NEAR(growth.value(), c.expected, 1e-6);
        // The second scheme is always the increment: slope at 0.1 (not 1.1), so 1 + 0.01.
        const float before = growth.value();
        growth.stepSecondary(0.1f);
        EXPECT_NEAR(growth.value(), before + 0.01f * before, 1e-6);
    }
}
