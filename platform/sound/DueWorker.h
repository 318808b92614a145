// SPDX-License-Identifier: MIT
// A thread for work that waits on something slow (the sound server), kept off the
// caller's thread: it runs its one job when rung, and again at the moment the job's last
// run named. The job decides what is due each time it runs; the worker keeps nothing of
// its own but whether it was rung.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class DueWorker {
public:
    using Time = std::chrono::steady_clock::time_point;
    static constexpr Time Never = Time::max();

    // The job returns when it wants to run again unless rung before (Never: only when
    // rung). It first runs at the first ring.
    explicit DueWorker(std::function<Time()> job);
    ~DueWorker();
    DueWorker(const DueWorker&) = delete;
    DueWorker& operator=(const DueWorker&) = delete;

    // Runs the job soon: at once when it is waiting, else right after the run in progress.
    void Ring();
    // Ends the thread once a run in progress is over; the job never runs after this.
    void Stop();

private:
    void Run();

    std::function<Time()> job_;
    std::mutex mutex_;
    std::condition_variable bell_;
    bool rung_ = false, ending_ = false; // (mutex_)
    std::thread thread_;
};

} // namespace platform
