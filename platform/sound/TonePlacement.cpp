// SPDX-License-Identifier: MIT
#include "platform/sound/TonePlacement.h"

#include <algorithm>

namespace platform {

std::int64_t TonePlacement::Start(const Schedule::Moment& scheduled, Time now,
                                  std::optional<std::int64_t> taken) const {
    // Outside a rhythm and without a key's moment, the tone sounds from the call, after
    // its own work (decoding the image), so that it lasts exactly until its stop.
    const std::int64_t start =
        scheduled.rhythm
            ? timeline_.FrameAt(scheduled.at) + timeline_.Frames(RhythmLeadSeconds) + half_
            : KeyFrame(scheduled.stamped ? scheduled.at : now, now);
    return AfterTaken(start, taken);
}

std::int64_t TonePlacement::AfterTaken(std::int64_t frame,
                                       std::optional<std::int64_t> taken) const {
    if (!taken) return frame;
    return std::max(frame, *taken + timeline_.Frames(TakenMarginSeconds) + half_);
}

std::int64_t TonePlacement::KeyFrame(Time asked, Time now) const {
    return std::max(timeline_.FrameAt(asked) + timeline_.Frames(KeyLeadSeconds),
                    timeline_.FrameAt(now) + timeline_.Frames(LeastLeadSeconds)) +
           half_;
}

} // namespace platform
