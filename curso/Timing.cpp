// SPDX-License-Identifier: MIT
#include "curso/Timing.h"

#include "morse/Morse.h"

namespace curso {

// Converts speeds to durations and texts to timed elements. Rhythm and SoundedPart both take codes
// from morse::CodeOf, so an element count over Rhythm's result cuts the same text at the right
// character.
Timing TimingFor(int C, int S) {
    const double dot = 1.2 / C;
    if (S >= C) return {dot, 3 * dot, 7 * dot};
    // With C = 20 and S = 10, ta is 828 / 200 = 4.14 s, so charGap is about 0.65 s instead of 0.18
    // s.
    const double ta = (60.0 * C - 37.2 * S) / (static_cast<double>(C) * S);
    return {dot, 3 * ta / 19, 7 * ta / 19};
}

std::string_view SoundedPart(std::string_view text, std::size_t elements) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t length = morse::CodeOf(text[i]).size();
        if (length > elements) break;
        elements -= length;
        // Uncoded characters do not move the end, which drops trailing spaces: "E T" with one
        // element gives "E".
        if (length) end = i + 1;
    }
    return text.substr(0, end);
}

std::vector<Element> Rhythm(std::string_view text, const Timing& timing) {
    std::vector<Element> elements;
    bool spaceSeen = false;
    for (const char c : text) {
        if (c == ' ' || c == '\n' || c == '\t') {
            spaceSeen = true;
            continue;
        }
        const std::string_view code = morse::CodeOf(c);
        if (code.empty()) continue;
        // The previous gap is settled only when another coded character follows, so trailing
        // whitespace adds nothing.
        if (!elements.empty())
            elements.back().gapAfter = spaceSeen ? timing.wordGap : timing.charGap;
        spaceSeen = false;
        for (const char symbol : code)
            elements.push_back({symbol == '.' ? timing.dot : 3 * timing.dot, timing.dot});
        elements.back().gapAfter = 0;
    }
    return elements;
}

} // namespace curso
