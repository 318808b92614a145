// SPDX-License-Identifier: MIT
// The texts of the lists in curso/listas, as the build wrote them into the program: one
// per file, named after it without ".txt" ("palavras"). Read with ListEntries.
#pragma once

#include <span>
#include <string_view>

namespace curso {

struct ListText {
    std::string_view name;
    std::string_view text;
};

std::span<const ListText> ShippedListTexts();

} // namespace curso
