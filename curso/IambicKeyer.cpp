// SPDX-License-Identifier: MIT
#include "curso/IambicKeyer.h"

#include <algorithm>
#include <utility>

namespace curso {

namespace {
// Turns the presses and releases of two paddles into timed dots and dashes. Move passes a
// contact's change through its Debouncer and Take applies what that tells; Advance settles
// contacts and makes the decisions due, in order of time; Begin starts an element and sets the
// next decision. An empty decision_ means the keyer is at rest, when a press starts an element at
// once. Presses act before they have settled, so unsettled_ keeps what is needed to undo them.
std::size_t Index(Paddle p) {
    return p == Paddle::Dot ? 0 : 1;
}
constexpr std::size_t DotIndex = 0, DashIndex = 1;
} // namespace

KeyerElement IambicKeyer::Begin(bool dash, double at, bool fromRest) {
    const double dot = Dot();
    // Weight moves time between the mark and the gap after it, leaving the speed alone. With a dot
    // of 60 and weight 60, extra is 12: the mark lasts 72, the gap 48, and the decision still
    // falls at 120.
    const double extra = (std::clamp(settings_.weight, 25, 75) - 50) / 50.0 * dot;
    const double mark = (dash ? 3 * dot : dot) + extra;
    currentDash_ = dash;
    currentStart_ = at;
    decision_ = at + mark + (dot - extra);
    for (std::size_t i = 0; i < 2; ++i) {
        pressedSince_[i] = false;
        // Starts from the paddles held now, and a release does not clear it, so it remembers a
        // paddle let go during the element.
        downDuring_[i] = down_[i];
    }
    return {dash, at, at + mark, fromRest};
}

std::vector<KeyerElement> IambicKeyer::Move(Paddle paddle, bool down, double at) {
    // Decisions due before this event are made with the paddles as they were.
    std::vector<KeyerElement> started = Advance(at);
    const std::size_t i = Index(paddle);
    Take(i, contact_[i].Move(down, at), started);
    return started;
}

void IambicKeyer::Take(std::size_t i, const std::vector<Debouncer::Told>& told,
                       std::vector<KeyerElement>& started) {
    for (const Debouncer::Told& t : told) {
        if (t.kind == Debouncer::Told::PressStarts) {
            down_[i] = true;
            // Copied before the flags change, along with the current element's start, so that a
            // press found false can be undone.
            Unsettled before{std::nullopt, restFrom_, currentStart_, pressedSince_[i],
                             downDuring_[i]};
            if (decision_) {
                pressedSince_[i] = true;
                downDuring_[i] = true;
            } else {
                // A press stamped before the rest began waits for it, so the gap after the last
                // element keeps its full length.
                started.push_back(Begin(i == DashIndex, std::max(t.at, restFrom_), true));
                before.began = started.back();
            }
            unsettled_[i] = before;
            continue;
        }
        down_[i] = false;
        const std::optional<Unsettled> press = std::exchange(unsettled_[i], std::nullopt);
        // On a real release the press stands; only a press that proved to be none is undone below.
        if (t.kind != Debouncer::Told::NoPress || !press) continue;
        if (press->began) {
            // The element it started is withdrawn while it is still the current one.
            if (decision_ && currentStart_ == press->began->start) {
                decision_.reset();
                restFrom_ = press->restFrom;
                if (!started.empty() && started.back().start == press->began->start)
                    started.pop_back(); // not handed out yet: nothing to take back
                else
                    withdrawn_ = press->began;
            }
        } else if (currentStart_ == press->element) {
            // Restored only while the element the press fell in is still current; a later Begin
            // has already set these flags afresh.
            pressedSince_[i] = press->pressedSince;
            downDuring_[i] = press->downDuring;
        }
    }
}

std::vector<KeyerElement> IambicKeyer::Advance(double until) {
    std::vector<KeyerElement> started;
    for (;;) {
        // The contacts that settle first, then the decision due (a release settled at the
        // decision's moment has lasted its Settle: the paddle is up then).
        std::size_t settling = 2;
        // Picks the contact that settles earliest, no later than `until` or the pending decision;
        // 2 stands for none.
        for (std::size_t i = 0; i < 2; ++i) {
            const std::optional<double> at = contact_[i].NextDecision();
            if (at && *at <= until && (!decision_ || *at <= *decision_) &&
                (settling == 2 || *at < *contact_[settling].NextDecision()))
                settling = i;
        }
        if (settling < 2) {
            // Take can start or withdraw an element and so move the decision, which is why the
            // loop looks at everything again.
            Take(settling, contact_[settling].Advance(*contact_[settling].NextDecision()), started);
            continue;
        }
        if (!decision_ || *decision_ > until) break;
        const double at = *decision_;
        const std::size_t same = currentDash_ ? DashIndex : DotIndex;
        const std::size_t other = 1 - same;
        // The other paddle goes first, so squeezing both alternates dots and dashes. In mode B,
        // letting both go during a dash still adds a dot; both are up when that dot begins, so
        // nothing follows it.
        const bool otherWanted = down_[other] || pressedSince_[other] ||
                                 (settings_.mode == IambicMode::B && downDuring_[other]);
        const bool sameWanted = down_[same] || pressedSince_[same];
        if (otherWanted || sameWanted) {
            started.push_back(Begin(otherWanted ? other == DashIndex : currentDash_, at, false));
        } else {
            decision_.reset();
            // The decision falls after the gap, so a new press may start an element from this
            // moment.
            restFrom_ = at;
        }
    }
    return started;
}

std::optional<double> IambicKeyer::NextDecision() const {
    // The earliest moment at which Advance has something to do, or nothing when the keyer rests
    // and both contacts are settled.
    std::optional<double> next = decision_;
    for (const Debouncer& c : contact_)
        if (const std::optional<double> at = c.NextDecision(); at && (!next || *at < *next))
            next = at;
    return next;
}

std::optional<KeyerElement> IambicKeyer::TakeWithdrawn() {
    return std::exchange(withdrawn_, std::nullopt);
}

void IambicKeyer::Reset() {
    down_[0] = down_[1] = false;
    pressedSince_[0] = pressedSince_[1] = false;
    downDuring_[0] = downDuring_[1] = false;
    contact_[0] = contact_[1] = Debouncer{};
    unsettled_[0] = unsettled_[1] = std::nullopt;
    // Must come before decision_ is cleared: a press after the reset then still waits for the end
    // of the interrupted element and its gap.
    if (decision_) restFrom_ = *decision_;
    decision_.reset();
}

} // namespace curso
