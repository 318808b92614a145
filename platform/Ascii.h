// SPDX-License-Identifier: MIT
// Upper-casing as the engines' 8-bit texts know it: only a to z change, every other byte
// (accented letters of the code page included) stays as it is.
#pragma once

namespace platform {

constexpr char UpperCased(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace platform
