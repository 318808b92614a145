// SPDX-License-Identifier: MIT
// The sound service and the wave-output volume, as the tone generator sees them.
//
// PlaySound hands over a complete RIFF/WAVE image held in memory. A call without an image
// stops whatever the process is playing. Each call may say the moment it is for (see
// Schedule.h): a rhythm's scheduled time or a key's; without one, the moment of the call. With
// SND_ASYNC or SND_LOOP the service goes on reading the image after the call returns, until the
// next call: the caller keeps the image alive until then.
//
// The wave-output volume is one 32-bit word: left channel in the low half, right channel
// in the high half, 0 (silent) to 0xFFFF (full) each.
#pragma once

#include "platform/Schedule.h"

#include <cstdint>

namespace platform {

inline constexpr std::uint32_t SND_SYNC = 0x0000;
inline constexpr std::uint32_t SND_ASYNC = 0x0001;
inline constexpr std::uint32_t SND_MEMORY = 0x0004;
inline constexpr std::uint32_t SND_LOOP = 0x0008;

inline constexpr std::uint32_t WAVECAPS_LRVOLUME = 0x0008;

// The volume word's two channels, each 0 (silent) to FullChannelVolume.
inline constexpr std::uint32_t FullChannelVolume = 0xFFFF;
constexpr std::uint32_t VolumeWord(std::uint32_t left, std::uint32_t right) {
    return (left & FullChannelVolume) | (right & FullChannelVolume) << 16;
}
constexpr std::uint32_t LeftOfVolumeWord(std::uint32_t word) {
    return word & FullChannelVolume;
}
constexpr std::uint32_t RightOfVolumeWord(std::uint32_t word) {
    return word >> 16;
}

class ISoundService {
public:
    virtual ~ISoundService() = default;
    // image == nullptr stops the sound. Returns whether the service accepted the call.
    virtual bool PlaySound(const std::uint8_t* image, std::uint32_t flags, const When& when) = 0;
    bool PlaySound(const std::uint8_t* image, std::uint32_t flags) {
        return PlaySound(image, flags, std::nullopt);
    }
};

class IWaveOutVolume {
public:
    virtual ~IWaveOutVolume() = default;
    // The capability bits of the device (WAVECAPS_...), or nothing when they cannot be read.
    virtual bool GetDevCaps(std::uint32_t device, std::uint32_t& support) = 0;
    virtual bool GetVolume(std::uint32_t device, std::uint32_t& volume) = 0;
    virtual bool SetVolume(std::uint32_t device, std::uint32_t volume) = 0;
};

// Where a tone generator's sound goes: the service that plays its images and the volume
// it writes. One object is usually both; it outlives every tone generator handed it.
struct SoundOutput {
    ISoundService& sound;
    IWaveOutVolume& volume;
};

// Plays nothing, keeps the volume it is given: for tools that render without sounding.
class SilentSoundService final : public ISoundService, public IWaveOutVolume {
public:
    SoundOutput Output() { return {*this, *this}; }

    using ISoundService::PlaySound;
    bool PlaySound(const std::uint8_t*, std::uint32_t, const When&) override { return true; }
    bool GetDevCaps(std::uint32_t, std::uint32_t& support) override {
        support = WAVECAPS_LRVOLUME;
        return true;
    }
    bool GetVolume(std::uint32_t, std::uint32_t& volume) override {
        volume = volume_;
        return true;
    }
    bool SetVolume(std::uint32_t, std::uint32_t volume) override {
        volume_ = volume;
        return true;
    }

private:
    std::uint32_t volume_ = VolumeWord(FullChannelVolume, FullChannelVolume);
};

} // namespace platform
