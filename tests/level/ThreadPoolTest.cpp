// The shared pool of worker threads: every index runs once in its fixed slice, whatever the
// thread count, and work that starts more work inside a slice finishes.
#include "level/ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace {

// The calling thread's scheduling priority, larger for a thread that gives way sooner.
int priorityOfThisThread() {
#if defined(_WIN32)
    return -GetThreadPriority(GetCurrentThread());
#else
    return getpriority(PRIO_PROCESS, 0);
#endif
}

// Restores the thread count a test changed.
class ThreadPoolTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { setWorkerThreads(GetParam()); }
    void TearDown() override { setWorkerThreads(0); }
};

TEST_P(ThreadPoolTest, EveryIndexRunsOnceInItsInterleavedSlice) {
    const int count = 1000;
    std::vector<int> runs(count, 0);
    std::vector<std::thread::id> ranBy(count);
    parallelFor(count, [&](int i) {
        runs[i] += 1;
        ranBy[i] = std::this_thread::get_id();
    });
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(runs[i], 1) << "index " << i;
    }
    // Slice t holds t, t + threads, t + 2 · threads…: all of a slice on one thread.
    const int threads = std::min(workerThreads(), count);
    for (int i = threads; i < count; ++i) {
        ASSERT_EQ(ranBy[i], ranBy[i - threads]) << "index " << i;
    }
}

TEST_P(ThreadPoolTest, NestedCallsFinish) {
    // Three levels deep, each slice starting more slices than there are threads, the way the
    // tree builder splits a node into two subtrees built side by side.
    const int outer = 3 * workerThreads() + 1;
    const int middle = 7;
    const int inner = 2 * workerThreads() + 3;
    std::vector<std::atomic<int>> runs(static_cast<size_t>(outer * middle * inner));
    parallelFor(outer, [&](int a) {
        parallelFor(middle, [&](int b) {
            parallelFor(inner, [&](int c) { runs[(a * middle + b) * inner + c] += 1; });
        });
    });
    for (size_t i = 0; i < runs.size(); ++i) {
        ASSERT_EQ(runs[i], 1) << "index " << i;
    }
}

TEST_P(ThreadPoolTest, CallsFromSeveralThreadsAtOnceFinish) {
    // A background rebuild and the program may both hand work to the pool.
    const int callers = 4;
    const int count = 500;
    std::vector<std::vector<int>> runs(callers, std::vector<int>(count, 0));
    std::vector<std::thread> threads;
    for (int k = 0; k < callers; ++k) {
        threads.emplace_back([&runs, k] {
            for (int round = 0; round < 20; ++round) {
                parallelFor(count, [&](int i) { runs[k][i] += 1; });
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int k = 0; k < callers; ++k) {
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(runs[k][i], 20) << "caller " << k << " index " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, ThreadPoolTest, ::testing::Values(1, 2, 8, 0));

TEST(ThreadPool, ThreadCountSetting) {
    setWorkerThreads(3);
    EXPECT_EQ(workerThreads(), 3);
    std::set<std::thread::id> seen;
    std::mutex lock;
    // Three slices of many indices each: at most three threads, the caller among them.
    parallelFor(3000, [&](int) {
        const std::lock_guard<std::mutex> hold(lock);
        seen.insert(std::this_thread::get_id());
    });
    EXPECT_LE(seen.size(), 3U);
    setWorkerThreads(0);
    EXPECT_EQ(workerThreads(), std::max(1, static_cast<int>(std::thread::hardware_concurrency())));
    setWorkerThreads(-5);
    EXPECT_GE(workerThreads(), 1);
    setWorkerThreads(0);
}

// The reload's build gives the frames the cores: once the workers are in the background, every
// slice a worker runs runs below the caller's priority, and the caller keeps its own.
TEST(ThreadPool, BackgroundWorkersRunBelowTheCallersPriority) {
    const int callers = priorityOfThisThread();
    int lowered = callers;
    std::thread([&] {
        lowerThreadPriority();
        lowered = priorityOfThisThread();
    }).join();
    ASSERT_GT(lowered, callers);
    EXPECT_EQ(priorityOfThisThread(), callers);

    setWorkerThreads(4);
    setWorkersInBackground();
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex lock;
    std::set<int> workerPriorities;
    // Slices long enough that the workers take some while the caller runs its first.
    parallelFor(4, [&](int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (std::this_thread::get_id() != caller) {
            const int priority = priorityOfThisThread();
            const std::lock_guard<std::mutex> hold(lock);
            workerPriorities.insert(priority);
        }
    });
    EXPECT_EQ(priorityOfThisThread(), callers);
    EXPECT_FALSE(workerPriorities.empty());
    for (const int priority : workerPriorities) {
        EXPECT_EQ(priority, lowered);
    }
    setWorkerThreads(0);
}

} // namespace
