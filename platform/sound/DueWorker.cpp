// SPDX-License-Identifier: MIT
#include "platform/sound/DueWorker.h"

#include <utility>

namespace platform {

// Runs the job on one thread that sleeps until a ring, the job's named time or the end. The flags
// change under the mutex; the job runs outside it, so Ring never waits for a job.
DueWorker::DueWorker(std::function<Time()> job)
    : job_(std::move(job)), thread_([this] { Run(); }) {}

DueWorker::~DueWorker() {
    Stop();
}

void DueWorker::Ring() {
    {
        const std::lock_guard guard(mutex_);
        rung_ = true;
    }
    bell_.notify_one();
}

void DueWorker::Stop() {
    {
        const std::lock_guard guard(mutex_);
        ending_ = true;
    }
    bell_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void DueWorker::Run() {
    Time due = Never;
    std::unique_lock guard(mutex_);
    for (;;) {
        while (!rung_ && !ending_ && std::chrono::steady_clock::now() < due) {
            if (due == Never)
                bell_.wait(guard);
            else
                bell_.wait_until(guard, due);
        }
        if (ending_) return;
        // Cleared before the job runs, so a ring during the run brings another.
        rung_ = false;
        guard.unlock();
        due = job_();
        guard.lock();
    }
}

} // namespace platform
