// SPDX-License-Identifier: MIT
// Call signs in the shapes heard on the air, and whole contacts (QSOs) made of them.
//
// A call sign is a prefix of the shipped list, one digit and one to three letters (PY2ABC,
// CT1XY, W1AW, C91AB, DL5XYZ). About one in ten is worked away from home with a suffix
// (PY2ABC/P portable, /M mobile, /MM at sea), and about one in ten from abroad, another
// country's prefix before a slash (CT/PY2ABC).
//
// A QSO is the usual exchange of a first contact, in the abbreviations used on the air:
// a CQ, the answer, each side's report (RST), name and QTH, and the goodbyes ending in 73
// and SK. Only characters Morse has a code for, upper case.
#pragma once

#include "curso/Lists.h"

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace curso {

// A call sign from all the characters; empty when `lists` has no prefix.
std::string RandomCallSign(const ContentLists& lists, std::mt19937& random);

// A call sign that uses only `characters` (prefixes, digits, letters and the slash forms
// among them), or nothing when they hold no digit or no whole prefix.
std::optional<std::string> RandomCallSign(const ContentLists& lists, std::string_view characters,
                                          std::mt19937& random);

// What keeps `characters` from making any call sign.
enum class CallSignLack { Nothing, Digit, Prefix };
CallSignLack WhatCallSignsLack(const ContentLists& lists, std::string_view characters);
// The lack as the end of a sentence for the learner, after "A lição N ": "ainda não tem
// algarismos, e todo indicativo de chamada tem um" (empty for Nothing).
std::string_view CallSignLackSaid(CallSignLack lack);

// A QSO between two stations, one transmission (an "over") an item, in order. Made for
// lists that hold prefixes, names and places, as the shipped ones do; a list left empty
// leaves its part of the exchange empty.
std::vector<std::string> QsoTransmissions(const ContentLists& lists, std::mt19937& random);

// The same QSO as one text, the transmissions separated by a space.
std::string QsoText(const ContentLists& lists, std::mt19937& random);

} // namespace curso
