// SPDX-License-Identifier: MIT
// A save of the progress on a thread of its own, one at a time, so that the window thread
// never waits on the file or on a lock another program holds: the save reads the file
// under the lock, merges and writes, and its result is kept here until the window takes
// it (told through `ready`, on the saving thread, which the window turns into a queued
// call to itself).
#pragma once

#include "curso/Progress.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace curso {

class BackgroundSave {
public:
    BackgroundSave() = default;
    ~BackgroundSave(); // Finish()
    BackgroundSave(const BackgroundSave&) = delete;
    BackgroundSave& operator=(const BackgroundSave&) = delete;

    struct Callbacks {
        std::function<void()> heldLong; // the lock held by another for a while
        std::function<void()> ready;    // the result waits in TakeResult()
    };
    // Starts a save (SaveProgress); only when none is under way (Busy() false).
    void Start(std::string path, Progress window, std::vector<Round> newRounds, Callbacks callbacks,
               std::string carryHistoryFrom = {});
    bool Busy() const { return thread_.joinable(); }
    // Stops waiting for a lock (the save then ends lockBusy) and waits for the thread: a
    // write under way is finished first. The result stays for TakeResult().
    void Finish();
    // The last save's result, once; nothing when it is under way or already taken.
    std::optional<SaveResult> TakeResult();

private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::optional<SaveResult> result_;
    bool done_ = false;
};

} // namespace curso
