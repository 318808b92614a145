// SPDX-License-Identifier: MIT
// How often the key reader reads hand keying right, by kind of sender: three texts keyed
// 1000 times each by each sender below, every element and gap stretched or shrunk at random
// (±15 % unless the row says otherwise), the reader starting from 20 words per minute.
// The share of keyings read exactly right is printed for QUIVEL Curso's reader and, when
// the bench is built with Debian's libcw, for unixcw's adaptive receiver fed the same
// keyings. A table, not a speed measurement: build/dev/bench/key_reading
#include "curso/KeyDecoder.h"
#include "curso/Timing.h"
#include "morse/Morse.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#ifdef HAVE_LIBCW
#include <cerrno>
#include <libcw.h>
#include <sys/time.h>
#endif

using namespace curso;

namespace {

struct Sender {
    const char* name;
    double wpmFrom, wpmTo; // the speed drifts evenly from the first element to the last
    double dashToDot = 3;
    double charLo = 3, charHi = 3; // letter gaps in dots, drawn evenly in the range
    double wordLo = 7, wordHi = 7;
    double jitter = 0.15;
};

const Sender Senders[] = {
    {"steady 15-25 wpm, dash/dot 3", 15, 25},
    {"dash/dot 2.4", 20, 20, 2.4},
    {"dash/dot 2.5", 20, 20, 2.5},
    {"dash/dot 4", 20, 20, 4},
    {"letter gaps of 2 dots", 20, 20, 3, 2, 2},
    {"letter gaps of 2.3 dots", 20, 20, 3, 2.3, 2.3},
    {"letter gaps of 2.5 dots", 20, 20, 3, 2.5, 2.5},
    {"±22 % jitter", 20, 20, 3, 3, 3, 7, 7, 0.22},
    {"±25 % jitter", 20, 20, 3, 3, 3, 7, 7, 0.25},
    {"drift 15→25 wpm", 15, 25},
    {"drift 25→15 wpm", 25, 15},
    {"drift 12→24 wpm", 12, 24},
    {"Farnsworth: letter 6-8, word 14-18 dots", 20, 20, 3, 6, 8, 14, 18},
};

const char* const Texts[] = {"PARIS PARIS", "CQ CQ DE PY2QV K", "THE QUICK BROWN FOX 73"};

// A keying of `text` by `s` (a steady sender's speed drawn in its range).
std::vector<Press> Keying(const Sender& s, std::string_view text, std::mt19937& random) {
    std::uniform_real_distribution<double> spread(1 - s.jitter, 1 + s.jitter), unit(0, 1);
    const bool steadyRange = s.wpmFrom < s.wpmTo && s.name[0] == 's';
    const double wpm = s.wpmFrom + (steadyRange ? unit(random) * (s.wpmTo - s.wpmFrom) : 0);
    const double wpmTo = steadyRange ? wpm : s.wpmTo;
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
            const double dot =
                1.2 / (wpm + (wpmTo - wpm) * static_cast<double>(k) /
                                 static_cast<double>(std::max<std::size_t>(1, total - 1)));
            const double tone = dot * (code[e] == '_' ? s.dashToDot : 1) * spread(random);
            presses.push_back({at, at + tone});
            double gap = 0;
            if (e + 1 < code.size())
                gap = spread(random);
            else if (i + 1 < text.size() && text[i + 1] == ' ')
                gap = between(s.wordLo, s.wordHi);
            else
                gap = between(s.charLo, s.charHi);
            at += tone + gap * dot;
        }
    }
    return presses;
}

#ifdef HAVE_LIBCW
// unixcw's receiver in its adaptive mode, fed the keying's key-down and key-up moments and
// polled once in each pause, just before the next mark (as a receiver polling its clock).
std::string ReadWithLibcw(const std::vector<Press>& presses) {
    cw_clear_receive_buffer();
    cw_disable_adaptive_receive();
    cw_set_receive_speed(20);
    cw_enable_adaptive_receive();
    const auto stamp = [](double seconds) {
        const double shifted = 1000 + seconds;
        timeval t{};
        t.tv_sec = static_cast<time_t>(shifted);
        t.tv_usec = static_cast<suseconds_t>((shifted - static_cast<double>(t.tv_sec)) * 1e6);
        return t;
    };
    std::string text;
    const auto poll = [&](double at) {
        const timeval t = stamp(at);
        char c = 0;
        bool endOfWord = false, error = false;
        if (cw_receive_character(&t, &c, &endOfWord, &error) == CW_SUCCESS) {
            text.push_back(c);
            if (endOfWord) text.push_back(' ');
            cw_clear_receive_buffer();
        } else if (error || errno == ENOENT) {
            text.push_back('?');
            cw_clear_receive_buffer();
        }
    };
    for (std::size_t i = 0; i < presses.size(); ++i) {
        const timeval down = stamp(presses[i].down), up = stamp(presses[i].up);
        cw_start_receive_tone(&down);
        cw_end_receive_tone(&up);
        if (i + 1 < presses.size())
            poll(presses[i + 1].down - 0.0005);
        else
            poll(presses[i].up + 10);
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}
#endif

} // namespace

int main() {
    constexpr int Keyings = 1000;
    std::printf("%-42s %8s", "sender", "QUIVEL");
#ifdef HAVE_LIBCW
    std::printf(" %8s", "libcw");
#endif
    std::printf("\n");
    for (const Sender& s : Senders) {
        int right = 0, rightLibcw = 0, all = 0;
        for (const char* text : Texts) {
            std::mt19937 random(static_cast<unsigned>(std::string(s.name).size() * 7919 +
                                                      std::string(text).size()));
            for (int k = 0; k < Keyings; ++k, ++all) {
                const std::vector<Press> presses = Keying(s, text, random);
                right += ReadKeying(presses, 1.2 / 20).text == text;
#ifdef HAVE_LIBCW
                rightLibcw += ReadWithLibcw(presses) == text;
#endif
            }
        }
        std::printf("%-42s %7.1f%%", s.name, 100.0 * right / all);
#ifdef HAVE_LIBCW
        std::printf(" %7.1f%%", 100.0 * rightLibcw / all);
#endif
        std::printf("\n");
        (void)rightLibcw;
    }
}
