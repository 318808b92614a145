// SPDX-License-Identifier: MIT
#include "tonegen/NoteParser.h"

#include "platform/Ascii.h"

#include <cmath>

namespace tonegen {

namespace {

// Semitones from A within an octave; -1 marks an accidental that the letter does not take.
struct LetterSemitones {
    int natural, sharp, flat;
};

const LetterSemitones letters[] = {
    {0, 1, -1},  // A: flat is 11 of the octave below, handled apart
    {2, -2, 1},  // B
    {3, 4, -2},  // C
    {5, 6, 4},   // D
    {7, -2, 6},  // E
    {8, 9, -2},  // F
    {10, 11, 9}, // G
};
constexpr int Rejected = -2;

std::string TrimUpper(const std::string& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= 32)
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32)
        --last;
    std::string s = text.substr(first, last - first);
    for (char& c : s)
        c = platform::UpperCased(c);
    return s;
}

// An optionally signed decimal number after optional blanks, filling the whole rest.
bool ParseNoteNumber(const std::string& s, std::size_t pos, int& number) {
    while (pos < s.size() && s[pos] == ' ')
        ++pos;
    bool negative = false;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';
    if (pos >= s.size()) return false;
    long long value = 0;
    for (; pos < s.size(); ++pos) {
        if (s[pos] < '0' || s[pos] > '9') return false;
        value = value * 10 + (s[pos] - '0');
        if (value > 1000) value = 1000; // far past the accepted range; keeps it from overflowing
    }
    if (negative) value = -value;
    if (value < 0 || value > 121) return false;
    number = static_cast<int>(value);
    return true;
}

} // namespace

std::int32_t NoteToFrequency(const std::string& text, std::int32_t& octave) {
    const std::string s = TrimUpper(text);
    std::int32_t localOctave = octave;
    std::size_t pos = 0;
    int note = 0;

    if (!s.empty() && s[0] == 'N') {
        if (!ParseNoteNumber(s, 1, note)) return 0;
        pos = s.size();
    } else {
        if (!s.empty() && s[0] == 'O') {
            if (s.size() < 2 || s[1] < '0' || s[1] > '9') return 0;
            localOctave = s[1] - '0';
            pos = 2;
        } else {
            while (pos < s.size() && (s[pos] == '<' || s[pos] == '>')) {
                if (s[pos] == '<' && localOctave > 0) --localOctave;
                if (s[pos] == '>' && localOctave < 9) ++localOctave;
                ++pos;
            }
        }
        if (pos >= s.size() || s[pos] < 'A' || s[pos] > 'G') return 0;
        const LetterSemitones& letter = letters[s[pos] - 'A'];
        int semitone = letter.natural;
        ++pos;
        if (pos < s.size() && (s[pos] == '+' || s[pos] == '#')) {
            if (letter.sharp == Rejected) return 0;
            semitone = letter.sharp;
            ++pos;
        } else if (pos < s.size() && s[pos] == '-') {
            if (letter.flat == Rejected) return 0;
            ++pos;
            if (letter.flat == -1) { // A flat: G sharp of the octave below
                semitone = 11;
                if (--localOctave < 0) return 0;
            } else {
                semitone = letter.flat;
            }
        }
        note = semitone + 12 * localOctave;
    }
    if (pos != s.size()) return 0;

    octave = localOctave;
    long double p = std::pow(2.0L, static_cast<long double>(note - 48) / 12.0L);
    auto f = static_cast<std::int32_t>(std::floor(440.0L * p + 0.5L));
    return (f >= 20 && f <= 20000) ? f : 0;
}

} // namespace tonegen
