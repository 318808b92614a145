// SPDX-License-Identifier: MIT
// Reading Morse keyed by hand at the sender's own speed, as a listener does.
//
// No speed is fixed: a mark is a dash when it stands clearly apart from the dots keyed
// around it (the widest step between the neighbouring marks' lengths, when it is at least
// 1.8 times), else by the dot length learnt so far; the dot length follows the last two
// elements (a dash counts a third of its length), so a sender who speeds up or slows down
// is followed. A pause is weighed against the dot length of the elements either side of
// it: under 2 dots it parts elements, under 5 characters, longer words.
#pragma once

#include <string>
#include <vector>

namespace curso {

// One press of the key: when it went down and up, in seconds from any origin.
struct Press {
    double down;
    double up;
};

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
