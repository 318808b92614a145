// SPDX-License-Identifier: MIT
// What an ideal band-pass filter lets through, for measuring sound in a band.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

namespace test {

// Transforms in place by radix-2 steps, so the size must be a power of two, which InBand ensures
// by padding; the inverse divides by n, so forward then inverse restores the input.
inline void Fft(std::vector<std::complex<double>>& a, bool inverse) {
    const std::size_t n = a.size();
    // j counts in bit-reversed order: for n = 8 it runs 4, 2, 6, 1, 5, 3, 7. Swapping only when i
    // < j keeps a pair from being swapped back.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = 2 * std::numbers::pi / static_cast<double>(len) * (inverse ? 1 : -1);
        const std::complex<double> w(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> wk(1);
            for (std::size_t k = 0; k < len / 2; ++k, wk *= w) {
                // Both values are read before either slot is overwritten.
                const auto u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
    if (inverse)
        for (auto& x : a)
            x /= static_cast<double>(n);
}

// The samples as an ideal filter `width` Hz wide centred on `centre` passes them.
inline std::vector<double> InBand(const std::vector<float>& samples, double centre, double width,
                                  std::uint32_t rate) {
    // Five samples give n = 8, the rest zeros; no samples give n = 1.
    std::size_t n = 1;
    while (n < samples.size())
        n <<= 1;
    std::vector<std::complex<double>> a(n);
    for (std::size_t i = 0; i < samples.size(); ++i)
        a[i] = samples[i];
    Fft(a, false);
    for (std::size_t k = 0; k < n; ++k) {
        // Bins k and n - k share one frequency (at n = 8 and 8000 Hz, bins 1 and 7 are both 1000
        // Hz), so they are kept or cleared together and the result stays real.
        const double f = static_cast<double>(std::min(k, n - k)) * rate / static_cast<double>(n);
        if (std::abs(f - centre) > width / 2) a[k] = 0;
    }
    Fft(a, true);
    std::vector<double> out(samples.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = a[i].real();
    return out;
}

} // namespace test
