// SPDX-License-Identifier: MIT
// The temporary files a file is written to before it takes its name, and how none of them
// outlives its writer.
//
// A temporary is a hidden file beside the final name, ".NAME.quivel-XXXXXX" (or
// ".quivel-XXXXXX" where that would be too long for a name), created inside an open
// folder. While its writer lives it holds an exclusive flock on it, and its name sits in a
// fixed table: a signal that ends the process (TERM, INT, HUP and the others that can be
// caught) removes every live temporary from the handler itself, then ends the process as
// the signal would have. A process ended by SIGKILL or a power cut leaves its temporaries
// behind; the next writer in that folder (and the course at its start) removes those of
// ours that nobody holds: hidden names of our pattern, regular files of this user, that
// take the lock at once. A writer that is still running holds the lock, so its file stays.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

// Whether `name` is one our temporaries are made with.
bool IsTemporaryName(std::string_view name);

// A temporary file inside an open folder: created empty (mode 0600), locked, and removed
// when this object goes, unless it was given its final name first.
class LiveTemporary {
public:
    LiveTemporary() = default;
    ~LiveTemporary();
    LiveTemporary(const LiveTemporary&) = delete;
    LiveTemporary& operator=(const LiveTemporary&) = delete;

    // Creates the temporary for `finalName` in the folder `folder` (an open descriptor,
    // kept open by this object). False, with errno set, when it cannot be created.
    bool Create(int folder, std::string_view finalName);

    int Fd() const { return fd_; }
    const std::string& Name() const { return name_; }
    // The temporary has been renamed (or its name now holds something else that is not
    // ours to remove): it is no longer removed on a signal or by this object.
    void Forget();

private:
    int folder_ = -1;
    int fd_ = -1;
    int slot_ = -1;
    std::string name_;
};

// Holds back the ending of the process by a caught signal while a set of files changes
// names, so that a signal finds the set either before or after; the signal then takes
// effect when this object goes.
class SignalsHeldBack {
public:
    SignalsHeldBack();
    ~SignalsHeldBack();
    SignalsHeldBack(const SignalsHeldBack&) = delete;
    SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;
};

// Removes from the open folder `folder` the temporaries of ours that no writer holds.
void RemoveLeftoverTemporaries(int folder);
void RemoveLeftoverTemporaries(const std::string& folder);

} // namespace platform
