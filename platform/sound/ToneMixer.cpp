// SPDX-License-Identifier: MIT
#include "platform/sound/ToneMixer.h"

#include "platform/LittleEndian.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace platform {

namespace {
constexpr std::size_t MaxSegments = 4;
// A tone leaves the mixer at most once per start, and the caller takes the retired ones
// at every start: this many places are always enough.
constexpr std::size_t MaxRetired = 4 * MaxSegments;

double RaisedCosine(double x) { // 0 at x <= 0, 1 at x >= 1
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    return 0.5 - 0.5 * std::cos(std::numbers::pi * x);
}
} // namespace

bool Tone::Holds(const std::uint8_t* image, const WaveFormat& facts) const {
    return format == facts && std::memcmp(raw.data(), image + WaveHeaderBytes, facts.dataSize) == 0;
}

std::shared_ptr<const Tone> DecodeTone(const std::uint8_t* image, const WaveFormat& facts) {
    auto tone = std::make_shared<Tone>();
    tone->format = facts;
    const std::uint8_t* data = image + WaveHeaderBytes;
    tone->raw.assign(data, data + facts.dataSize);
    const std::uint32_t bytes = facts.bits / 8;
    const std::uint32_t frameSize = facts.channels * bytes;
    // Whole frames only: a trailing partial frame is left out of `frames`, though `raw` keeps its
    // bytes for Holds.
    const std::uint32_t count = facts.dataSize / frameSize;
    tone->frames.resize(std::size_t{count} * 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        for (std::uint32_t ch = 0; ch < 2; ++ch) {
            // For a mono image the min makes the second pass read channel 0 again; of more than
            // two channels, only the first two are used.
            const std::uint8_t* p = data + i * frameSize + std::min(ch, facts.channels - 1) * bytes;
            // 16-bit samples are signed, 8-bit ones unsigned around 128, so a byte of 0 gives -1,
            // 128 gives 0 and 255 just under 1.
            const float v = facts.bits == 16
                                ? static_cast<float>(std::int16_t(GetLittle16(p))) / 32768.0f
                                : (static_cast<float>(p[0]) - 128.0f) / 128.0f;
            tone->frames[std::size_t{i} * 2 + ch] = v;
        }
    }
    return tone;
}

ToneMixer::ToneMixer(std::uint32_t rate, double rampSeconds) : rate_(rate) {
    // At 48000 Hz, 0.004 s gives 192 frames. The minimum of 2 keeps half a ramp at one frame or
    // more.
    ramp_.resize(
        static_cast<std::size_t>(std::max<long long>(2, std::llround(rampSeconds * rate))));
    for (std::size_t k = 0; k < ramp_.size(); ++k)
        ramp_[k] = static_cast<float>(
            RaisedCosine(static_cast<double>(k) / static_cast<double>(ramp_.size())));
    // One place more than MaxSegments because Start appends before it drops the oldest, so its
    // push_back does not reallocate.
    segments_.reserve(MaxSegments + 1);
    retired_.reserve(MaxRetired);
}

void ToneMixer::Retire(Segment& s) {
    // Its last holder may be the mixer: the caller frees it, not the thread that mixes.
    if (retired_.size() < retired_.capacity()) retired_.push_back(std::move(s.tone));
}

void ToneMixer::TakeRetired(std::vector<std::shared_ptr<const Tone>>& into) {
    into.clear();
    // Reserved before the swap because this vector becomes the mixer's own: Retire stores only
    // within the capacity it finds and never grows it.
    into.reserve(MaxRetired);
    retired_.swap(into);
}

// Half a ramp is taken off and a whole one added, rather than half added, so that an odd length
// still gets its full fade: stop 1000 with a ramp of 5 is heard from 998 up to 1003, five gains.
// Forever is returned as it is, since the sum would overflow.
std::int64_t ToneMixer::AudibleTo(const Segment& s) const {
    return s.stop == Forever ? Forever : s.stop - RampFrames() / 2 + RampFrames();
}

void ToneMixer::Start(std::shared_ptr<const Tone> tone, bool loop, std::int64_t start,
                      Time scheduled) {
    Segment s;
    // The length is read before the next line moves the pointer away.
    s.stop = loop ? Forever : start + tone->FrameCount();
    s.tone = std::move(tone);
    s.loop = loop;
    s.start = start;
    s.scheduled = scheduled;
    segments_.push_back(std::move(s));
    while (segments_.size() > MaxSegments) {
        Retire(segments_.front());
        segments_.erase(segments_.begin());
    }
}

std::optional<std::int64_t> ToneMixer::StopAll(Time scheduled, std::int64_t written) {
    std::optional<std::int64_t> earliest;
    for (Segment& s : segments_) {
        // A loop that already has a stop keeps it, so a second StopAll does not move it; a
        // one-shot still to end after `written` may be shortened.
        if (s.stop != Forever && (s.loop || s.stop <= written)) continue; // over already
        const double elapsed = std::chrono::duration<double>(scheduled - s.scheduled).count();
        // Counted from the start frame, not from the call: start 48000 and a stop scheduled 0.1 s
        // after it give 52800 at 48000 Hz. The max keeps a stop scheduled before its start from
        // falling ahead of it.
        const std::int64_t stop = s.start + std::max<long long>(0, std::llround(elapsed * rate_));
        if (s.stop != Forever && stop >= s.stop) continue; // a one-shot that ends sooner
        s.stop = stop;
        // The fade begins half a ramp before the stop, so samples differ from there on: 52704 for
        // a stop at 52800 and a ramp of 192.
        const std::int64_t changed = stop - RampFrames() / 2;
        earliest = earliest ? std::min(*earliest, changed) : changed;
    }
    return earliest;
}

std::optional<std::int64_t> ToneMixer::CutAt(std::int64_t frame) {
    std::optional<std::int64_t> earliest;
    const auto changedFrom = [&](std::int64_t changed) {
        earliest = earliest ? std::min(*earliest, changed) : changed;
    };
    // A tone that would begin at or after the cut is not heard at all.
    std::erase_if(segments_, [&](Segment& s) {
        if (s.start < frame) return false;
        changedFrom(AudibleFrom(s));
        Retire(s);
        return true;
    });
    for (Segment& s : segments_) {
        // Forever is above any frame, so running loops are cut here too, and a later stop set by
        // StopAll is brought forward.
        if (s.stop <= frame) continue;
        s.stop = frame;
        changedFrom(frame - RampFrames() / 2);
    }
    return earliest;
}

// Walks each segment once rather than every segment per frame: this runs on every rewrite
// while the caller waits.
void ToneMixer::Mix(std::int64_t from, std::int64_t count, float* out) const {
    std::fill(out, out + count * 2, 0.0f);
    const std::int64_t ramp = RampFrames();
    for (const Segment& s : segments_) {
        const std::int64_t frames = s.tone->FrameCount();
        // An empty tone has nothing to sound, and the remainder below would divide by zero.
        if (frames == 0) continue;
        const std::int64_t rampUp = AudibleFrom(s);
        const std::int64_t rampDown = s.stop == Forever ? Forever : s.stop - ramp / 2;
        const std::int64_t first = std::max(from, rampUp);
        const std::int64_t last = std::min(from + count, AudibleTo(s));
        // The ramp begins before the start frame, so `first - s.start` can be negative, and so can
        // its remainder in C++; adding `frames` brings it into range. With 1000 frames, -96
        // becomes 904: the rise plays the tone's tail and reaches sample 0 at the start frame.
        std::int64_t i = ((first - s.start) % frames + frames) % frames;
        const float* tone = s.tone->frames.data();
        for (std::int64_t n = first; n < last; ++n) {
            float gain = 1.0f;
            if (n < rampUp + ramp) gain = ramp_[std::size_t(n - rampUp)];
            // Multiplied rather than assigned, so that in a tone shorter than a ramp the fade
            // applies on top of a rise still under way. The index stays inside the table because
            // `last` is at most AudibleTo, one ramp after `rampDown`.
            if (n >= rampDown) gain *= 1.0f - ramp_[std::size_t(n - rampDown)];
            out[(n - from) * 2] += gain * tone[i * 2];
            out[(n - from) * 2 + 1] += gain * tone[i * 2 + 1];
            if (++i == frames) i = 0;
        }
    }
}

bool ToneMixer::SilentBetween(std::int64_t from, std::int64_t to) const {
    return std::none_of(segments_.begin(), segments_.end(), [&](const Segment& s) {
        // Both ranges exclude their end, so a tone that ends exactly at `from` or begins exactly
        // at `to` does not count.
        return s.tone->FrameCount() > 0 && AudibleFrom(s) < to && AudibleTo(s) > from;
    });
}

bool ToneMixer::SoundingAfter(std::int64_t at) const {
    return std::any_of(segments_.begin(), segments_.end(),
                       [&](const Segment& s) { return AudibleTo(s) > at; });
}

void ToneMixer::Prune(std::int64_t written) {
    std::erase_if(segments_, [&](Segment& s) {
        // Ended tones are kept for another second of frames, so a Mix that goes back less than
        // that before `written` still finds them. At 48000 Hz with `written` at 100000, those that
        // ended before 52000 go.
        if (s.stop == Forever || AudibleTo(s) >= written - static_cast<std::int64_t>(rate_))
            return false;
        Retire(s);
        return true;
    });
}

} // namespace platform
