// SPDX-License-Identifier: MIT
// A sound service and volume device that record every call, for tests.
#pragma once

#include "platform/Clock.h"
#include "platform/SoundService.h"

#include <cstdint>
#include <optional>
#include <vector>

struct SoundCall {
    const std::uint8_t* image; // nullptr: a stop
    std::uint32_t flags;
    std::uint64_t at; // virtual milliseconds, when a clock is attached
};

class RecordingSound final : public platform::ISoundService, public platform::IWaveOutVolume {
public:
    // `clock` stamps each call with its virtual time.
    explicit RecordingSound(const platform::VirtualClock* clock = nullptr);

    platform::SoundOutput Output() { return {*this, *this}; }

    bool PlaySound(const std::uint8_t* image, std::uint32_t flags) override;
    bool GetDevCaps(std::uint32_t device, std::uint32_t& support) override;
    bool GetVolume(std::uint32_t device, std::uint32_t& volume) override;
    bool SetVolume(std::uint32_t device, std::uint32_t volume) override;

    std::vector<SoundCall> calls;
    std::vector<std::uint32_t> volumeWrites;
    std::uint32_t deviceVolume = 0x12345678;
    std::uint32_t support = platform::WAVECAPS_LRVOLUME;

    // Only the calls that started a sound.
    std::vector<SoundCall> Plays() const;

private:
    const platform::VirtualClock* clock_;
};
