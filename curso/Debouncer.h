// SPDX-License-Identifier: MIT
// Contact bounce taken out of a key's moves, for everything that keys or reads.
//
// A mechanical contact chatters for a few milliseconds as it closes and opens, and a dirty
// one may open for an instant while held. So:
// - a break shorter than Settle inside a press is no break: the press goes on;
// - a press shorter than Settle (once such breaks are closed) is no press at all.
// Real elements are far longer: at 60 words per minute a dot and the silence inside a
// character are 20 ms each.
//
// A press is told at once, at its first contact, so that a sidetone or a keyer answers
// without waiting; it is only a press in the making until it has lasted Settle. Its end is
// told once the contact has stayed open for Settle, with the moment it opened: at most
// Settle after it happened. A press that ends shorter is told as no press, so that whoever
// acted on its start can take that back. Every move carries its own moment, and time is
// only what the moves and Advance say, so the filter runs as well on a recording as live.
#pragma once

#include <optional>
#include <vector>

namespace curso {

// One moment a key was pressed and let go, in seconds from any origin.
struct Press {
    double down;
    double up;
};

class Debouncer {
public:
    static constexpr double Settle = 0.010; // s

    struct Told {
        enum Kind {
            PressStarts, // a new press, its first contact at `at`
            PressEnds,   // the press went up at `at`, and stayed up
            NoPress,     // the press that started at `at` was shorter than Settle
        } kind;
        double at;
        bool operator==(const Told&) const = default;
    };

    // The contact closed (`down`) or opened at `at`; moves come in the order they happened.
    // Returns what is settled by then, in order.
    std::vector<Told> Move(bool down, double at);
    // Returns what has settled up to `until` with no further move.
    std::vector<Told> Advance(double until);
    // When what is pending settles, if nothing moves before then.
    std::optional<double> NextDecision() const;
    // Whether a press is on (one started and its end not yet settled).
    bool Pressed() const { return pressStart_.has_value(); }

private:
    std::optional<double> pressStart_; // the press on, its first contact
    std::optional<double> openedAt_;   // while pressed: the contact open since then
};

// A recording's presses with the bounce taken out (sorted by their moments).
std::vector<Press> Debounced(const std::vector<Press>& presses);

} // namespace curso
