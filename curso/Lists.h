// SPDX-License-Identifier: MIT
// The lists a round's content is drawn from, as shipped inside the program (curso/listas):
// every entry upper case, only characters Morse has a code for.
#pragma once

#include <string>
#include <vector>

namespace curso {

struct ContentLists {
    std::vector<std::string> words;         // palavras: common Portuguese words
    std::vector<std::string> abbreviations; // abreviaturas: Q codes and CW abbreviations
    std::vector<std::string> prefixes;      // prefixos: call-sign prefixes (PY, CT, W, D2)
    std::vector<std::string> names;         // nomes: operators' names
    std::vector<std::string> qths;          // cidades: places, one word each (SAOPAULO)
};

// Read once, on first use.
const ContentLists& ShippedLists();

} // namespace curso
