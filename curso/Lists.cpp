// SPDX-License-Identifier: MIT
#include "curso/Lists.h"

#include "curso/Groups.h"
#include "curso/ShippedListTexts.h"

#include <string_view>

namespace curso {

namespace {

// Finds shipped texts by name, parses them into entries and gathers five lists in one static
// object, built on the first ShippedLists call and shared afterwards; an unknown name gives an
// empty list.
std::vector<std::string> Shipped(std::string_view name) {
    for (const ListText& list : ShippedListTexts())
        if (list.name == name) return ListEntries(list.text);
    return {};
}

} // namespace

const ContentLists& ShippedLists() {
    static const ContentLists lists{Shipped("palavras"), Shipped("abreviaturas"),
                                    Shipped("prefixos"), Shipped("nomes"), Shipped("cidades")};
    return lists;
}

} // namespace curso
