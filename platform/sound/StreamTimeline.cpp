// SPDX-License-Identifier: MIT
#include "platform/sound/StreamTimeline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform {

std::int64_t StreamTimeline::Frames(double seconds) const {
    return std::llround(seconds * rate_);
}

std::int64_t StreamTimeline::FrameAt(Time t) const {
    const double since = std::chrono::duration<double>(t - anchorTime_).count();
    return anchorFrame_ + Frames(since);
}

std::int64_t StreamTimeline::Observe(std::int64_t playingFrame, Time now, bool ranDry,
                                     bool inRhythm) {
    if (!anchored_) {
        anchored_ = true;
        anchorTime_ = now;
        anchorFrame_ = playingFrame;
        return 0;
    }
    // Positive when the server is further on than the timeline says. At 48000 Hz the tolerance is
    // 144 frames and a jump 2400: a report 200 ahead moves the anchor only outside a rhythm, one
    // 3000 ahead moves it even within one.
    const std::int64_t behind = playingFrame - FrameAt(now);
    const bool jumped = ranDry || std::abs(behind) >= Frames(JumpSeconds);
    const bool drifted = !inRhythm && std::abs(behind) > Frames(ToleranceSeconds);
    const std::int64_t correction = jumped || drifted ? behind : 0;
    // Only the frame moves: `anchorTime_` stays, so every later FrameAt shifts by exactly this
    // correction.
    anchorFrame_ += correction;
    return correction;
}

} // namespace platform
