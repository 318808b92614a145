// SPDX-License-Identifier: MIT
#include "platform/WaveHeader.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using platform::WaveFormat;

// Checks the wave header writer and reader against each other. A header written for a format has
// to read back equal when the rate is 8000 to 192000 with one or two channels of 8 or 16 bits, and
// has to be refused otherwise. The second test starts from a good header and spoils one field at a
// time, so a refusal can be laid to that field.
TEST(WaveHeader, WhatTheSoundServiceAcceptsToPlay) {
    const struct {
        const char* name;
        WaveFormat format;
        bool accepted;
    } rows[] = {
        {"the tone generator's own", {96000, 1, 16, 1234}, true},
        {"stereo 8-bit CD rate", {44100, 2, 8, 10}, true},
        {"the lowest rate", {8000, 1, 16, 0}, true},
        {"below it", {7999, 1, 16, 0}, false},
        {"the highest rate", {192000, 2, 16, 0}, true},
        {"above it", {192001, 2, 16, 0}, false},
        {"no channel", {96000, 0, 16, 0}, false},
        {"three channels", {96000, 3, 16, 0}, false},
        {"24-bit samples", {96000, 2, 24, 0}, false},
    };
    for (const auto& row : rows) {
        std::uint8_t header[platform::WaveHeaderBytes];
        platform::WriteWaveHeader(row.format, header);
        const auto read = platform::ReadWaveHeader(header);
        EXPECT_EQ(read.has_value(), row.accepted) << row.name;
        if (read && row.accepted) {
            EXPECT_EQ(*read, row.format) << row.name;
        }
    }
}

TEST(WaveHeader, OnlyPlainPcmInARiffWaveIsRead) {
    std::uint8_t header[platform::WaveHeaderBytes];
    platform::WriteWaveHeader({96000, 1, 16, 100}, header);
    const struct {
        const char* name;
        std::size_t at;
        const char* bytes;
    } spoilt[] = {
        {"not RIFF", 0, "RIFX"},         {"not WAVE", 8, "AVI "},
        {"no format chunk", 12, "junk"}, {"no data chunk", 36, "LIST"},
        {"not PCM (float)", 20, "\x03"},
    };
    for (const auto& s : spoilt) {
        std::uint8_t copy[sizeof header];
        std::memcpy(copy, header, sizeof header);
        // strlen stops at the terminating zero, so "\x03" changes byte 20 alone and turns the PCM
        // tag 1 into 3.
        std::memcpy(copy + s.at, s.bytes, std::strlen(s.bytes));
        EXPECT_FALSE(platform::ReadWaveHeader(copy).has_value()) << s.name;
    }
}

} // namespace
