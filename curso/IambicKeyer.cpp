// SPDX-License-Identifier: MIT
#include "curso/IambicKeyer.h"

#include <algorithm>

namespace curso {

namespace {
std::size_t Index(Paddle p) {
    return p == Paddle::Dot ? 0 : 1;
}
constexpr std::size_t DotIndex = 0, DashIndex = 1;
} // namespace

KeyerElement IambicKeyer::Begin(bool dash, double at, bool fromRest) {
    const double dot = Dot();
    const double extra = (std::clamp(settings_.weight, 25, 75) - 50) / 50.0 * dot;
    const double mark = (dash ? 3 * dot : dot) + extra;
    currentDash_ = dash;
    decision_ = at + mark + (dot - extra);
    for (std::size_t i = 0; i < 2; ++i) {
        pressedSince_[i] = false;
        downDuring_[i] = down_[i];
    }
    return {dash, at, at + mark, fromRest};
}

std::vector<KeyerElement> IambicKeyer::Move(Paddle paddle, bool down, double at) {
    const std::size_t i = Index(paddle);
    // Decisions due before this event are made with the paddles as they were.
    std::vector<KeyerElement> started = Advance(at);
    if (down_[i] == down) return started;
    down_[i] = down;
    if (!down) return started;
    if (decision_) {
        pressedSince_[i] = true;
        downDuring_[i] = true;
    } else {
        started.push_back(Begin(paddle == Paddle::Dash, std::max(at, restFrom_), true));
    }
    return started;
}

std::vector<KeyerElement> IambicKeyer::Advance(double until) {
    std::vector<KeyerElement> started;
    while (decision_ && *decision_ <= until) {
        const double at = *decision_;
        const std::size_t same = currentDash_ ? DashIndex : DotIndex;
        const std::size_t other = 1 - same;
        const bool otherWanted = down_[other] || pressedSince_[other] ||
                                 (settings_.mode == IambicMode::B && downDuring_[other]);
        const bool sameWanted = down_[same] || pressedSince_[same];
        if (otherWanted || sameWanted) {
            started.push_back(Begin(otherWanted ? other == DashIndex : currentDash_, at, false));
        } else {
            decision_.reset();
            restFrom_ = at;
        }
    }
    return started;
}

void IambicKeyer::Reset() {
    down_[0] = down_[1] = false;
    pressedSince_[0] = pressedSince_[1] = false;
    downDuring_[0] = downDuring_[1] = false;
    if (decision_) restFrom_ = *decision_;
    decision_.reset();
}

} // namespace curso
