// SPDX-License-Identifier: MIT
#include "platform/sound/DueWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace {

using namespace std::chrono_literals;
using platform::DueWorker;
using Steady = std::chrono::steady_clock;

// Counts the job's runs; waits for a count with a deadline far beyond any scheduling delay.
struct Runs {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    DueWorker::Time next = DueWorker::Never;

    DueWorker::Time Ran() {
        const std::lock_guard guard(mutex);
        ++count;
        changed.notify_all();
        return std::exchange(next, DueWorker::Never);
    }
    bool Reached(int wanted) {
        std::unique_lock guard(mutex);
        return changed.wait_for(guard, 5s, [&] { return count >= wanted; });
    }
    int Count() {
        const std::lock_guard guard(mutex);
        return count;
    }
};

TEST(DueWorker, RunsItsJobWhenRungAndWhenTheLastRunSaidSoOnly) {
    Runs runs;
    DueWorker worker([&] { return runs.Ran(); });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(runs.Count(), 0) << "not before the first ring";
    worker.Ring();
    ASSERT_TRUE(runs.Reached(1));
    {
        const std::lock_guard guard(runs.mutex);
        runs.next = Steady::now() + 20ms; // the next run asks for one more, unrung
    }
    worker.Ring();
    ASSERT_TRUE(runs.Reached(3)) << "the run it named came";
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(runs.Count(), 3) << "Never: no run until rung";
}

TEST(DueWorker, StopsWhileWaitingAndNeverRunsAfter) {
    Runs runs;
    DueWorker worker([&] { return runs.Ran(); });
    {
        const std::lock_guard guard(runs.mutex);
        runs.next = Steady::now() + 1h;
    }
    worker.Ring();
    ASSERT_TRUE(runs.Reached(1));
    worker.Stop(); // returns although a run is due an hour from now
    worker.Ring();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(runs.Count(), 1);
}

} // namespace
