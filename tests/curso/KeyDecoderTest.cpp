// SPDX-License-Identifier: MIT
#include "curso/KeyDecoder.h"
#include "curso/Timing.h"
#include "morse/Morse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace curso;

namespace {

// The presses of a text keyed at `wpm` with standard spacing, every element and gap
// stretched or shrunk at random by up to `jitter` (0.1: ±10 %).
std::vector<Press> Keyed(std::string_view text, int wpm, double jitter, std::mt19937& random,
                         double from = 0) {
    std::uniform_real_distribution<double> spread(1 - jitter, 1 + jitter);
    const Timing t = TimingFor(wpm, wpm);
    std::vector<Press> presses;
    double at = from;
    for (const Element& e : Rhythm(text, t)) {
        const double tone = e.tone * spread(random);
        presses.push_back({at, at + tone});
        at += tone + (e.gapAfter > 0 ? e.gapAfter : t.wordGap) * spread(random);
    }
    return presses;
}

TEST(KeyDecoder, ReadsParisAtEachSpeedWithTenPercentJitter) {
    for (const int wpm : {15, 20, 25, 30}) {
        for (unsigned seed = 0; seed < 50; ++seed) {
            std::mt19937 random(seed);
            // The decoder starts from another speed than the sender's: it learns it.
            const KeyReading r = ReadKeying(Keyed("PARIS PARIS", wpm, 0.1, random), 1.2 / 12);
            ASSERT_EQ(r.text, "PARIS PARIS") << wpm << " wpm, seed " << seed;
            EXPECT_NEAR(ScoreSending(r).wordsPerMinute, wpm, 0.1 * wpm);
        }
    }
}

TEST(KeyDecoder, FollowsASenderWhoChangesSpeedMidGroup) {
    for (unsigned seed = 0; seed < 50; ++seed) {
        std::mt19937 random(seed);
        std::vector<Press> presses = Keyed("PARIS", 15, 0.05, random);
        const std::vector<Press> faster =
            Keyed("PARIS", 20, 0.05, random, presses.back().up + TimingFor(15, 15).wordGap);
        presses.insert(presses.end(), faster.begin(), faster.end());
        EXPECT_EQ(ReadKeying(presses, 1.2 / 15).text, "PARIS PARIS") << "seed " << seed;
    }
}

TEST(KeyDecoder, ElementsOfOneKindGoByTheSpeedLearntSoFar) {
    std::mt19937 random(1);
    EXPECT_EQ(ReadKeying(Keyed("EISH", 20, 0.1, random), 0.060).text, "EISH");
    EXPECT_EQ(ReadKeying(Keyed("TMO", 20, 0.1, random), 0.060).text, "TMO");
    EXPECT_EQ(ReadKeying({}, 0.060).text, "");
}

TEST(KeyDecoder, ScoresTheSendersOwnRatiosAgainstTheIdeal) {
    // At 20 wpm (dot 60 ms): dashes of 210 ms (3.5 dots), element gaps of 60 ms,
    // character gaps of 240 ms (4 dots) and one word gap of 480 ms (8 dots). "AN N".
    const std::vector<Press> presses = {{0.000, 0.060}, {0.120, 0.330},  // A
                                        {0.570, 0.780}, {0.840, 0.900},  // N
                                        {1.380, 1.590}, {1.650, 1.710}}; // N
    const KeyReading r = ReadKeying(presses, 0.060);
    EXPECT_EQ(r.text, "AN N");
    const SendingScore s = ScoreSending(r);
    EXPECT_NEAR(s.wordsPerMinute, 20, 1e-9);
    EXPECT_NEAR(s.dashToDot, 3.5, 1e-9);
    EXPECT_NEAR(s.elementGap, 1, 1e-9);
    EXPECT_NEAR(s.charGap, 4, 1e-9);
    EXPECT_NEAR(s.wordGap, 8, 1e-9);
}

// A sender who keys by his own scales: his dash/dot ratio, his gaps (in his dots, drawn
// evenly in a range), a speed drifting evenly from the first element to the last, and
// every element and gap stretched or shrunk at random by up to `jitter`.
struct Sender {
    const char* name;
    double wpmFrom, wpmTo;
    double dashToDot = 3;
    double charLo = 3, charHi = 3;
    double wordLo = 7, wordHi = 7;
    double jitter = 0.15;
    double atLeast = 0.98; // share of keyings read exactly right
};

std::vector<Press> KeyedBy(const Sender& s, std::string_view text, std::mt19937& random) {
    std::uniform_real_distribution<double> spread(1 - s.jitter, 1 + s.jitter), unit(0, 1);
    std::size_t total = 0;
    for (const char c : text)
        total += morse::CodeOf(c).size();
    const auto between = [&](double lo, double hi) {
        return lo == hi ? lo * spread(random) : lo + unit(random) * (hi - lo);
    };
    std::vector<Press> presses;
    double at = 0;
    std::size_t k = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view code = morse::CodeOf(text[i]);
        for (std::size_t e = 0; e < code.size(); ++e, ++k) {
            const double wpm = s.wpmFrom + (s.wpmTo - s.wpmFrom) * static_cast<double>(k) /
                                               static_cast<double>(total - 1);
            const double dot = 1.2 / wpm;
            const double tone = dot * (code[e] == '_' ? s.dashToDot : 1) * spread(random);
            presses.push_back({at, at + tone});
            const double gap = e + 1 < code.size() ? spread(random)
                               : i + 1 < text.size() && text[i + 1] == ' '
                                   ? between(s.wordLo, s.wordHi)
                                   : between(s.charLo, s.charHi);
            at += tone + gap * dot;
        }
    }
    return presses;
}

TEST(KeyDecoder, ReadsEachKindOfSenderByHisOwnScales) {
    const Sender senders[] = {
        {"steady 15 wpm", 15, 15},
        {"steady 25 wpm", 25, 25},
        {"dash/dot 2.4", 20, 20, 2.4},
        {"dash/dot 4", 20, 20, 4},
        {"letter gaps of 2.3 dots", 20, 20, 3, 2.3, 2.3, 7, 7, 0.15, 0.95},
        {"Farnsworth spacing", 20, 20, 3, 6, 8, 14, 18, 0.15, 0.95},
        {"±22 % jitter", 20, 20, 3, 3, 3, 7, 7, 0.22, 0.95},
        {"speeding up from 12 to 24 wpm", 12, 24, 3, 3, 3, 7, 7, 0.15, 0.95},
        {"slowing down from 25 to 15 wpm", 25, 15, 3, 3, 3, 7, 7, 0.15, 0.95},
    };
    const char* const texts[] = {"VAMOS TREINAR", "DE PU1ABC 599 TU", "KOCH MRSU QRV"};
    for (const Sender& s : senders) {
        int right = 0, all = 0;
        for (const char* text : texts) {
            std::mt19937 random(42);
            for (int k = 0; k < 200; ++k, ++all) {
                // The reader starts at 20 wpm, whatever the sender keys.
                const KeyReading r = ReadKeying(KeyedBy(s, text, random), 1.2 / 20);
                right += r.text == text;
            }
        }
        EXPECT_GE(static_cast<double>(right) / all, s.atLeast) << s.name;
    }
}

TEST(KeyDecoder, ReportsTheSendersOwnRatiosWhateverHisScales) {
    // Dashes of 4 dots and letter gaps of 2.3 (no jitter): read right, and scored as keyed.
    const Sender s{"", 18, 18, 4, 2.3, 2.3, 7, 7, 0};
    std::mt19937 random(1);
    const KeyReading r = ReadKeying(KeyedBy(s, "PARIS PARIS", random), 1.2 / 20);
    ASSERT_EQ(r.text, "PARIS PARIS");
    const SendingScore score = ScoreSending(r);
    EXPECT_NEAR(score.wordsPerMinute, 18, 1e-6);
    EXPECT_NEAR(score.dashToDot, 4, 1e-6);
    EXPECT_NEAR(score.elementGap, 1, 1e-6);
    EXPECT_NEAR(score.charGap, 2.3, 1e-6);
    EXPECT_NEAR(score.wordGap, 7, 1e-6);
}

// The marks at `indexes` each broken in two, in their middle, by a break of `gap` s; every
// other mark chattering `chatter` s after it closes and before it opens (0: none).
std::vector<Press> Bounced(const std::vector<Press>& clean, const std::vector<std::size_t>& indexes,
                           double gap, double chatter = 0) {
    std::vector<Press> presses;
    for (std::size_t i = 0; i < clean.size(); ++i) {
        const Press p = clean[i];
        if (std::find(indexes.begin(), indexes.end(), i) != indexes.end()) {
            const double middle = (p.down + p.up) / 2;
            presses.push_back({p.down, middle - gap / 2});
            presses.push_back({middle + gap / 2, p.up});
        } else if (chatter > 0) {
            presses.push_back({p.down, p.down + chatter / 3});
            presses.push_back({p.down + chatter, p.up - chatter});
            presses.push_back({p.up - chatter / 2, p.up});
        } else {
            presses.push_back(p);
        }
    }
    return presses;
}

TEST(KeyDecoder, ContactBounceBreaksNoElement) {
    const std::string text = "CQ DE PY2QV K 73"; // 16 characters, spaces counted
    struct Case {
        const char* what;
        int wpm;
        std::vector<std::size_t> split; // the marks broken in two
        double gap, chatter;            // s
    };
    const Case cases[] = {
        // A 15 ms break in a dash is a quarter of a dot at 20 wpm: no silence this sender
        // keeps is near it, though it is too long for the contact filter alone.
        {"two dashes broken by 15 ms at 20 wpm", 20, {0, 2}, 0.015, 0},
        {"every mark chattering 3 ms at 20 wpm", 20, {}, 0, 0.003},
        {"five dashes broken by 8 ms at 30 wpm", 30, {0, 2, 5, 9, 12}, 0.008, 0},
        // At 60 wpm the silences inside characters are 20 ms: none may be taken away.
        {"60 wpm, clean", 60, {}, 0, 0},
        {"60 wpm, every mark chattering 2 ms", 60, {}, 0, 0.002},
    };
    for (const Case& c : cases) {
        for (unsigned seed = 0; seed < 20; ++seed) {
            std::mt19937 random(seed);
            const std::vector<Press> clean = Keyed(text, c.wpm, 0.1, random);
            ASSERT_EQ(ReadKeying(clean, 1.2 / c.wpm).text, text) << c.what << ", seed " << seed;
            EXPECT_EQ(ReadKeying(Bounced(clean, c.split, c.gap, c.chatter), 1.2 / 20).text, text)
                << c.what << ", seed " << seed;
        }
    }
}

TEST(KeyDecoder, ACodeNoCharacterHasReadsAsQuestionMark) {
    // Eight dots: no character has that code.
    std::vector<Press> presses;
    for (int i = 0; i < 8; ++i)
        presses.push_back({i * 0.12, i * 0.12 + 0.06});
    EXPECT_EQ(ReadKeying(presses, 0.060).text, "?");
}

} // namespace
