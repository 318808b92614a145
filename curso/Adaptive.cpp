// SPDX-License-Identifier: MIT
#include "curso/Adaptive.h"

#include "curso/Groups.h"
#include "curso/Koch.h"

#include <algorithm>

namespace curso {

namespace {

// Puts `newest` in place of one of the text's characters, drawn at random, unless the text
// already holds it.
void HoldNewest(std::string& text, char newest, std::mt19937& random) {
    if (text.find(newest) != std::string::npos) return;
    // Only the places of characters count, so a space is never overwritten and the groups keep
    // their lengths.
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != ' ') places.push_back(i);
    // Without this return, size() - 1 would wrap round for a text that is empty or all spaces;
    // such a text stays as it is.
    if (places.empty()) return;
    std::uniform_int_distribution<std::size_t> pick(0, places.size() - 1);
    text[places[pick(random)]] = newest;
}

} // namespace

std::vector<CharacterWeight> CharacterWeights(int lesson,
                                              const std::map<char, CharacterTally>& recent) {
    const std::string_view characters = LessonCharacters(lesson);
    const double others = static_cast<double>(characters.size() - 1);
    std::vector<CharacterWeight> weights;
    for (const char c : characters) {
        // The others weigh 1 each before any extra, so their count is their total: two characters
        // give min(3, 1) = 1, five give min(3, 4) = 3.
        double weight = c == characters.back() ? std::min(NewestWeight, others) : 1.0;
        if (const auto tally = recent.find(c);
            tally != recent.end() && tally->second.sent >= LeastSamplesJudged) {
            // The sample threshold above also keeps this division away from zero. At accuracy 0.45
            // the extra is 3 + 3 * 0.45 / 0.9 = 4.5, so an older character weighs 5.5.
            const double accuracy = static_cast<double>(tally->second.right) / tally->second.sent;
            if (accuracy < WeakAccuracy)
                weight += NewestWeight + 3 * (WeakAccuracy - accuracy) / WeakAccuracy;
        }
        weights.emplace_back(c, weight);
    }
    return weights;
}

std::string AdaptiveGroup(const std::vector<CharacterWeight>& weights, std::mt19937& random) {
    std::vector<double> w;
    for (const auto& [c, weight] : weights)
        w.push_back(weight);
    // The distribution scales the weights itself, so they need not sum to 1; its indices match
    // those of `weights`.
    std::discrete_distribution<std::size_t> pick(w.begin(), w.end());
    std::string group;
    for (std::size_t i = 0; i < GroupLength; ++i)
        group.push_back(weights[pick(random)].first);
    return group;
}

std::string AdaptiveRound(int lesson, const Timing& timing, double seconds,
                          const std::map<char, CharacterTally>& recent, std::mt19937& random) {
    const std::vector<CharacterWeight> weights = CharacterWeights(lesson, recent);
    std::string text = RoundText(seconds, timing, [&] { return AdaptiveGroup(weights, random); });
    // Done on the finished text, as weighted draws alone may miss the newest character. One
    // character is swapped for another, so the length in characters stays the same.
    HoldNewest(text, LessonCharacters(lesson).back(), random);
    return text;
}

std::string SendingGroup(int lesson, std::mt19937& random) {
    // With an empty tally no character is judged weak, so only the newest can weigh more than 1.
    std::string group = AdaptiveGroup(CharacterWeights(lesson, {}), random);
    HoldNewest(group, LessonCharacters(lesson).back(), random);
    return group;
}

} // namespace curso
