#include "db/disposal.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ruduzav {

namespace {

class Worker
{
public:
    Worker() : m_thread([this] { run(); })
    {
#if defined(__GLIBC__)
        // glibc raises its thresholds for giving memory back each time a large block is freed, until freed
        // results stay with the program: a second search of 100k rows left the memory of two. Fixed at
        // their first values, freed memory goes back to the system.
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
    }
    ~Worker()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void add(std::function<void()> job)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.push_back(std::move(job));
            ++m_pending;
        }
        m_wake.notify_all();
    }

    void waitIdle()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait(lock, [this] { return m_pending == 0; });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_jobs.empty()) {
                return;
            }
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            const bool last = m_jobs.empty();
            lock.unlock();
            job();
            job = nullptr;
#if defined(__GLIBC__)
            // What is freed inside glibc's arenas (a result read on another thread lies in an arena of its
            // own) goes back as well.
            if (last) {
                malloc_trim(0);
            }
#endif
            lock.lock();
            m_pending -= 1;
            if (m_pending == 0) {
                m_idle.notify_all();
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    int m_pending = 0;
    bool m_stop = false;
    std::thread m_thread;
};

Worker& worker()
{
    static Worker instance;
    return instance;
}

} // namespace

void Disposal::enqueue(std::function<void()> job)
{
    worker().add(std::move(job));
}

void Disposal::start()
{
    worker();
}

void Disposal::waitIdle()
{
    worker().waitIdle();
}

} // namespace ruduzav
