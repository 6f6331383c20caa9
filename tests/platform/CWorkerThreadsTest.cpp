#include "platform/CWorkerThreads.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// Many runs back to back, of few tasks and of many: every task of a run is done exactly once, by
// that run's task, and before run returns, whatever the thread count and look-out, even while
// workers still wake from the run before or watch for the next.
TEST(CWorkerThreads, EveryTaskRunsOnceBeforeRunReturns)
{
    for (const int threads : {1, 2, 3, 8})
        for (const int lookOut : {0, 100})
        {
            SCOPED_TRACE("threads " + std::to_string(threads) + ", look-out " +
                         std::to_string(lookOut));
            CWorkerThreads workers(threads, std::chrono::microseconds(lookOut));
            EXPECT_EQ(workers.threads(), threads);
            std::vector<std::atomic<int>> done(64);
            std::vector<std::atomic<int>> doneIn(64); // the round whose task did it
            for (int round = 0; round < 2000; ++round)
            {
                const int count = round % 7 == 0 ? 64 : round % 5;
                for (std::atomic<int>& d : done)
                {
                    d.store(0, std::memory_order_relaxed);
                }
                const std::function<void(int)> task = [&done, &doneIn, round](int i)
                {
                    done[static_cast<size_t>(i)].fetch_add(1, std::memory_order_relaxed);
                    doneIn[static_cast<size_t>(i)].store(round, std::memory_order_relaxed);
                };
                workers.run(count, task);
                for (int i = 0; i < 64; ++i)
                {
                    ASSERT_EQ(done[static_cast<size_t>(i)].load(), i < count ? 1 : 0)
                        << "round " << round << ", task " << i;
                    if (i < count)
                    {
                        ASSERT_EQ(doneIn[static_cast<size_t>(i)].load(), round) << "task " << i;
                    }
                }
            }
        }
}

// Tasks that throw, on the calling thread and on the workers: run throws the first exception on
// the calling thread once every task that started has ended, runs no task twice, and the set
// runs the next run whole.
TEST(CWorkerThreads, ATaskThatThrowsEndsTheRunOnTheCallingThreadOnceTheOthersAreDone)
{
    for (const int threads : {1, 2, 3, 8})
    {
        SCOPED_TRACE("threads " + std::to_string(threads));
        CWorkerThreads workers(threads);
        for (int round = 0; round < 200; ++round)
        {
            std::vector<std::atomic<int>> started(64);
            std::atomic<int> ended{0};
            const auto task = [&](int i)
            {
                started[static_cast<size_t>(i)].fetch_add(1, std::memory_order_relaxed);
                // Long enough that the other threads are still in their tasks when one throws.
                volatile int spin = 0;
                for (int k = 0; k < 2000; ++k)
                {
                    spin = spin + k;
                }
                if (i % 8 == round % 8)
                {
                    ended.fetch_add(1, std::memory_order_relaxed);
                    throw std::runtime_error("task " + std::to_string(i));
                }
                ended.fetch_add(1, std::memory_order_relaxed);
            };
            std::string caught;
            try
            {
                workers.run(64, task);
            }
            catch (const std::runtime_error& error)
            {
                caught = error.what();
            }
            int runs = 0;
            for (std::atomic<int>& s : started)
            {
                ASSERT_LE(s.load(), 1) << "round " << round;
                runs += s.load();
            }
            ASSERT_EQ(ended.load(), runs) << "round " << round;
            ASSERT_EQ(caught.rfind("task ", 0), 0u) << "round " << round;
            const int thrower = std::stoi(caught.substr(5));
            ASSERT_EQ(thrower % 8, round % 8);
            ASSERT_EQ(started[static_cast<size_t>(thrower)].load(), 1);
            std::vector<std::atomic<int>> done(16);
            workers.run(16, [&](int i)
                        { done[static_cast<size_t>(i)].fetch_add(1, std::memory_order_relaxed); });
            for (std::atomic<int>& d : done)
            {
                ASSERT_EQ(d.load(), 1) << "round " << round;
            }
        }
    }
}

} // namespace
