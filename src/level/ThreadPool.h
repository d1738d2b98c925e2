// One set of worker threads for the level compiler and the light baker, started on first use and
// kept: work is handed out in fixed interleaved slices, so that a result never depends on which
// thread ran what or when, and the calling thread takes slices too.
#pragma once

#include <algorithm>
#include <functional>

// Threads that parallelFor spreads work over, the caller included: n >= 1, or 0 for all of the
// machine's cores. Not to be called from inside a parallelFor.
void setWorkerThreads(int n);
int workerThreads();

// From now on the workers give way to the program's other threads when both want a core: each
// lowers its own priority (lowerThreadPriority) as it starts. For good, as a process without
// privileges cannot raise a thread's priority again; not to be called from inside a parallelFor.
void setWorkersInBackground();

// Lowers the calling thread's scheduling priority below the program's other threads', for good.
void lowerThreadPriority();

// Runs slice(s) for every s in [0, slices) on the pool's threads and the caller's, and returns
// when all are done. A slice may itself call runSlices or parallelFor: a thread that waits for
// its slices runs queued ones meanwhile, so nested work never waits on a busy pool.
void runSlices(int slices, const std::function<void(int)>& slice);

// Calls work(i) for every i in [0, count), spread over the threads in interleaved slices;
// work(i) must touch only what belongs to i.
template <typename Work> void parallelFor(int count, Work&& work) {
    const int threads = std::min(workerThreads(), count);
    if (threads <= 1) {
        for (int i = 0; i < count; ++i) {
            work(i);
        }
        return;
    }
    runSlices(threads, [&work, threads, count](int t) {
        for (int i = t; i < count; i += threads) {
            work(i);
        }
    });
}
