// SPDX-License-Identifier: MIT
#include "platform/sound/TonePlacement.h"

#include <algorithm>

namespace platform {

std::int64_t TonePlacement::Start(const Schedule::Moment& scheduled, Time now,
                                  std::optional<std::int64_t> taken) {
    if (scheduled.rhythm)
        return AfterTaken(
            timeline_.FrameAt(scheduled.at) + timeline_.Frames(RhythmLeadSeconds) + half_, taken);
    // Outside a rhythm and without a key's moment, the tone sounds from the call, after
    // its own work (decoding the image), so that it lasts exactly until its stop.
    const Time asked = AskedAt(scheduled, now);
    const std::int64_t start =
        AfterTaken(KeyFrame(asked, now, timeline_.Frames(KeyLeadSeconds)), taken);
    keyLead_ = start - half_ - timeline_.FrameAt(asked);
    return start;
}

std::int64_t TonePlacement::KeyStop(Time asked, Time now, std::optional<std::int64_t> taken) const {
    return AfterTaken(KeyFrame(asked, now, keyLead_), taken);
}

std::int64_t TonePlacement::AfterTaken(std::int64_t frame,
                                       std::optional<std::int64_t> taken) const {
    if (!taken) return frame;
    return std::max(frame, *taken + timeline_.Frames(TakenMarginSeconds) + half_);
}

std::int64_t TonePlacement::KeyFrame(Time asked, Time now, std::int64_t lead) const {
    return std::max(timeline_.FrameAt(asked) + lead,
                    timeline_.FrameAt(now) + timeline_.Frames(LeastLeadSeconds)) +
           half_;
}

} // namespace platform
