// SPDX-License-Identifier: MIT
#include "curso/MorseText.h"

#include "morse/Morse.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace curso {

namespace {

// Prosigns have no character of their own in the table: each gets a key byte that no
// character of a text can become.
struct Prosign {
    std::string_view name;
    // What KeyText writes for the prosign and KeyCode looks up again, so each must differ from the
    // others.
    char key;
    std::string_view code;
};
constexpr std::array<Prosign, 4> Prosigns = {{
    {"AR", '\x01', "._._."},
    {"SK", '\x02', "..._._"},
    {"KN", '\x03', "_.__."},
    {"BT", '=', "_..._"},
}};

// The base letter of each character from U+00C0 to U+00FF, or 0 for none.
constexpr std::string_view LatinBase = "AAAAAAACEEEEIIII"    // À..Ï
                                       "DNOOOOO\0OUUUUY\0\0" // Ð..ß
                                       "AAAAAAACEEEEIIII"    // à..ï
                                       "DNOOOOO\0OUUUUY\0Y"; // ð..ÿ

bool IsWhite(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0xA0;
}

// The code points of `text`: its UTF-8 when it is valid UTF-8, else its bytes as Latin-1.
std::vector<char32_t> CodePoints(std::string_view text) {
    std::vector<char32_t> points;
    points.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Counts the continuation bytes the lead byte promises. C0 and C1 could only begin
        // overlong forms, and F5 upwards would pass U+10FFFF, so they count as no lead.
        const int extra = lead < 0x80                   ? 0
                          : lead >= 0xC2 && lead < 0xE0 ? 1
                          : lead >= 0xE0 && lead < 0xF0 ? 2
                          : lead >= 0xF0 && lead < 0xF5 ? 3
                                                        : -1;
        // The mask keeps the lead's payload: 5, 4 or 3 bits for 1, 2 or 3 further bytes. For C3
        // A9, C3 leaves 3, and the loop makes (3 << 6) | 0x29 = 0xE9, "é".
        char32_t c = extra <= 0 ? lead : lead & (0x3F >> extra); // -1: not a lead byte
        // A sequence cut off by the end of the text is invalid; the loop then doesn't run, so it
        // never reads past the end.
        bool valid = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms and surrogates are not UTF-8 either.
        if (valid && ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
                      (c >= 0xD800 && c <= 0xDFFF)))
            valid = false;
        if (!valid) {
            // One bad sequence discards everything decoded so far: the whole text is read again a
            // byte at a time, never as a mix of both encodings.
            points.clear();
            for (const char byte : text)
                points.push_back(static_cast<unsigned char>(byte));
            return points;
        }
        points.push_back(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return points;
}

void AppendUtf8(std::string& out, char32_t c) {
    // Each branch holds as many bits as its form carries: 7, 11, 16, then 21. U+00E9 takes the
    // second and gives C3 A9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Shown(char32_t c) {
    std::string out;
    // Control characters, DEL included, become a visible escape, such as \x07 for 0x07. All are
    // below 0xA0, so two hex digits are enough.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
        constexpr std::string_view Hex = "0123456789ABCDEF";
        out = "\\x";
        out += Hex[c >> 4];
        out += Hex[c & 0xF];
    } else {
        AppendUtf8(out, c);
    }
    return out;
}

// The key a code point is keyed as, or nothing.
std::optional<char> KeyOf(char32_t c) {
    if (c >= 0xC0 && c <= 0xFF) {
        const char base = LatinBase[c - 0xC0];
        return base ? std::optional<char>(base) : std::nullopt;
    }
    // Rejecting 0x80 and above first keeps the narrowing to char below lossless. Angle brackets
    // belong to prosigns, so a stray one ends up among the skipped.
    if (c >= 0x80 || c == '<' || c == '>') return std::nullopt;
    const char ascii = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (morse::CodeOf(ascii).empty()) return std::nullopt;
    return ascii;
}

// The prosign written at `at` (<AR>, in either case), or nothing.
const Prosign* ProsignAt(const std::vector<char32_t>& points, std::size_t at) {
    // The form is exactly four code points, two letters between brackets; the bounds test comes
    // first so that the later reads stay inside the text.
    if (at + 3 >= points.size() || points[at] != '<' || points[at + 3] != '>') return nullptr;
    for (const Prosign& p : Prosigns) {
        const auto same = [](char32_t c, char letter) {
            // In ASCII a lower-case letter lies 32 above its capital: 'A' is 65, 'a' 97.
            return c == static_cast<char32_t>(letter) || c == static_cast<char32_t>(letter + 32);
        };
        if (same(points[at + 1], p.name[0]) && same(points[at + 2], p.name[1])) return &p;
    }
    return nullptr;
}

} // namespace

KeyedText KeyText(std::string_view text) {
    const std::vector<char32_t> points = CodePoints(text);
    KeyedText keyed;
    keyed.keys.reserve(points.size());
    // White space is only remembered here and written before the next key, so runs shrink to one
    // space and none leads or trails: "  e  <ar> " gives "E", a space and the AR key. A skipped
    // character leaves a pending gap in place.
    bool gap = false;
    const auto add = [&](char key) {
        if (gap && !keyed.keys.empty()) keyed.keys += ' ';
        gap = false;
        keyed.keys += key;
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        if (IsWhite(c)) {
            gap = true;
        } else if (const Prosign* prosign = ProsignAt(points, i)) {
            add(prosign->key);
            // With the loop's own step this passes all four code points of the prosign.
            i += 3;
        } else if (const std::optional<char> key = KeyOf(c)) {
            add(*key);
        } else {
            std::string shown = Shown(c);
            // Each skipped character is listed once, in order of first appearance.
            if (std::find(keyed.skipped.begin(), keyed.skipped.end(), shown) == keyed.skipped.end())
                keyed.skipped.push_back(std::move(shown));
        }
    }
    return keyed;
}

// Prosigns are searched first, so '=' gets its code from there and the Morse table is asked only
// about the other keys.
std::string_view KeyCode(char key) {
    for (const Prosign& p : Prosigns)
        if (p.key == key) return p.code;
    return morse::CodeOf(key);
}

// The result is valid UTF-8 even for Latin-1 input, since the code points are encoded anew; line
// breaks and tabs show as \x0A and \x09.
std::string Displayable(std::string_view text) {
    std::string out;
    for (const char32_t c : CodePoints(text))
        out += Shown(c);
    return out;
}

} // namespace curso
