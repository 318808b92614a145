// SPDX-License-Identifier: MIT
#include "curso/Pileup.h"

#include "curso/AirSounds.h"
#include "curso/BandConditions.h"
#include "curso/CallSigns.h"
#include "curso/Lists.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace curso {

Pileup::Pileup(int stations, int frequency, int wpm, std::uint64_t seed)
    : random_(static_cast<std::mt19937::result_type>(seed)), frequency_(frequency), wpm_(wpm) {
    for (int i = 0; i < std::clamp(stations, 1, MaxPileupStations); ++i)
        calling_.push_back(NewCaller());
}

PileupCaller Pileup::NewCaller() {
    PileupCaller c;
    const auto taken = [&](const auto& test) {
        return std::any_of(calling_.begin(), calling_.end(), test);
    };
    do
        c.call = RandomCallSign(ShippedLists(), random_);
    while (taken([&](const PileupCaller& o) { return o.call == c.call; }));
    std::uniform_int_distribution<int> offset(-PileupSpread, PileupSpread);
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

PileupAnswer Pileup::Answer(std::string_view typed, double seconds) {
    std::string call;
    for (const char ch : typed)
        if (!std::isspace(static_cast<unsigned char>(ch)))
            call += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    score_.seconds += seconds;
    const auto answered = std::find_if(calling_.begin(), calling_.end(),
                                       [&](const PileupCaller& c) { return c.call == call; });
    if (answered == calling_.end()) {
        ++score_.wrong;
        return PileupAnswer::Wrong;
    }
    ++score_.right;
    rightWpmSum_ += answered->wpm;
    score_.rightWpm = rightWpmSum_ / score_.right;
    calling_.erase(answered);
    calling_.push_back(NewCaller());
    return PileupAnswer::Right;
}

void Pileup::NoAnswer() {
    for (PileupCaller& c : calling_) {
        if (++c.unanswered < PileupPatience) continue;
        ++score_.missed;
        c = NewCaller();
    }
}

std::optional<Round> PileupRound(const PileupScore& score, Stamp when) {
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
    const double noiseRms = std::sqrt(0.5 / std::pow(10.0, noiseDb.value_or(PileupNoiseDb) / 10.0));
    const double amplitude = 0.5 / (1 + 3.5 * noiseRms + 0.6 * static_cast<double>(callers.size()));
    std::vector<KeyedStation> stations;
    double end = 0;
    for (const PileupCaller& c : callers) {
        double at = 0.2 + random.Between(0, 0.8);
        const std::string text = random.Below(10) < 3 ? c.call + " " + c.call : c.call;
        std::vector<KeyDown> spans;
        AppendKeying(spans, text, TimingFor(c.wpm, c.wpm), at, rate);
        end = std::max(end, at);
        stations.emplace_back(std::move(spans), c.pitch,
                              amplitude * std::pow(10.0, c.strengthDb / 20), rate);
    }
    const auto frames = static_cast<std::int64_t>((end + pause) * rate);
    AirRandom noise(random.Fork());
    // A filter wide enough for every caller; the noise is set by its share in 500 Hz.
    ReceiverFilter filter(frequency, rate, 2 * PileupSpread + 200);
    const double scale = amplitude * noiseRms * std::sqrt(3.0 * rate / (2 * filter.InBandGain()));
    std::vector<float> block(ExportBlockFrames);
    for (std::int64_t written = 0; written < frames;) {
        const auto count =
            static_cast<std::size_t>(std::min<std::int64_t>(frames - written, ExportBlockFrames));
        for (std::size_t i = 0; i < count; ++i)
            block[i] = filter.Step(static_cast<float>(scale) * noise.Symmetric());
        for (KeyedStation& s : stations)
            s.AddTo(block.data(), written, count);
        for (std::size_t i = 0; i < count; ++i)
            block[i] = std::clamp(block[i], -1.0f, 1.0f);
        if (!sink(block.data(), count)) return false;
        written += static_cast<std::int64_t>(count);
    }
    return true;
}

} // namespace curso
