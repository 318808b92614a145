// SPDX-License-Identifier: MIT
#include "curso/Debouncer.h"

#include <algorithm>
#include <limits>

namespace curso {

namespace {
// Moments add up in seconds as doubles: a break of exactly Settle must count as Settle.
constexpr double Rounding = 1e-9; // s
} // namespace

// Time is advanced to `at` before the edge is looked at, so a contact already open for Settle ends
// its press first, and a down at that moment starts a new one instead of prolonging the old.
std::vector<Debouncer::Told> Debouncer::Move(bool down, double at) {
    std::vector<Told> told = Advance(at);
    if (down) {
        if (!pressStart_) {
            pressStart_ = at;
            told.push_back({Told::PressStarts, at});
        }
        openedAt_.reset(); // a break shorter than Settle: the press goes on
    } else if (pressStart_ && !openedAt_) {
        // Further ups keep the first opening's moment, so they cannot put off the decision.
        openedAt_ = at;
    }
    return told;
}

std::vector<Debouncer::Told> Debouncer::Advance(double until) {
    std::vector<Told> told;
    // An opening is noted only during a press, so pressStart_ holds a value here.
    if (openedAt_ && *openedAt_ + Settle <= until + Rounding) {
        const double start = *pressStart_;
        // PressStarts was already told, so a press that proves too short is withdrawn by NoPress,
        // carrying its start.
        if (*openedAt_ - start < Settle - Rounding)
            told.push_back({Told::NoPress, start});
        else
            told.push_back({Told::PressEnds, *openedAt_});
        pressStart_.reset();
        openedAt_.reset();
    }
    return told;
}

std::optional<double> Debouncer::NextDecision() const {
    if (!openedAt_) return std::nullopt;
    return *openedAt_ + Settle;
}

std::vector<Press> Debounced(const std::vector<Press>& presses) {
    std::vector<Press> sorted = presses;
    std::sort(sorted.begin(), sorted.end(),
              [](const Press& a, const Press& b) { return a.down < b.down; });
    Debouncer contact;
    std::vector<Press> out;
    const auto take = [&out](const std::vector<Debouncer::Told>& told) {
        for (const Debouncer::Told& t : told) {
            if (t.kind == Debouncer::Told::PressStarts) out.push_back({t.at, t.at});
            if (t.kind == Debouncer::Told::PressEnds) out.back().up = t.at;
            if (t.kind == Debouncer::Told::NoPress) out.pop_back();
        }
    };
    for (const Press& p : sorted) {
        take(contact.Move(true, p.down));
        // An up before its down becomes a press of no length.
        take(contact.Move(false, std::max(p.up, p.down)));
    }
    // No later edge decides the last opening, so infinity settles it.
    take(contact.Advance(std::numeric_limits<double>::infinity()));
    return out;
}

} // namespace curso
