// SPDX-License-Identifier: MIT
// The Koch method: the learner copies at full speed from the first lesson, which has two
// characters, and a character is added each time a lesson is copied at 90 % or better.
#pragma once

#include <string_view>

namespace curso {

inline constexpr std::string_view KochOrder = "KMURESNAPTLWI.JZ=FOY,VG5/Q92H38B?47C1D60X";
// Lesson 1 teaches the first two characters; the last lesson all of them.
inline constexpr int FirstLesson = 1;
inline constexpr int LastLesson = static_cast<int>(KochOrder.size()) - 1;
inline constexpr double PassingScore = 0.9;

// Whether a round's score (CopyScore::Fraction) passes the lesson: PassingScore or better.
bool Passes(double score);

// The characters a lesson draws from: its own new one and all before it. A lesson outside
// the course is taken as the nearest one in it.
std::string_view LessonCharacters(int lesson);

} // namespace curso
