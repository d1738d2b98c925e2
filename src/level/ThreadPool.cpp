#include "level/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// The nice value of a background thread: it gets about a tenth of a core a thread of the
// default priority wants.
[[maybe_unused]] constexpr int BACKGROUND_NICE = 10;

std::atomic<bool> workersInBackground{false};

// A call of runSlices: its slices are claimed one by one, under the pool's lock.
struct Job {
    const std::function<void(int)>* slice = nullptr;
    int slices = 0;
    int next = 0;
    int done = 0;
};

class ThreadPool {
public:
    explicit ThreadPool(int threads) { start(threads); }

    void run(int slices, const std::function<void(int)>& slice) {
        Job job{&slice, slices};
        std::unique_lock<std::mutex> lock(mutex);
        // cppcheck-suppress danglingLifetime ; its last slice is claimed before this returns
        jobs.push_back(&job);
        changed.notify_all();
        // The caller's own slices first: then its wait depends only on slices already running.
        while (job.next < job.slices) {
            runSlice(job, lock);
        }
        while (job.done < job.slices) {
            if (jobs.empty()) {
                changed.wait(lock);
            } else {
                runSlice(*jobs.front(), lock);
            }
        }
    }

    // Stops the workers (each after the slice it runs; callers finish their own jobs) and starts
    // threads − 1 new ones.
    void resize(int threads) {
        std::unique_lock<std::mutex> lock(mutex);
        stopping = true;
        changed.notify_all();
        lock.unlock();
        for (std::thread& worker : workers) {
            worker.join();
        }
        workers.clear();
        stopping = false;
        start(threads);
    }

private:
    void start(int threads) {
        for (int t = 1; t < threads; ++t) {
            workers.emplace_back([this] {
                if (workersInBackground) {
                    lowerThreadPriority();
                }
                work();
            });
        }
    }

    void work() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            if (jobs.empty()) {
                changed.wait(lock);
            } else {
                runSlice(*jobs.front(), lock);
            }
        }
    }

    // Claims the job's next slice, runs it without the lock and counts it done.
    void runSlice(Job& job, std::unique_lock<std::mutex>& lock) {
        const int s = job.next++;
        if (job.next == job.slices) {
            jobs.erase(std::find(jobs.begin(), jobs.end(), &job));
        }
        lock.unlock();
        (*job.slice)(s);
        lock.lock();
        job.done += 1;
        if (job.done == job.slices) {
            changed.notify_all();
        }
    }

    std::mutex mutex;
    // Signalled when a job arrives, when one is done and when the workers are to stop.
    std::condition_variable changed;
    // Jobs with slices nobody has claimed yet, oldest first.
    std::deque<Job*> jobs;
    std::vector<std::thread> workers;
    bool stopping = false;
};

std::atomic<int> requestedThreads{0};

// Held while the pool is made or resized; slices never take it, so a resize can wait for them.
std::mutex poolMutex;
// Made on first use and never destroyed: its workers wait on it until the process ends, so no
// join at exit can hang.
std::atomic<ThreadPool*> sharedPool{nullptr};

ThreadPool& pool() {
    ThreadPool* made = sharedPool;
    if (made != nullptr) {
        return *made;
    }
    const std::lock_guard<std::mutex> lock(poolMutex);
    if (sharedPool == nullptr) {
        sharedPool = new ThreadPool(workerThreads());
    }
    return *sharedPool;
}

} // namespace

void setWorkerThreads(int n) {
    const int before = workerThreads();
    requestedThreads = std::max(0, n);
    const std::lock_guard<std::mutex> lock(poolMutex);
    ThreadPool* made = sharedPool;
    if (made != nullptr && workerThreads() != before) {
        made->resize(workerThreads());
    }
}

void setWorkersInBackground() {
    if (workersInBackground.exchange(true)) {
        return;
    }
    const std::lock_guard<std::mutex> lock(poolMutex);
    if (ThreadPool* made = sharedPool) {
        made->resize(workerThreads());
    }
}

void lowerThreadPriority() {
#if defined(_WIN32)
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#else
    // Linux keeps a nice value per thread, and 0 names the calling one.
    setpriority(PRIO_PROCESS, 0, BACKGROUND_NICE);
#endif
}

int workerThreads() {
    const int requested = requestedThreads;
    return requested > 0 ? requested
                         : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void runSlices(int slices, const std::function<void(int)>& slice) {
    if (slices <= 1) {
        for (int s = 0; s < slices; ++s) {
            slice(s);
        }
        return;
    }
    pool().run(slices, slice);
}
