// SPDX-License-Identifier: MIT
#include "platform/sound/TonePlacement.h"

#include <algorithm>

namespace platform {

std::int64_t TonePlacement::Start(const Schedule::Moment& scheduled, Time now,
                                  std::optional<std::int64_t> taken) {
    if (scheduled.rhythm) {
        const std::int64_t lead = timeline_.Frames(RhythmLeadSeconds);
        const std::int64_t onTime = timeline_.FrameAt(scheduled.at) + lead + half_;
        // A start may have to wait for what plays now (its caller was late) or for what the
        // server has taken (the rhythm's first, or one after the server stood still); the
        // rest of the rhythm waits as long, so that only the gap before it is longer and
        // none after it is shortened.
        if (!scheduled.continues) rhythmDelay_ = 0;
        const std::int64_t start =
            AfterTaken(KeyFrame(scheduled.at, now, lead + rhythmDelay_), taken);
        rhythmDelay_ = start - onTime;
        return start;
    }
    // Outside a rhythm and without a key's moment, the tone sounds from the call, after
    // its own work (decoding the image), so that it lasts exactly until its stop. A start
    // that follows a key's keeps the lead that one got.
    const Time asked = AskedAt(scheduled, now);
    const std::int64_t lead =
        scheduled.stamped && scheduled.continues ? keyLead_ : timeline_.Frames(KeyLeadSeconds);
    const std::int64_t start = AfterTaken(KeyFrame(asked, now, lead), taken);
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
