// SPDX-License-Identifier: MIT
#include "curso/Pileup.h"

#include "curso/AirSounds.h"
#include "curso/BandConditions.h"
#include "curso/CallSigns.h"
#include "curso/Lists.h"
#include "curso/Score.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace curso {

namespace {

// Upper case, spaces left out.
std::string Typed(std::string_view typed) {
    std::string out;
    // The casts matter because isspace and toupper take only unsigned char values or EOF, and a
    // byte of a UTF-8 letter may be a negative char.
    for (const char ch : typed)
        if (!std::isspace(static_cast<unsigned char>(ch)))
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return out;
}

// Whether `call` holds the parts of `partial` between its "?", in order ("PY2?", "?ABC",
// "PY?BC").
bool Matches(std::string_view call, std::string_view partial) {
    // `from` moves past each part found, so the parts must come in order and cannot overlap. For
    // "PY?BC" on PY2ABC, PY is found at 0, the search goes on from 2 and BC is found at 4. The
    // parts are not tied to the ends of the call, and a lone "?" holds no part, so it matches
    // every call.
    std::size_t from = 0;
    while (!partial.empty()) {
        const std::size_t mark = partial.find(NotCopiedSign);
        const std::string_view part = partial.substr(0, mark);
        if (!part.empty()) {
            const std::size_t at = call.find(part, from);
            if (at == std::string_view::npos) return false;
            from = at + part.size();
        }
        if (mark == std::string_view::npos) break;
        partial.remove_prefix(mark + 1);
    }
    return true;
}

// One caller's sending in a call: its keying, and the moment after its last sign's gap.
struct CallerSending {
    std::vector<KeyDown> spans;
    double after = 0; // s
};

// Each of `callers` sends its call (twice, now and then) from a moment of its own within
// the first second.
std::vector<CallerSending> Sendings(const std::vector<PileupCaller>& callers, AirRandom& random,
                                    std::uint32_t rate) {
    // Each caller takes its start and then its repeat from `random`, and neither depends on
    // `rate`. This lets PileupCallEnds work out at its own rate the same sending that
    // RenderPileupCall plays, as long as both begin from the same seed.
    std::vector<CallerSending> sendings;
    for (const PileupCaller& c : callers) {
        double at = 0.2 + random.Between(0, 0.8);
        const std::string text = random.Below(10) < 3 ? c.call + " " + c.call : c.call;
        CallerSending& s = sendings.emplace_back();
        AppendKeying(s.spans, text, TimingFor(c.wpm, c.wpm), at, rate);
        s.after = at;
    }
    return sendings;
}

// The rate the ends are worked out at: a millisecond's precision is plenty for timing answers.
constexpr std::uint32_t EndsRate = 1000;

} // namespace

Pileup::Pileup(int stations, int frequency, int wpm, std::uint64_t seed,
               std::string_view characters)
    : random_(static_cast<std::mt19937::result_type>(seed)), frequency_(frequency), wpm_(wpm),
      characters_(characters),
      withinCharacters_(WhatCallSignsLack(ShippedLists(), characters) == CallSignLack::Nothing) {
    if (!withinCharacters_) characters_ = KochOrder;
    // Stations are added one by one because NewCaller compares each draw with those already in
    // `calling_`.
    for (int i = 0; i < std::clamp(stations, 1, MaxPileupStations); ++i)
        calling_.push_back(NewCaller());
}

PileupCaller Pileup::NewCaller() {
    PileupCaller c;
    const auto taken = [&](const auto& test) {
        return std::any_of(calling_.begin(), calling_.end(), test);
    };
    do
        c.call = RandomCallSign(ShippedLists(), characters_, random_).value_or("");
    while (taken([&](const PileupCaller& o) { return o.call == c.call; }));
    std::uniform_int_distribution<int> offset(-PileupSpread, PileupSpread);
    // The tries are bounded because a free pitch may not exist. The spread gives 801 offsets and
    // each caller present rules out up to 119 of them, so seven others could cover them all. After
    // 100 tries the last pitch drawn stays, even if it is closer than the spacing.
    for (int tries = 0; tries < 100; ++tries) {
        c.pitch = std::clamp(frequency_ + offset(random_), MinFrequency, MaxFrequency);
        if (!taken(
                [&](const PileupCaller& o) { return std::abs(o.pitch - c.pitch) < PileupSpacing; }))
            break;
    }
    c.wpm = std::clamp(wpm_ + std::uniform_int_distribution<int>(-6, 6)(random_), MinWordsPerMinute,
                       MaxWordsPerMinute);
    c.strengthDb = -std::uniform_real_distribution<double>(0, 15)(random_);
    return c;
}

std::vector<PileupCaller> Pileup::NewCall(std::uint64_t seed) {
    std::vector<PileupCaller> sending;
    // `asked_` is read here and then emptied, so a request to repeat holds for one call only.
    for (const PileupCaller& c : calling_)
        if (asked_.empty() || std::find(asked_.begin(), asked_.end(), c.call) != asked_.end())
            sending.push_back(c);
    asked_.clear();
    sending_.clear();
    for (const PileupCaller& c : sending)
        sending_.push_back(c.call);
    // The ends stand in the order of `sending_`, and Answer finds a station's end by its index
    // there. They fit the sound only if RenderPileupCall is given these callers in this order and
    // the same seed.
    ends_ = PileupCallEnds(sending, seed);
    lastAnswer_.reset();
    answered_ = false;
    return sending;
}

PileupAnswer Pileup::Answer(std::string_view typed, double seconds) {
    const std::string call = Typed(typed);
    // This branch leaves before the timing below, so asking for a repeat changes neither the score
    // nor the moment the next answer is timed from.
    if (call.find(NotCopiedSign) != std::string::npos) {
        // Asked to repeat: those whose call holds the part heard, or all when none does.
        for (const PileupCaller& c : calling_)
            if (Matches(c.call, call)) asked_.push_back(c.call);
        if (asked_.size() == calling_.size()) asked_.clear();
        answered_ = true;
        return PileupAnswer::Repeat;
    }
    answered_ = true;
    const auto answered = std::find_if(calling_.begin(), calling_.end(),
                                       [&](const PileupCaller& c) { return c.call == call; });
    // Timed from when the station answered stopped sending (the last one, for a wrong
    // answer), or from the answer before it in this call.
    double from = ends_.empty() ? 0 : *std::max_element(ends_.begin(), ends_.end());
    if (answered != calling_.end()) {
        // A station that joined during this call, or waited while others repeated, is not in
        // `sending_` and keeps the latest end as its start.
        const auto sent = std::find(sending_.begin(), sending_.end(), answered->call);
        if (sent != sending_.end()) from = ends_[static_cast<std::size_t>(sent - sending_.begin())];
    }
    // With ends at 2.0 and 3.5 s, answering the first station at 5.0 s takes 3.0 s, and the second
    // at 6.0 s takes 1.0 s, counted from 5.0. An answer typed before its station has finished
    // counts as 0, not as negative time.
    if (lastAnswer_) from = std::max(from, *lastAnswer_);
    lastAnswer_ = seconds;
    score_.seconds += std::max(0.0, seconds - from);
    if (answered == calling_.end()) {
        ++score_.wrong;
        return PileupAnswer::Wrong;
    }
    ++score_.right;
    rightWpmSum_ += answered->wpm;
    score_.rightWpm = rightWpmSum_ / score_.right;
    // Erasing invalidates `answered`, so its speed is read before this. `sending_` and `ends_`
    // stay untouched, which keeps their indexes paired for further answers in the same call.
    calling_.erase(answered);
    calling_.push_back(NewCaller());
    return PileupAnswer::Right;
}

std::vector<std::string> Pileup::CallEnded() {
    std::vector<std::string> gaveUp;
    if (answered_) return gaveUp;
    for (PileupCaller& c : calling_) {
        if (std::find(sending_.begin(), sending_.end(), c.call) == sending_.end()) continue;
        // The count is not reset by a call that was answered, so the three unanswered calls need
        // not be in a row.
        if (++c.unanswered < PileupPatience) continue;
        ++score_.missed;
        gaveUp.push_back(c.call);
        // The leaving station is still in `calling_` while its successor is drawn, so the newcomer
        // cannot have the same call sign. Assigning in place keeps the loop valid.
        c = NewCaller();
    }
    return gaveUp;
}

std::optional<Round> PileupRound(const PileupScore& score, Stamp when) {
    // Missed calls alone make no round. Otherwise 5 right, 2 wrong and 1 missed count as 8 sent.
    if (score.right + score.wrong == 0) return std::nullopt;
    Round round;
    round.when = when;
    round.content = PileupContent;
    round.sent = score.right + score.wrong + score.missed;
    round.right = score.right;
    round.wrong = score.wrong;
    round.missed = score.missed;
    return round;
}

bool RenderPileupCall(const std::vector<PileupCaller>& callers, int frequency,
                      std::optional<int> noiseDb, double pause, std::uint32_t rate,
                      std::uint64_t seed, const SampleSink& sink) {
    AirRandom random(seed);
    // A tone of amplitude 1 has power 0.5, so 20 dB gives a noise power of 0.005, or about 0.071
    // RMS. The amplitude then shrinks as noise and callers grow, to leave room for their sum:
    // about 0.27 for one caller and 0.083 for eight.
    const double noiseRms = std::sqrt(0.5 / std::pow(10.0, noiseDb.value_or(PileupNoiseDb) / 10.0));
    const double amplitude = 0.5 / (1 + 3.5 * noiseRms + 0.6 * static_cast<double>(callers.size()));
    std::vector<KeyedStation> stations;
    double end = 0;
    // The sendings must be drawn before the noise generator is forked, since PileupCallEnds draws
    // them first from a fresh generator.
    std::vector<CallerSending> sendings = Sendings(callers, random, rate);
    for (std::size_t i = 0; i < callers.size(); ++i) {
        end = std::max(end, sendings[i].after);
        stations.emplace_back(std::move(sendings[i].spans), callers[i].pitch,
                              amplitude * std::pow(10.0, callers[i].strengthDb / 20), rate);
    }
    const auto frames = static_cast<std::int64_t>((end + pause) * rate);
    AirRandom noise(random.Fork());
    // A filter wide enough for every caller; the noise is set by its share in 500 Hz.
    ReceiverFilter filter(frequency, rate, 2 * PileupSpread + 200);
    // The 3 makes up for the variance of 1/3 that uniform noise in -1..1 has, and rate / 2 is the
    // band over which white noise spreads its power.
    const double scale = amplitude * noiseRms * std::sqrt(3.0 * rate / (2 * filter.InBandGain()));
    std::vector<float> block(ExportBlockFrames);
    for (std::int64_t written = 0; written < frames;) {
        const auto count =
            static_cast<std::size_t>(std::min<std::int64_t>(frames - written, ExportBlockFrames));
        for (std::size_t i = 0; i < count; ++i)
            block[i] = filter.Step(static_cast<float>(scale) * noise.Symmetric());
        // Callers are added after the filter, so it shapes only the noise and leaves their
        // strengths as set.
        for (KeyedStation& s : stations)
            s.AddTo(block.data(), written, count);
        for (std::size_t i = 0; i < count; ++i)
            block[i] = std::clamp(block[i], -1.0f, 1.0f);
        if (!sink(block.data(), count)) return false;
        written += static_cast<std::int64_t>(count);
    }
    return true;
}

std::vector<double> PileupCallEnds(const std::vector<PileupCaller>& callers, std::uint64_t seed) {
    AirRandom random(seed);
    std::vector<double> ends;
    for (const CallerSending& s : Sendings(callers, random, EndsRate))
        ends.push_back(s.spans.empty() ? 0 : static_cast<double>(s.spans.back().stop) / EndsRate);
    return ends;
}

} // namespace curso
