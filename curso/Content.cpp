// SPDX-License-Identifier: MIT
#include "curso/Content.h"

#include "curso/Groups.h"
#include "curso/Koch.h"

#include <algorithm>
#include <array>
#include <utility>

namespace curso {

namespace {

// Picks the text a practice round plays. NewRoundContent limits the lesson to the valid range,
// gets its characters and, by the kind asked for, gives RoundText a function that supplies the
// next word, call sign or over. Where the lesson's characters cannot make enough words or any call
// sign, it returns groups instead, with a notice for the learner. This table ties each kind to its
// name, for lookups both ways.
constexpr std::array<std::pair<ContentKind, std::string_view>, 4> Names = {{
    {ContentKind::Groups, "grupos"},
    {ContentKind::Words, "palavras"},
    {ContentKind::CallSigns, "indicativos"},
    {ContentKind::Qso, "qso"},
}};

// The kind returned is Groups whatever was asked for, so a caller that needs to know what is
// played must read the result and not its own request.
RoundContent Groups(int lesson, const Timing& timing, double seconds,
                    const std::map<char, CharacterTally>& recent, std::mt19937& random,
                    std::string notice) {
    return {AdaptiveRound(lesson, timing, seconds, recent, random), ContentKind::Groups,
            std::move(notice)};
}

std::string FallBack(int lesson, std::string_view why) {
    return "A lição " + std::to_string(lesson) + " " + std::string(why) +
           "; esta rodada toca grupos.";
}

} // namespace

std::string_view ContentName(ContentKind kind) {
    for (const auto& [k, name] : Names)
        if (k == kind) return name;
    // A kind missing from the table gets the name of the first entry, grupos.
    return Names.front().second;
}

std::optional<ContentKind> ContentFromName(std::string_view name) {
    for (const auto& [kind, n] : Names)
        if (n == name) return kind;
    return std::nullopt;
}

// Keeps the list's order and the first of any duplicates, so the size of the result counts
// different words. The test for an empty word is needed because all_of is true for one.
std::vector<std::string> WordsWithin(const std::vector<std::string>& list,
                                     std::string_view characters) {
    std::vector<std::string> within;
    for (const std::string& word : list) {
        const bool fits = !word.empty() && std::all_of(word.begin(), word.end(), [&](char c) {
            return characters.find(c) != std::string_view::npos;
        });
        if (fits && std::find(within.begin(), within.end(), word) == within.end())
            within.push_back(word);
    }
    return within;
}

RoundContent NewRoundContent(ContentKind kind, int lesson, const Timing& timing, double seconds,
                             const std::map<char, CharacterTally>& recent, std::mt19937& random) {
    return NewRoundContent(ShippedLists(), kind, lesson, timing, seconds, recent, random);
}

RoundContent NewRoundContent(const ContentLists& lists, ContentKind kind, int lesson,
                             const Timing& timing, double seconds,
                             const std::map<char, CharacterTally>& recent, std::mt19937& random) {
    lesson = std::clamp(lesson, FirstLesson, LastLesson);
    const std::string_view characters = LessonCharacters(lesson);
    switch (kind) {
    case ContentKind::Groups:
        break;
    case ContentKind::Words: {
        std::vector<std::string> pool = lists.words;
        // A word that is also an abbreviation is in the pool twice; WordsWithin reduces it to one.
        pool.insert(pool.end(), lists.abbreviations.begin(), lists.abbreviations.end());
        const std::vector<std::string> words = WordsWithin(pool, characters);
        if (words.size() < MinimumWords)
            return Groups(lesson, timing, seconds, recent, random,
                          FallBack(lesson, "tem poucas palavras só com os seus caracteres"));
        std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
        // One past the last index, so no first draw can equal it and be rejected.
        std::size_t last = words.size();
        const std::string text = RoundText(seconds, timing, [&] {
            std::size_t next = pick(random);
            // Ends only if there are at least two words, so MinimumWords must not go below 2.
            while (next == last) // the same word twice running sounds like a stutter
                next = pick(random);
            last = next;
            return words[next];
        });
        return {text, ContentKind::Words, {}};
    }
    case ContentKind::CallSigns: {
        // This check must come first: the function below dereferences RandomCallSign's optional,
        // which is empty when a digit, prefix or letter is lacking.
        if (const CallSignLack lack = WhatCallSignsLack(lists, characters);
            lack != CallSignLack::Nothing)
            return Groups(lesson, timing, seconds, recent, random,
                          FallBack(lesson, CallSignLackSaid(lack)));
        const std::string text =
            RoundText(seconds, timing, [&] { return *RandomCallSign(lists, characters, random); });
        return {text, ContentKind::CallSigns, {}};
    }
    case ContentKind::Qso: {
        std::vector<std::string> overs;
        std::size_t next = 0;
        const std::string text = RoundText(seconds, timing, [&] {
            // True on the first call too, as 0 equals the size of the empty list. When a contact
            // has been used up, a new one between freshly drawn stations follows. The lesson's
            // characters play no part here.
            if (next == overs.size()) {
                overs = QsoTransmissions(lists, random);
                next = 0;
            }
            return overs[next++];
        });
        return {text, ContentKind::Qso, {}};
    }
    }
    // Reached when groups were asked for, hence the empty notice.
    return Groups(lesson, timing, seconds, recent, random, {});
}

} // namespace curso
