/*
 * Spreads the numbered tasks of one run over waiting worker threads and the thread that calls run.
 * run publishes the task, the counts and a new generation; each thread then takes tasks by
 * lowering the shared claim word with compare-and-swap, and run returns once m_left has fallen to
 * zero. The mutex guards the start of a run, the stop flag and the kept exception. Runs share one
 * set of state, so a second must not start, even from inside a task, before the first returns.
 */
#include "platform/CWorkerThreads.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

CWorkerThreads::CWorkerThreads(int threads, std::chrono::microseconds lookOut) : m_lookOut(lookOut)
{
    for (int i = 1; i < threads; ++i)
    {
        m_threads.emplace_back([this] { work(); });
    }
}

CWorkerThreads::~CWorkerThreads()
{
    {
        // Set under the mutex, so that a worker between its check of m_stop and its sleep cannot
        // miss the wake-up.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
    {
        thread.join();
    }
}

template <typename Ready> void CWorkerThreads::watch(Ready ready) const
{
    if (m_lookOut.count() <= 0)
    {
        return;
    }
    const auto until = std::chrono::steady_clock::now() + m_lookOut;
    for (uint32_t i = 1; !ready(); ++i)
    {
#if defined(__SSE2__)
        _mm_pause();
#else
        std::this_thread::yield();
#endif
        // The clock is read only on every 64th turn, to keep the polling cheap; the look-out can
        // overrun by that many turns.
        if (i % 64 == 0 && std::chrono::steady_clock::now() > until)
        {
            return;
        }
    }
}

void CWorkerThreads::run(int count, const std::function<void(int)>& task)
{
    if (count <= 0)
    {
        return;
    }
    uint32_t generation = 0;
    {
        std::lock_guard lock(m_mutex);
        generation = generationOf(m_claim.load(std::memory_order_relaxed)) + 1;
        m_task.store(&task, std::memory_order_relaxed);
        m_count.store(count, std::memory_order_relaxed);
        m_left.store(count, std::memory_order_relaxed);
        m_failed.store(false, std::memory_order_relaxed);
        // Stored last and with release: a thread that acquires this word also sees the task and
        // counts above. Generation 5 with 3 tasks gives 0x0000000500000003.
        m_claim.store(uint64_t{generation} << 32 | static_cast<uint32_t>(count),
                      std::memory_order_release);
    }
    m_wake.notify_all();
    take(generation);
    // The last tasks may still be running on the workers.
    watch([this] { return m_left.load(std::memory_order_acquire) == 0; });
    for (int left = m_left.load(std::memory_order_acquire); left != 0;
         left = m_left.load(std::memory_order_acquire))
    {
        m_left.wait(left, std::memory_order_acquire);
    }
    if (m_failed.load(std::memory_order_relaxed))
    {
        std::exception_ptr error;
        {
            std::lock_guard lock(m_mutex);
            error.swap(m_error);
        }
        std::rethrow_exception(error);
    }
}

void CWorkerThreads::work()
{
    uint32_t seen = 0;
    for (;;)
    {
        // A run seen while watching is taken at once, without the mutex, so that the workers
        // do not queue on it one by one.
        watch([&] { return generationOf(m_claim.load(std::memory_order_relaxed)) != seen; });
        uint32_t generation = generationOf(m_claim.load(std::memory_order_relaxed));
        if (generation == seen)
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock,
                        [&]
                        {
                            generation = generationOf(m_claim.load(std::memory_order_relaxed));
                            return m_stop || generation != seen;
                        });
            if (m_stop)
            {
                return;
            }
        }
        seen = generation;
        take(seen);
    }
}

void CWorkerThreads::take(uint32_t generation)
{
    uint64_t claim = m_claim.load(std::memory_order_acquire);
    for (;;)
    {
        const auto left = static_cast<uint32_t>(claim);
        if (generationOf(claim) != generation || left == 0)
        {
            return;
        }
        // The low half is not zero here, so subtracting 1 never borrows from the generation. On
        // failure claim holds the current word, and the loop checks it afresh.
        if (!m_claim.compare_exchange_weak(claim, claim - 1, std::memory_order_acquire))
        {
            continue;
        }
        // The claim proves its run still going, and the run ends only once this task is done:
        // the task and the count read now are the run's.
        const std::function<void(int)>& task = *m_task.load(std::memory_order_relaxed);
        // With a count of 5, the claim that finds 5 left gets index 0 and the one that finds 1
        // left gets index 4.
        const int index = m_count.load(std::memory_order_relaxed) - static_cast<int>(left);
        if (!m_failed.load(std::memory_order_relaxed))
        {
            runTask(task, index);
        }
        // Tasks passed over after a failure are counted down too, or run would wait forever.
        if (m_left.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            m_left.notify_one();
        }
        claim = m_claim.load(std::memory_order_acquire);
    }
}

void CWorkerThreads::runTask(const std::function<void(int)>& task, int index)
{
    try
    {
        task(index);
    }
    catch (...)
    {
        std::lock_guard lock(m_mutex);
        if (!m_failed.exchange(true, std::memory_order_relaxed))
        {
            m_error = std::current_exception();
        }
    }
}
