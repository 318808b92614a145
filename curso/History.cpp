// SPDX-License-Identifier: MIT
#include "curso/History.h"

#include "curso/Koch.h"
#include "curso/Pileup.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <iterator>

namespace curso {

namespace {

// Sorts a history into kinds of round, sums up what the recent copying rounds say about the
// characters, and writes rounds as CSV. RecentTallies and CommonConfusions take their rounds
// through Recent, which filters before it cuts, so sending rounds and pile-ups use up no place
// among the recent ones; WeakCharacters builds on RecentTallies. HistoryCsv joins CsvHeader and a
// CsvLine for each round, so the two must keep the same column order.
std::vector<Round> Recent(const std::vector<Round>& history, std::size_t rounds) {
    std::vector<Round> copying = CopyingRounds(history);
    // Drops the oldest from the front: of 25 copying rounds with 10 asked for, the first 15 go.
    // The min keeps the iterator in range when there are fewer than asked.
    copying.erase(copying.begin(),
                  copying.end() - static_cast<std::ptrdiff_t>(std::min(rounds, copying.size())));
    return copying;
}

std::string Decimal(double value, int places) {
    // A decimal point in every locale, as CSV readers expect.
    char number[32];
    // to_chars writes no terminating zero, so the string is built from the end it returns.
    const auto end =
        std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, places).ptr;
    return std::string(number, end);
}

std::string IsoDate(Stamp when) {
    // A round without a positive time gets an empty date field rather than a date in 1970.
    if (when <= 0) return {};
    // The stamp counts milliseconds and the fraction is dropped: 1500 becomes second 1, written as
    // 1970-01-01T00:00:01Z.
    const std::time_t seconds = static_cast<std::time_t>(when / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// A CSV field: quoted when it holds a comma, a quote or a line break.
std::string Field(const std::string& text) {
    if (text.find_first_of(",\"\n") == std::string::npos) return text;
    std::string out = "\"";
    for (const char c : text) {
        // A quote inside a quoted field is doubled, so a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

} // namespace

std::vector<Round> CopyingRounds(const std::vector<Round>& history) {
    std::vector<Round> copying;
    // Copying is told by exclusion: whatever is neither sending nor a pile-up.
    std::copy_if(history.begin(), history.end(), std::back_inserter(copying),
                 [](const Round& r) { return !IsSending(r) && !IsPileup(r); });
    return copying;
}

std::vector<Round> SendingRounds(const std::vector<Round>& history) {
    std::vector<Round> sending;
    std::copy_if(history.begin(), history.end(), std::back_inserter(sending), IsSending);
    return sending;
}

std::vector<Round> PileupRounds(const std::vector<Round>& history) {
    std::vector<Round> pileups;
    std::copy_if(history.begin(), history.end(), std::back_inserter(pileups), IsPileup);
    return pileups;
}

std::map<char, CharacterTally> RecentTallies(const std::vector<Round>& history,
                                             std::size_t rounds) {
    std::map<char, CharacterTally> tallies;
    for (const Round& r : Recent(history, rounds))
        for (const auto& [c, tally] : r.characters) {
            tallies[c].sent += tally.sent;
            tallies[c].right += tally.right;
        }
    return tallies;
}

std::vector<WeakCharacter> WeakCharacters(const std::vector<Round>& history, std::size_t rounds) {
    std::vector<WeakCharacter> weak;
    // The comparison is strict, so a character exactly at the pass mark is not weak. Requiring
    // LeastSamples also keeps Accuracy from dividing by zero in the sort below.
    for (const auto& [c, tally] : RecentTallies(history, rounds))
        if (tally.sent >= LeastSamples && tally.right < PassingScore * tally.sent)
            weak.push_back({c, tally});
    // The map hands the characters over in order, and the stable sort keeps that order between
    // equal accuracies, so the list comes out the same each time.
    std::stable_sort(weak.begin(), weak.end(), [](const WeakCharacter& a, const WeakCharacter& b) {
        return a.Accuracy() < b.Accuracy();
    });
    return weak;
}

std::vector<Confusion> CommonConfusions(const std::vector<Round>& history, std::size_t most,
                                        std::size_t rounds) {
    std::map<std::pair<char, char>, int> counts;
    for (const Round& r : Recent(history, rounds))
        for (const auto& [pair, count] : r.confusions)
            counts[pair] += count;
    std::vector<Confusion> all;
    for (const auto& [pair, count] : counts)
        all.push_back({pair.first, pair.second, count});
    std::stable_sort(all.begin(), all.end(),
                     [](const Confusion& a, const Confusion& b) { return a.count > b.count; });
    // Cut only after the sort, so what falls off is the least frequent.
    if (all.size() > most) all.resize(most);
    return all;
}

std::string CsvHeader() {
    return "data,licao,ppm,ppm_efetivo,conteudo,enviados,certos,errados,faltando,"
           "a_mais,nota,erros_por_caractere,ppm_transmitido,traco_ponto,espaco_elementos,"
           "espaco_caracteres,espaco_palavras\n";
}

std::string CsvLine(const Round& r) {
    std::string errors;
    // Only characters with a miss are listed, as missed/sent: K sent 8 times and right 6 gives
    // K:2/8, with a space before the next one.
    for (const auto& [c, tally] : r.characters)
        if (tally.right < tally.sent)
            errors += (errors.empty() ? "" : " ") + std::string(1, c) + ':' +
                      std::to_string(tally.sent - tally.right) + '/' + std::to_string(tally.sent);
    const std::string score = Decimal(r.Score(), 4);
    // Four commas make five empty fields, one for each keying column, so a round that is not
    // sending still fills the header's 17 columns.
    std::string keying = ",,,,";
    if (IsSending(r))
        keying = Decimal(r.sentWordsPerMinute, 1) + ',' + Decimal(r.dashToDot, 2) + ',' +
                 Decimal(r.elementGap, 2) + ',' + Decimal(r.charGap, 2) + ',' +
                 Decimal(r.wordGap, 2);
    // The content and the errors go through Field because they are free text: a missed comma puts
    // a comma in the errors.
    return IsoDate(r.when) + ',' + std::to_string(r.lesson) + ',' +
           std::to_string(r.wordsPerMinute) + ',' + std::to_string(r.effectiveWordsPerMinute) +
           ',' + Field(r.content) + ',' + std::to_string(r.sent) + ',' + std::to_string(r.right) +
           ',' + std::to_string(r.wrong) + ',' + std::to_string(r.missed) + ',' +
           std::to_string(r.extra) + ',' + score + ',' + Field(errors) + ',' + keying + '\n';
}

std::string HistoryCsv(const std::vector<Round>& history) {
    std::string csv = CsvHeader();
    for (const Round& r : history)
        csv += CsvLine(r);
    return csv;
}

} // namespace curso
