// SPDX-License-Identifier: MIT
#include "curso/Groups.h"

#include "morse/Morse.h"

#include <cctype>

namespace curso {

// Supplies the material of a copying round: groups drawn at random from given characters, and the
// usable entries of a list's text. The two functions share no state; the caller owns the
// generator, which the draws advance.
std::string RandomGroup(std::string_view characters, std::mt19937& random) {
    // Both bounds are inclusive, hence the - 1; `characters` must hold at least one character.
    std::uniform_int_distribution<std::size_t> pick(0, characters.size() - 1);
    std::string group;
    for (std::size_t i = 0; i < GroupLength; ++i)
        group.push_back(characters[pick(random)]);
    return group;
}

std::vector<std::string> ListEntries(std::string_view text) {
    std::vector<std::string> entries;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline leaves the text empty, which ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front())))
            line.remove_prefix(1);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        std::string entry;
        bool usable = true;
        for (const char c : line) {
            // One character without a code drops the whole entry, not just that character.
            usable = usable && !morse::CodeOf(c).empty();
            entry.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
        if (usable) entries.push_back(entry);
    }
    return entries;
}

} // namespace curso
