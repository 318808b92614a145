// SPDX-License-Identifier: MIT
// The lock that keeps two windows' saves of one progress file apart: an advisory lock on
// "<file>.lock" beside it, taken without waiting so that a caller can keep its own pace.
//
// The lock's name sits in the learner's folder, where a link or someone else's file could
// have been left: it is opened without following a link and trusted only when it is a
// plain file of this user. Anything else is not written through, not removed and not
// trusted; the folder itself is locked in its place (every window of this version does the
// same, so they still keep apart) and `Distrust()` says why, for the learner to clear it.
#pragma once

#include <string>

namespace curso {

class ProgressLock {
public:
    explicit ProgressLock(const std::string& progressPath);
    ~ProgressLock();
    ProgressLock(const ProgressLock&) = delete;
    ProgressLock& operator=(const ProgressLock&) = delete;

    // Takes the lock if no one holds it; false while another process (or open file) does.
    // A file system without locks counts as taken: there is nothing to wait for.
    bool TryLock();
    // Why the lock's name was not trusted, in Portuguese; empty when it was.
    const std::string& Distrust() const { return distrust_; }

private:
    int fd_ = -1;
    std::string distrust_;
};

} // namespace curso
