// SPDX-License-Identifier: MIT
#include "morse/Playback.h"

#include <optional>

namespace morse {

std::uint32_t ElementLength(std::int32_t U) {
    return U < 0 ? 0u : static_cast<std::uint32_t>(U);
}

namespace {
// 2U and 3U of a long element do not fit the clock's 32-bit wait: such a wait is made of
// several, so that a dash is never shorter than a dot.
void SleepFor(platform::IClock& clock, std::uint64_t milliseconds) {
    constexpr std::uint64_t Longest = 0xFFFFFFFFu;
    for (; milliseconds > Longest; milliseconds -= Longest)
        clock.Sleep(Longest);
    clock.Sleep(static_cast<std::uint32_t>(milliseconds));
}
} // namespace

void PlayMorseChar(char Ch, std::int32_t U, const TimedTone& out) {
    const std::uint64_t unit = ElementLength(U);
    switch (Ch) {
    case '.':
        out.ToneGen.Play(out.Clock.EventMoment(platform::Schedule::Kind::Start));
        SleepFor(out.Clock, unit);
        out.ToneGen.Stop(out.Clock.EventMoment(platform::Schedule::Kind::Stop));
        SleepFor(out.Clock, unit);
        break;
    case '_':
        out.ToneGen.Play(out.Clock.EventMoment(platform::Schedule::Kind::Start));
        SleepFor(out.Clock, 3 * unit);
        out.ToneGen.Stop(out.Clock.EventMoment(platform::Schedule::Kind::Stop));
        SleepFor(out.Clock, unit);
        break;
    case ' ':
        SleepFor(out.Clock, 2 * unit);
        SleepFor(out.Clock, unit);
        break;
    default:
        SleepFor(out.Clock, unit);
        break;
    }
}

void TMorsePlayback::SomClick(std::int32_t U, const std::string& M,
                              const std::function<void()>& PumpMessages, const TimedTone& out) {
    MorsePlaying = !MorsePlaying;
    // A playback is one rhythm from its first character to its last (the second press
    // only stops the running one).
    std::optional<platform::RhythmScope> rhythm;
    if (MorsePlaying) rhythm.emplace(out.Clock);
    for (char Ch : M) {
        PumpMessages();
        if (!MorsePlaying) return;
        PlayMorseChar(Ch, U, out);
    }
    MorsePlaying = false;
}

} // namespace morse
