// SPDX-License-Identifier: MIT
#include "support/RecordingSound.h"

RecordingSound::RecordingSound(const platform::VirtualClock* clock) : clock_(clock) {}

bool RecordingSound::PlaySound(const std::uint8_t* image, std::uint32_t flags) {
    calls.push_back({image, flags, clock_ ? clock_->Now() : 0});
    return true;
}

bool RecordingSound::GetDevCaps(std::uint32_t, std::uint32_t& caps) {
    caps = support;
    return true;
}

bool RecordingSound::GetVolume(std::uint32_t, std::uint32_t& volume) {
    volume = deviceVolume;
    return true;
}

bool RecordingSound::SetVolume(std::uint32_t, std::uint32_t volume) {
    volumeWrites.push_back(volume);
    deviceVolume = volume;
    return true;
}

std::vector<SoundCall> RecordingSound::Plays() const {
    std::vector<SoundCall> plays;
    for (const SoundCall& c : calls)
        if (c.image) plays.push_back(c);
    return plays;
}
