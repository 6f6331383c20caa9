#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed set of threads that share out numbered tasks; the calling thread takes part, so a set
// of n threads starts n - 1 of its own. They wait between runs and stop with the set. With a
// look-out, a worker done with a run watches for the next one that long before it sleeps, and
// the calling thread done with its tasks watches that long for the others' end: for runs that
// follow each other closely, where a thread put to sleep can take longer to wake than a short
// run takes.
class CWorkerThreads
{
  public:
    explicit CWorkerThreads(int threads, std::chrono::microseconds lookOut = {});
    ~CWorkerThreads();
    CWorkerThreads(const CWorkerThreads&) = delete;
    CWorkerThreads& operator=(const CWorkerThreads&) = delete;

    int threads() const { return static_cast<int>(m_threads.size()) + 1; }

    // Runs task(0) .. task(count - 1), each once on some thread, and returns as soon as all are
    // done: a worker that wakes late finds the run over and goes back to waiting. A task that
    // throws has the tasks not yet started passed over; run then returns once the tasks already
    // running are done, and throws the first exception on the calling thread.
    void run(int count, const std::function<void(int)>& task);

  private:
    void work();
    // Returns once `ready` holds, or after the look-out without it.
    template <typename Ready> void watch(Ready ready) const;
    // Takes tasks of run `generation` until none of them is left.
    void take(uint32_t generation);
    // Runs one task; an exception it throws is kept for run, the first of the run only.
    void runTask(const std::function<void(int)>& task, int index);
    static uint32_t generationOf(uint64_t claim) { return static_cast<uint32_t>(claim >> 32); }

    const std::chrono::microseconds m_lookOut;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::thread> m_threads;
    // The run's task and count, set before its generation is.
    std::atomic<const std::function<void(int)>*> m_task{nullptr};
    std::atomic<int> m_count{0};
    bool m_stop = false;
    // The run's number (its generation) in the high half and its tasks not yet taken in the low
    // one, so that a claim made for a finished run never takes a task of the next; the tasks are
    // taken in order, the next one being the count less those left. The high half changes only
    // under the mutex, where sleeping workers read it to see a new run.
    std::atomic<uint64_t> m_claim{0};
    std::atomic<int> m_left{0};        // the run's tasks not yet done
    std::atomic<bool> m_failed{false}; // a task of the run has thrown
    std::exception_ptr m_error;        // the run's first exception, under the mutex
};
