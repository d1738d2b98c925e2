// Work spread over threads in fixed slices, so that the result never depends on which thread
// ran what or when.
#pragma once

#include <algorithm>
#include <thread>
#include <vector>

// Threads the compiler uses: the machine's cores, at least one.
inline int compilerThreads() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// Calls work(i) for every i in [0, count), spread over the threads in interleaved slices;
// work(i) must touch only what belongs to i.
template <typename Work> void parallelFor(int count, Work&& work) {
    const int threads = std::min(compilerThreads(), count);
    if (threads <= 1) {
        for (int i = 0; i < count; ++i) {
            work(i);
        }
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&work, t, threads, count] {
            for (int i = t; i < count; i += threads) {
                work(i);
            }
        });
    }
    for (std::thread& thread : pool) {
        thread.join();
    }
}
