// SPDX-License-Identifier: MIT
// Whether a sound server answers, followed as it changes: a link of its own to the server,
// with no stream, which the server closes the moment it goes away. Without a server it is
// tried again every ReconnectInterval, so that a server that comes back is seen within
// about that long; with one, nothing wakes at rest.
//
// The sound service itself only learns of a lost server at the next sound it is asked for;
// a window that says "no sound" must know before the user presses anything.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class SoundServerWatch {
public:
    static constexpr auto ReconnectInterval = std::chrono::seconds(1);
    // A server that takes the link but does not answer within this long counts as absent.
    static constexpr auto AnswerLimit = std::chrono::milliseconds(700);

    // `changed` runs on the watch's own thread, first when the first try has an answer
    // (at once when no server is there), then at each change.
    SoundServerWatch(std::string applicationName, std::function<void(bool available)> changed);
    ~SoundServerWatch();
    SoundServerWatch(const SoundServerWatch&) = delete;
    SoundServerWatch& operator=(const SoundServerWatch&) = delete;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
