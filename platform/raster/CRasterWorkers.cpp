/*
 * Shares a batch of numbered tasks between parked threads and the caller. run publishes the batch
 * under the mutex and wakes the threads; all of them then draw indices from one atomic counter
 * until it passes the count. The batch lives in shared members, so runs must not overlap.
 */
#include "platform/raster/CRasterWorkers.h"

CRasterWorkers::CRasterWorkers(int threads)
{
    for (int i = 1; i < threads; ++i)
    {
        m_threads.emplace_back([this] { work(); });
    }
}

CRasterWorkers::~CRasterWorkers()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
    {
        thread.join();
    }
}

void CRasterWorkers::run(int count, const std::function<void(int)>& task)
{
    {
        std::lock_guard lock(m_mutex);
        m_task = &task;
        m_count = count;
        m_next.store(0);
        // Every started thread reports back, even one that got no index, so none still reads
        // m_task once run returns.
        m_busy = static_cast<int>(m_threads.size());
        ++m_generation;
    }
    m_wake.notify_all();
    take();
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_busy == 0; });
    m_task = nullptr;
}

void CRasterWorkers::work()
{
    uint64_t seen = 0;
    for (;;)
    {
        {
            std::unique_lock lock(m_mutex);
            // Comparing generations lets a thread that was late to wait still see the new batch,
            // and keeps it from taking the same one twice.
            m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
            if (m_stop)
            {
                return;
            }
            seen = m_generation;
        }
        take();
        std::lock_guard lock(m_mutex);
        if (--m_busy == 0)
        {
            m_done.notify_one();
        }
    }
}

void CRasterWorkers::take()
{
    for (int i = m_next.fetch_add(1); i < m_count; i = m_next.fetch_add(1))
    {
        (*m_task)(i);
    }
}
