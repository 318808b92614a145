// SPDX-License-Identifier: MIT
#include "curso/Koch.h"
#include "curso/Score.h"

#include <gtest/gtest.h>

#include <string>

using namespace curso;

namespace {

// The Koch order as the course teaches it, written out here on its own so that a changed,
// lost or swapped character in the program's table shows.
constexpr std::string_view WrittenOrder =
    "K M U R E S N A P T L W I . J Z = F O Y , V G 5 / Q 9 2 H 3 8 B ? 4 7 C 1 D 6 0 X";

std::string Order() {
    std::string order;
    for (const char c : WrittenOrder)
        if (c != ' ') order.push_back(c);
    return order;
}

TEST(Koch, EachLessonAddsTheNextCharacterOfTheOrder) {
    const std::string order = Order();
    ASSERT_EQ(order.size(), 41u);
    EXPECT_EQ(LastLesson, 40);
    for (int lesson = FirstLesson; lesson <= LastLesson; ++lesson)
        EXPECT_EQ(LessonCharacters(lesson), order.substr(0, static_cast<std::size_t>(lesson) + 1))
            << "lesson " << lesson;
    // Outside the course: the nearest lesson in it.
    EXPECT_EQ(LessonCharacters(0), "KM");
    EXPECT_EQ(LessonCharacters(LastLesson + 1), order);
}

TEST(Koch, ALessonPassesAtNinetyPercentAndNotBelow) {
    EXPECT_FALSE(Passes(0.89));
    EXPECT_FALSE(Passes(0.8999));
    EXPECT_TRUE(Passes(0.9));
    EXPECT_TRUE(Passes(1.0));
    // As copies score: nine of ten right passes; 89 of 100 does not.
    EXPECT_TRUE(Passes(ScoreCopy("KMKMK MKMKM", "KMKMK MKMKK").Fraction()));
    const std::string sent(100, 'K');
    std::string copied = sent;
    for (std::size_t i = 0; i < 11; ++i)
        copied[i * 9] = 'M';
    EXPECT_FALSE(Passes(ScoreCopy(sent, copied).Fraction()));
}

} // namespace
