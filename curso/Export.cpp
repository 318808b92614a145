// SPDX-License-Identifier: MIT
#include "curso/Export.h"

#include "curso/MorseText.h"
#include "platform/sound/SineTone.h"
#include "platform/sound/ToneMixer.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace curso {

namespace {

constexpr float Amplitude = 0.5f; // of full scale: loud enough, with room for any player

// One element as it sounds, and whether a character ends with it.
struct Step {
    double tone;
    double gapAfter; // none after the text's last element
    bool characterEnds;
    bool wordEnds;
    std::size_t next; // where the text goes on after it
};

// Calls `step` for each element of `keys`, in order, until it returns false. Characters
// with no code are left out; a run of spaces is one word gap.
template <typename F> void ForEachStep(std::string_view keys, const Timing& timing, F step) {
    std::size_t i = 0;
    const auto coded = [&](std::size_t from, bool& space) {
        space = false;
        for (; from < keys.size(); ++from) {
            if (keys[from] == ' ' || keys[from] == '\n' || keys[from] == '\t')
                space = true;
            else if (!KeyCode(keys[from]).empty())
                return from;
        }
        return from;
    };
    bool space = false;
    i = coded(0, space);
    while (i < keys.size()) {
        const std::string_view code = KeyCode(keys[i]);
        const std::size_t next = coded(i + 1, space);
        for (std::size_t k = 0; k < code.size(); ++k) {
            const double tone = code[k] == '.' ? timing.dot : 3 * timing.dot;
            const bool last = k + 1 == code.size();
            const double gap = !last                 ? timing.dot
                               : next == keys.size() ? 0
                               : space               ? timing.wordGap
                                                     : timing.charGap;
            if (!step(Step{tone, gap, last, last && space, next})) return;
        }
        i = next;
    }
}

std::int64_t Frame(double seconds, std::uint32_t rate) {
    return std::llround(seconds * rate);
}

double Seconds(std::string_view keys, const Timing& timing) {
    double length = 2 * ExportMargin;
    ForEachStep(keys, timing, [&](const Step& s) {
        length += s.tone + s.gapAfter;
        return true;
    });
    return length;
}

} // namespace

std::int64_t ExportFrames(std::string_view keys, const Timing& timing, std::uint32_t rate) {
    return Frame(Seconds(keys, timing), rate);
}

bool RenderMorse(std::string_view keys, const Timing& timing, int frequency, std::uint32_t rate,
                 const SampleSink& sink) {
    const std::int64_t total = ExportFrames(keys, timing, rate);
    // The tone looped from each start, ended at each stop, as the sound service sounds them.
    const std::shared_ptr<const platform::Tone> tone =
        platform::LoopedSine(frequency, rate, Amplitude);
    platform::ToneMixer mixer(rate, platform::ToneMixer::RampSeconds);
    std::vector<float> stereo(ExportBlockFrames * 2), mono(ExportBlockFrames);
    std::vector<std::shared_ptr<const platform::Tone>> retired;
    std::int64_t written = 0;
    bool going = true;
    // Mixes up to `to`, a block at a time, so the mixer holds one or two tones however long
    // the text.
    const auto mixUpTo = [&](std::int64_t to) {
        while (going && written < to) {
            const auto count =
                static_cast<std::size_t>(std::min<std::int64_t>(to - written, ExportBlockFrames));
            mixer.Mix(written, static_cast<std::int64_t>(count), stereo.data());
            for (std::size_t i = 0; i < count; ++i)
                mono[i] = stereo[i * 2];
            going = sink(mono.data(), count);
            written += static_cast<std::int64_t>(count);
            mixer.Prune(written);
            mixer.TakeRetired(retired);
        }
    };
    double at = ExportMargin;
    ForEachStep(keys, timing, [&](const Step& e) {
        const std::int64_t start = Frame(at, rate), stop = Frame(at + e.tone, rate);
        mixUpTo(start - mixer.RampFrames());
        mixer.Start(tone, true, start, {});
        mixer.CutAt(stop);
        at += e.tone + e.gapAfter;
        return going;
    });
    mixUpTo(total);
    return going;
}

std::vector<std::string_view> SplitKeys(std::string_view keys, const Timing& timing,
                                        double seconds) {
    if (seconds <= 0) return {keys};
    std::vector<std::string_view> pieces;
    std::size_t begin = 0;
    double elapsed = 0;
    ForEachStep(keys, timing, [&](const Step& s) {
        elapsed += s.tone;
        if (s.characterEnds && s.next < keys.size() &&
            (elapsed >= seconds * 1.1 || (s.wordEnds && elapsed >= seconds))) {
            std::size_t end = s.next;
            while (end > begin &&
                   (keys[end - 1] == ' ' || keys[end - 1] == '\n' || keys[end - 1] == '\t'))
                --end;
            pieces.push_back(keys.substr(begin, end - begin));
            begin = s.next;
            elapsed = 0;
            return true;
        }
        elapsed += s.gapAfter;
        return true;
    });
    pieces.push_back(keys.substr(begin));
    return pieces;
}

} // namespace curso
