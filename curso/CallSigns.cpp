// SPDX-License-Identifier: MIT
#include "curso/CallSigns.h"

#include "curso/Koch.h"

#include <algorithm>
#include <array>

namespace curso {

namespace {

// Makes random call signs, and contacts between two stations, out of lists of prefixes, names and
// places. PartsWithin cuts the material down to what a set of characters allows; CallSign draws
// from those parts, and WhatCallSignsLack reads the same parts to tell why no call sign can be
// made. QsoTransmissions sets two call signs and further draws into fixed phrases, which QsoText
// joins. The draws come from the caller's generator, so their order decides what a seed yields.
bool Within(std::string_view text, std::string_view characters) {
    return std::all_of(text.begin(), text.end(),
                       [&](char c) { return characters.find(c) != std::string_view::npos; });
}

// `list` must not be empty: size - 1 would wrap round to the largest index. The result refers into
// the list and lives no longer than it.
template <typename List> const auto& Pick(const List& list, std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> pick(0, std::size(list) - 1);
    return list[pick(random)];
}

// What call signs may be made of within a set of characters.
struct CallSignParts {
    // Views into the ContentLists given to PartsWithin, which must outlive these parts.
    std::vector<std::string_view> prefixes;
    std::string digits;
    std::string letters;
    std::vector<std::string_view> suffixes; // empty without the slash
};

CallSignParts PartsWithin(const ContentLists& lists, std::string_view characters) {
    CallSignParts parts;
    for (const std::string& prefix : lists.prefixes)
        if (Within(prefix, characters)) parts.prefixes.push_back(prefix);
    for (const char c : characters) {
        if (c >= '0' && c <= '9') parts.digits.push_back(c);
        if (c >= 'A' && c <= 'Z') parts.letters.push_back(c);
    }
    // Each suffix is tested by itself: with the slash and M but no P, M and MM remain.
    if (Within("/", characters))
        for (const std::string_view suffix : {"P", "M", "MM"})
            if (Within(suffix, characters)) parts.suffixes.push_back(suffix);
    return parts;
}

std::optional<std::string> CallSign(const CallSignParts& parts, std::mt19937& random) {
    // Each of the three is needed by every call sign, and Pick cannot draw from an empty list.
    if (parts.prefixes.empty() || parts.digits.empty() || parts.letters.empty())
        return std::nullopt;
    const std::string_view prefix = Pick(parts.prefixes, random);
    std::string call(prefix);
    call.push_back(Pick(parts.digits, random));
    // Two- and three-letter suffixes are the common ones; a single letter is rare.
    std::discrete_distribution<int> letterCount({0, 15, 35, 50});
    for (int n = letterCount(random); n > 0; --n)
        call.push_back(Pick(parts.letters, random));
    if (parts.suffixes.empty()) return call;
    std::uniform_int_distribution<int> form(0, 9);
    // Of the ten equally likely values, 0 puts a foreign prefix in front, 1 adds a suffix and the
    // other eight leave the call plain.
    switch (form(random)) {
    case 0: {
        // The call's own prefix is left out, so PY2ABC does not turn into PY/PY2ABC. With no other
        // prefix to choose, the call stays as it is.
        std::vector<std::string_view> abroad;
        for (const std::string_view other : parts.prefixes)
            if (other != prefix) abroad.push_back(other);
        if (!abroad.empty()) call = std::string(Pick(abroad, random)) + "/" + call;
        break;
    }
    case 1:
        call += "/" + std::string(Pick(parts.suffixes, random));
        break;
    default:
        break;
    }
    return call;
}

// The weights stand at the digit they give: readability 3, 4 or 5 in 1, 3 or 12 cases of 16.
// Strength is 5 to 9 and the tone is 9, as in 579.
std::string Report(std::mt19937& random) {
    std::discrete_distribution<int> readability({0, 0, 0, 1, 3, 12});
    std::uniform_int_distribution<int> strength(5, 9);
    std::string rst;
    rst.push_back(static_cast<char>('0' + readability(random)));
    rst.push_back(static_cast<char>('0' + strength(random)));
    rst.push_back('9');
    return rst;
}

// An entry of `list` other than `other` where the list has one; empty for an empty list.
std::string Distinct(const std::vector<std::string>& list, std::string_view other,
                     std::mt19937& random) {
    if (list.empty()) return {};
    std::string chosen = Pick(list, random);
    // The limit ends the search in a list whose entries all equal `other`; the repeat is then
    // returned.
    for (int tries = 0; chosen == other && tries < 10; ++tries)
        chosen = Pick(list, random);
    return chosen;
}

constexpr std::array Greetings = {"GM", "GA", "GE"};
constexpr std::array Rigs = {"IC7300", "FT991", "K3", "TS590", "FT817", "IC705", "FT450"};
constexpr std::array Antennas = {"DIPOLE", "YAGI", "VERTICAL", "LOOP", "WINDOM", "GP"};
constexpr std::array Powers = {"5W", "10W", "50W", "100W", "400W"};
constexpr std::array Weather = {"SUNNY", "CLOUDY", "RAIN", "HOT", "COLD", "FB"};

} // namespace

std::string RandomCallSign(const ContentLists& lists, std::mt19937& random) {
    return CallSign(PartsWithin(lists, KochOrder), random).value_or("");
}

std::optional<std::string> RandomCallSign(const ContentLists& lists, std::string_view characters,
                                          std::mt19937& random) {
    return CallSign(PartsWithin(lists, characters), random);
}

CallSignLack WhatCallSignsLack(const ContentLists& lists, std::string_view characters) {
    const CallSignParts parts = PartsWithin(lists, characters);
    // Has to test the same three parts as CallSign, because callers take Nothing as a promise of a
    // call sign. A missing digit is reported first, and Prefix also covers a set without letters.
    if (parts.digits.empty()) return CallSignLack::Digit;
    if (parts.prefixes.empty() || parts.letters.empty()) return CallSignLack::Prefix;
    return CallSignLack::Nothing;
}

std::string_view CallSignLackSaid(CallSignLack lack) {
    switch (lack) {
    case CallSignLack::Digit:
        return "ainda não tem algarismos, e todo indicativo de chamada tem um";
    case CallSignLack::Prefix:
        return "ainda não tem os caracteres de nenhum prefixo de indicativo";
    case CallSignLack::Nothing:
        break;
    }
    return {};
}

std::vector<std::string> QsoTransmissions(const ContentLists& lists, std::mt19937& random) {
    const std::string a = RandomCallSign(lists, random); // calls CQ
    std::string b = RandomCallSign(lists, random);       // answers
    // Bounded because without prefixes both calls are empty and would stay equal for ever.
    for (int tries = 0; b == a && tries < 10; ++tries)
        b = RandomCallSign(lists, random);
    const std::string nameA = Distinct(lists.names, {}, random);
    const std::string nameB = Distinct(lists.names, nameA, random);
    const std::string qthA = Distinct(lists.qths, {}, random);
    const std::string qthB = Distinct(lists.qths, qthA, random);
    const std::string greeting = Pick(Greetings, random);
    // Named after the receiver: A sends toB in the third over, and B sends toA in the fourth.
    const std::string toB = Report(random);
    const std::string toA = Report(random);
    std::bernoulli_distribution half(0.5);

    std::vector<std::string> overs;
    overs.push_back("CQ CQ CQ DE " + a + " " + a + " K");
    overs.push_back(a + " DE " + b + " " + b + " K");
    overs.push_back(b + " DE " + a + " " + greeting + " OM TNX FER CALL UR RST " + toB + " " + toB +
                    " NAME " + nameA + " " + nameA + " QTH " + qthA + " " + qthA + " HW? " + b +
                    " DE " + a + " KN");
    // Equipment and weather are each left in or out by a separate coin toss. Each piece brings its
    // own leading space, so an empty one leaves no double space in the over.
    std::string station;
    if (half(random))
        station = " RIG " + std::string(Pick(Rigs, random)) + " PWR " + Pick(Powers, random) +
                  " ANT " + Pick(Antennas, random);
    if (half(random)) station += " WX " + std::string(Pick(Weather, random));
    overs.push_back(a + " DE " + b + " R " + greeting + " " + nameA + " TNX FER RPRT UR RST " +
                    toA + " " + toA + " NAME " + nameB + " " + nameB + " QTH " + qthB + " " + qthB +
                    station + " HW? " + a + " DE " + b + " KN");
    overs.push_back(b + " DE " + a + " R FB " + nameB + " TNX FER QSO HPE CUL 73 " + b + " DE " +
                    a + " SK");
    overs.push_back(a + " DE " + b + " TNX " + nameA + " 73 ES GL " + a + " DE " + b + " SK");
    return overs;
}

std::string QsoText(const ContentLists& lists, std::mt19937& random) {
    std::string text;
    for (const std::string& over : QsoTransmissions(lists, random))
        text += (text.empty() ? "" : " ") + over;
    return text;
}

} // namespace curso
