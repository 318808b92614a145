// SPDX-License-Identifier: MIT
// How often the key reader reads hand keying right: PARIS PARIS keyed at 10 to 35 words per
// minute with every element and gap stretched or shrunk at random by up to ±5 to ±25 %,
// 1000 keyings each, the reader starting from 12 words per minute. Prints a table of the
// share read right; not a speed measurement.
#include "curso/KeyDecoder.h"
#include "curso/Timing.h"

#include <cstdio>
#include <random>
#include <vector>

using namespace curso;

int main() {
    const int speeds[] = {10, 15, 20, 25, 30, 35};
    const double jitters[] = {0.05, 0.10, 0.15, 0.20, 0.25};
    constexpr int Keyings = 1000;
    std::printf("wpm");
    for (const double j : jitters)
        std::printf("  ±%4.0f %%", j * 100);
    std::printf("\n");
    for (const int wpm : speeds) {
        std::printf("%3d", wpm);
        for (const double jitter : jitters) {
            std::mt19937 random(static_cast<unsigned>(wpm * 100 + jitter * 100));
            std::uniform_real_distribution<double> spread(1 - jitter, 1 + jitter);
            const Timing t = TimingFor(wpm, wpm);
            int right = 0;
            for (int k = 0; k < Keyings; ++k) {
                std::vector<Press> presses;
                double at = 0;
                for (const Element& e : Rhythm("PARIS PARIS", t)) {
                    const double tone = e.tone * spread(random);
                    presses.push_back({at, at + tone});
                    at += tone + e.gapAfter * spread(random);
                }
                right += ReadKeying(presses, 1.2 / 12).text == "PARIS PARIS";
            }
            std::printf("  %5.1f %%", 100.0 * right / Keyings);
        }
        std::printf("\n");
    }
}
