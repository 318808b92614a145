// SPDX-License-Identifier: MIT
#include "curso/BackgroundSave.h"

#include <utility>

namespace curso {

// Runs SaveProgress on one worker thread and passes its result back under a mutex. Start joins any
// earlier thread, clears the result and launches a thread that owns its inputs; that thread stores
// the result, sets done_ and then calls ready. Busy() stays true until TakeResult or Finish joins
// the thread, even when the save itself has ended.
BackgroundSave::~BackgroundSave() {
    Finish();
}

void BackgroundSave::Start(std::string path, Progress window, std::vector<Round> newRounds,
                           Callbacks callbacks, std::string carryHistoryFrom) {
    Finish(); // a result not taken yet is replaced by this save's
    stop_ = false;
    {
        const std::lock_guard lock(mutex_);
        result_.reset();
        done_ = false;
    }
    thread_ = std::thread([this, path = std::move(path), window = std::move(window),
                           newRounds = std::move(newRounds), callbacks = std::move(callbacks),
                           carry = std::move(carryHistoryFrom)] {
        LockWait wait{[this] { return !stop_.load(); }, callbacks.heldLong};
        SaveResult result = SaveProgress(path, window, newRounds, wait, carry);
        {
            const std::lock_guard lock(mutex_);
            result_ = std::move(result);
            done_ = true;
        }
        // Called with the mutex released and done_ set, since TakeResult locks the same mutex.
        if (callbacks.ready) callbacks.ready();
    });
}

void BackgroundSave::Finish() {
    if (!thread_.joinable()) return;
    stop_ = true;
    thread_.join();
}

std::optional<SaveResult> BackgroundSave::TakeResult() {
    const std::lock_guard lock(mutex_);
    if (!done_) return std::nullopt;
    // A thread cannot join itself, so a call made from `ready` leaves the join to a later call.
    if (thread_.joinable() && std::this_thread::get_id() != thread_.get_id()) {
        // The thread has said its last word; it ends on its own at once.
        thread_.join();
    }
    return std::exchange(result_, std::nullopt);
}

} // namespace curso
