#include "platform/CWorkerThreads.h"

#include <atomic>
#include <gtest/gtest.h>
#include <vector>

namespace
{

// Many runs back to back, of few tasks and of many: every task of a run is done exactly once and
// before run returns, whatever the thread count, even while workers still wake from the run before.
TEST(CWorkerThreads, EveryTaskRunsOnceBeforeRunReturns)
{
    for (const int threads : {1, 2, 3, 8})
    {
        SCOPED_TRACE("threads " + std::to_string(threads));
        CWorkerThreads workers(threads);
        EXPECT_EQ(workers.threads(), threads);
        std::vector<std::atomic<int>> done(64);
        for (int round = 0; round < 2000; ++round)
        {
            const int count = round % 7 == 0 ? 64 : round % 5;
            for (std::atomic<int>& d : done)
            {
                d.store(0, std::memory_order_relaxed);
            }
            workers.run(count, [&](int i)
                        { done[static_cast<size_t>(i)].fetch_add(1, std::memory_order_relaxed); });
            for (int i = 0; i < 64; ++i)
            {
                ASSERT_EQ(done[static_cast<size_t>(i)].load(), i < count ? 1 : 0)
                    << "round " << round << ", task " << i;
            }
        }
    }
}

} // namespace
