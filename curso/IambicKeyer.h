// SPDX-License-Identifier: MIT
// An iambic keyer: two paddles in, the dots and dashes they make out, each with the exact
// moment it starts and stops.
//
// Held, the dot paddle makes dots and the dash paddle dashes; squeezed, the two alternate,
// starting with the paddle that went down first. Each element is followed by one dot of
// silence, and what follows it is decided when that silence ends:
// - the other paddle, if it is down then, or went down at any moment since this element
//   began (the dot and dash memory: a short tap during the element is not lost);
// - else this element again, if its paddle is down then or was pressed again meanwhile;
// - else, in mode B only, the other element once more when the other paddle was down at
//   any moment of this element (the squeeze let go sends one more alternate element);
//   mode A stops.
// With no element pending the keyer rests, and the next paddle to go down starts an element
// at that very moment (but not before the last element's silence has ended).
//
// Each paddle's contact goes through a Debouncer: a break shorter than its Settle while a
// paddle is held is no release (the paddle counts as down until its opening has settled),
// and its chatter as it closes or opens is no new press. A press shorter than Settle is
// none: what its start did is taken back once that shows (a memory it set, or the element
// it started from rest, which is then withdrawn; see TakeWithdrawn).
//
// Speed in words per minute (PARIS) gives the dot; the weight stretches each mark and
// shortens the silence after it by as much, so the rhythm keeps its speed: 50 is the
// standard (a dash three dots, every silence one dot), 60 makes marks a fifth of a dot
// longer.
#pragma once

#include "curso/Debouncer.h"

#include <optional>
#include <vector>

namespace curso {

enum class IambicMode { A, B };

struct KeyerSettings {
    int wordsPerMinute = 20;
    int weight = 50; // 25…75
    IambicMode mode = IambicMode::B;
};

enum class Paddle { Dot, Dash };

struct KeyerElement {
    bool dash;
    double start; // s, on the paddles' timeline
    double stop;  // s: the mark's end
    // Started by a paddle going down while the keyer rested: it starts at that paddle's
    // own moment (or once the last silence ends). Every other element follows the one
    // before it on the keyer's rhythm.
    bool fromRest = false;
};

class IambicKeyer {
public:
    explicit IambicKeyer(KeyerSettings settings = {}) : settings_(settings) {}
    void SetSettings(KeyerSettings settings) { settings_ = settings; }
    const KeyerSettings& Settings() const { return settings_; }

    // A paddle went down or up at `at` (s). Events come in the order they happened; one
    // earlier than a decision already made counts toward the element that decision began.
    // Returns the elements started by then: those due before the event, and the one it
    // starts at once from rest.
    std::vector<KeyerElement> Move(Paddle paddle, bool down, double at);

    // Makes every decision due up to `until`, with the paddles as known; returns the
    // elements they start, in order.
    std::vector<KeyerElement> Advance(double until);

    // When the next decision is due (an element's or a paddle contact's); nothing while
    // resting with both contacts settled.
    std::optional<double> NextDecision() const;

    // The element started from rest by a press that proved shorter than Debouncer::Settle,
    // once (nothing otherwise): it is no element, and its tone must stop.
    std::optional<KeyerElement> TakeWithdrawn();

    // Lets go of both paddles and rests (the field lost the focus).
    void Reset();

    double Dot() const { return 1.2 / settings_.wordsPerMinute; }

private:
    KeyerElement Begin(bool dash, double at, bool fromRest);
    void Take(std::size_t paddle, const std::vector<Debouncer::Told>& told,
              std::vector<KeyerElement>& started);

    // What a press not yet settled changed, to take back if it proves none.
    struct Unsettled {
        std::optional<KeyerElement> began; // the element it started from rest
        double restFrom;                   // restFrom_ before that
        double element;                    // the current element's start when pressed
        bool pressedSince, downDuring;     // its paddle's memories before it
    };

    KeyerSettings settings_;
    bool down_[2] = {false, false};
    bool pressedSince_[2] = {false, false}; // went down since the current element began
    bool downDuring_[2] = {false, false};   // was down at some moment of it
    std::optional<double> decision_;        // end of the current element's silence
    bool currentDash_ = false;
    double currentStart_ = -1e300;
    Debouncer contact_[2];
    std::optional<Unsettled> unsettled_[2];
    std::optional<KeyerElement> withdrawn_;
    double restFrom_ = -1e300; // an element from rest starts no earlier than this
};

} // namespace curso
