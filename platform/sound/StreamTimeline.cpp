// SPDX-License-Identifier: MIT
#include "platform/sound/StreamTimeline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform {

std::int64_t StreamTimeline::Frames(double seconds) const {
    return std::llround(seconds * rate_);
}

std::int64_t StreamTimeline::SlewFrames() const {
    return std::max<std::int64_t>(1, Frames(limits_.slewSeconds));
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
    const std::int64_t behind = playingFrame - FrameAt(now);
    std::int64_t correction = 0;
    const bool beyondTolerance = std::abs(behind) > Frames(limits_.toleranceSeconds);
    if (ranDry || std::abs(behind) >= Frames(limits_.jumpSeconds) || (beyondTolerance && !inRhythm))
        correction = behind;
    else if (beyondTolerance)
        correction = std::clamp<std::int64_t>(behind, -SlewFrames(), SlewFrames());
    anchorFrame_ += correction;
    return correction;
}

} // namespace platform
