// SPDX-License-Identifier: MIT
#include "curso/Koch.h"

#include <algorithm>

namespace curso {

// Maps lesson numbers to prefixes of KochOrder (lesson 1 gives "KM") and judges round scores.
std::string_view LessonCharacters(int lesson) {
    return KochOrder.substr(0, std::clamp(lesson, FirstLesson, LastLesson) + 1);
}

bool Passes(double score) {
    return score >= PassingScore;
}

} // namespace curso
