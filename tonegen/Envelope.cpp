// SPDX-License-Identifier: MIT
// The attack-hold-decay-sustain-release envelope, applied in place to a freshly rendered
// tone. Phase lengths are percentages of the tone; each phase covers n + 1 frames, so the
// last one ends one frame past the data, in the image's spare bytes.
#include "tonegen/ToneGen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tonegen {

namespace {

// Shapes a tone by walking its frames once from front to back, phase after phase, multiplying each
// sample by a gain that depends on its place in the phase. Samples hides the sample width and the
// channel count, so the phases work on signed values around zero. The phases share one running
// count of covered frames, which fixes their order; a phase without frames is skipped and leaves
// the count alone.
struct Samples {
    std::uint8_t* data;
    bool sixteenBit;
    bool stereo;
    std::uint32_t frameSize;

    std::int64_t Read(std::int64_t frame) const {
        const std::uint8_t* p = data + frame * frameSize;
        if (sixteenBit) {
            std::int16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        // 8-bit samples are unsigned with silence at 128, so 128 becomes 0 and a gain scales
        // around silence. Only the first channel is read, as Write gives both the same value.
        return static_cast<std::int64_t>(p[0]) - 128;
    }
    void Write(std::int64_t frame, std::int64_t value) const {
        std::uint8_t* p = data + frame * frameSize;
        if (sixteenBit) {
            auto v = static_cast<std::uint16_t>(static_cast<std::uint64_t>(value));
            std::memcpy(p, &v, 2);
            if (stereo) std::memcpy(p + 2, &v, 2);
        } else {
            auto v = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value + 128));
            p[0] = v;
            if (stereo) p[1] = v;
        }
    }
};

// Rounds toward zero on both sides, so -2.7 gives -2 and positive and negative half-waves shrink
// alike.
std::int64_t Trunc(long double x) {
    return static_cast<std::int64_t>(std::trunc(x));
}

} // namespace

void TToneGen::ApplyADSR(std::uint8_t* samples, std::uint32_t dataSize, bool stereo) {
    const bool sixteen = FResolution == tg16Bit;
    const std::uint32_t c = (sixteen ? 2u : 1u) * (stereo ? 2u : 1u);
    const Samples s{samples, sixteen, stereo, c};
    const std::int64_t F = dataSize / c;

    std::int64_t A = FAttack, H = FHold, D = FDecay, R = FRelease;
    const std::int64_t T = A + H + D + R;
    // Shares above 100 percent are scaled down, and the release takes what rounding leaves: 40,
    // 40, 40 and 30 become 26, 26, 26 and 22. The sum is then exactly 100 and no sustain remains.
    if (T > 100) {
        A = FAttack * 100 / T;
        H = FHold * 100 / T;
        D = FDecay * 100 / T;
        R = 100 - A - H - D;
    }
    const std::int64_t St = 100 - (A + H + D + R);
    const double level = static_cast<double>(static_cast<long double>(FSustain) / 100.0L);
    // Multiplies in 64 bits before dividing: 20 percent of 44100 bytes of 16-bit mono is 20 *
    // 44100 / 200 = 4410 frames.
    auto frames = [&](std::int64_t share) {
        return share * static_cast<std::int64_t>(dataSize) / (static_cast<std::int64_t>(c) * 100);
    };

    std::int64_t covered = 0;
    // Runs one phase over frames covered .. covered + n (none past F), then moves on.
    auto phase = [&](std::int64_t n, auto newValue) {
        for (std::int64_t k = 0; k <= n && covered + k <= F; ++k) {
            std::int64_t frame = covered + k;
            s.Write(frame, newValue(k, s.Read(frame)));
        }
        covered += n + 1;
    };

    // The gain rises as k / n, from 0 to 1: with n = 4 it is 0, 0.25, 0.5, 0.75, 1. The test for n
    // > 0 also keeps the division valid.
    if (std::int64_t n = frames(A); A != 0 && n > 0) {
        const double f = static_cast<double>(1.0L / n);
        phase(n, [&](std::int64_t k, std::int64_t v) {
            return Trunc(static_cast<long double>(k * v) * f);
        });
    }
    if (std::int64_t n = frames(H); H != 0 && n > 0)
        phase(n, [](std::int64_t, std::int64_t v) { return v; });
    // Takes away a growing part until the sustain level is reached: with FSustain 60 and n = 4
    // each step removes another 10 percent, 40 at the end.
    if (std::int64_t n = frames(D); D != 0 && n > 0) {
        const double f =
            static_cast<double>((static_cast<long double>(100 - FSustain) / n) / 100.0L);
        phase(n, [&](std::int64_t k, std::int64_t v) {
            return v - Trunc(static_cast<long double>(k * v) * f);
        });
    }
    if (St != 0) {
        // Without a release the sustain runs to the end of the data, taking in frames lost to
        // rounding.
        std::int64_t n = R != 0 ? frames(St) : std::max<std::int64_t>(F - covered, 0);
        phase(n, [&](std::int64_t, std::int64_t v) {
            return Trunc(static_cast<long double>(v) * level);
        });
    }
    // Takes all the frames left, whatever its percentage came to, so that the gain falls from the
    // sustain level to 0 exactly at frame F.
    if (std::int64_t n = F - covered; R != 0 && n > 0) {
        const double f = static_cast<double>(static_cast<long double>(level) / n);
        phase(n, [&](std::int64_t k, std::int64_t v) {
            return Trunc(static_cast<long double>((n - k) * v) * f);
        });
    }

    // The image now holds the shaped tone: PlayADSR() can use it again, but Play() must render
    // afresh.
    FADSRStale = false;
    FDirty = false;
    FPlainStale = true;
}

} // namespace tonegen
