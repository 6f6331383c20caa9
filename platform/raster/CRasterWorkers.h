#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed set of threads that share out numbered tasks; the calling thread takes part, so a set
// of n threads starts n - 1 of its own. They wait between runs and stop with the set.
class CRasterWorkers
{
  public:
    explicit CRasterWorkers(int threads);
    ~CRasterWorkers();
    CRasterWorkers(const CRasterWorkers&) = delete;
    CRasterWorkers& operator=(const CRasterWorkers&) = delete;

    int threads() const { return static_cast<int>(m_threads.size()) + 1; }

    // Runs task(0) .. task(count - 1), each once on some thread, and returns when all are done.
    void run(int count, const std::function<void(int)>& task);

  private:
    void work();
    void take();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::vector<std::thread> m_threads;
    const std::function<void(int)>* m_task = nullptr;
    int m_count = 0;
    std::atomic<int> m_next{0};
    int m_busy = 0;
    uint64_t m_generation = 0;
    bool m_stop = false;
};
