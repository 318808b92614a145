// SPDX-License-Identifier: MIT
// Reading Morse keyed by hand at the sender's own speed and scales, as a listener does.
//
// No speed or spacing is fixed: the reader learns them from the keying itself. A mark is a
// dash when it falls in the longer of two clearly parted groups of the marks keyed around
// it, else by the dot and dash lengths learnt so far (they follow the last two elements of
// each kind, so a sender who speeds up or slows down is followed). Each pause is measured
// in the dots of the elements near it (a dash counts by the sender's own dash/dot ratio),
// and the pauses fall into up to three clearly parted groups: inside a character, between
// characters, between words, at whatever scale the sender keeps them (2.3 dots between
// letters, or Farnsworth's 7). Where fewer groups show, the standard's middle ways (2 and
// 5 dots) say what the lowest one is.
//
// Contact bounce is no part of the keying: the Debouncer takes out breaks and presses
// shorter than 10 ms, and once the sender's dot is known a break far shorter than it (under
// 0.3 of it: 18 ms at 20 wpm) joins the marks either side, as no silence he keeps is near it.
#pragma once

#include "curso/Debouncer.h"

#include <string>
#include <vector>

namespace curso {

struct KeyedElement {
    bool dash;
    double length; // s
};

struct KeyReading {
    std::string text; // what was read; "?" for a code no character has
    std::vector<KeyedElement> elements;
    std::vector<double> elementGaps; // s: pauses inside characters
    std::vector<double> charGaps;    // s: pauses between characters of a word
    std::vector<double> wordGaps;    // s: pauses between words
    double dot = 0;                  // s: the sender's mean dot
    double dash = 0;                 // s: the sender's mean dash
};

// `firstDot`: the dot length to start from (the course's speed) until the keying itself
// tells.
KeyReading ReadKeying(const std::vector<Press>& presses, double firstDot);

// How the keying compares with the standard at the sender's own speed.
struct SendingScore {
    double wordsPerMinute = 0; // from the sender's mean dot
    double dashToDot = 0;      // ideal 3
    double elementGap = 0;     // in dots: ideal 1
    double charGap = 0;        // in dots: ideal 3
    double wordGap = 0;        // in dots: ideal 7
};
SendingScore ScoreSending(const KeyReading& reading);

} // namespace curso
