// SPDX-License-Identifier: MIT
// A sound service and volume device that record every call, for tests.
#pragma once

#include "platform/Clock.h"
#include "platform/SoundService.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

// What a play handed to the speaker, copied at the call: the image may be rendered over
// later, but this is what was heard.
struct HeardSound {
    std::uint32_t rate = 0, channels = 0, bits = 0;
    std::vector<double> left; // one value per frame, -1..1

    double Milliseconds() const { return 1000.0 * static_cast<double>(left.size()) / rate; }
    // Rising zero crossings per second over the whole sound.
    double Hertz() const;
    // The loudest value within [fromMs, toMs).
    double PeakBetween(double fromMs, double toMs) const;
    // An enveloped tone rises from silence; a plain one is at full level at once.
    bool RisesFromSilence() const { return PeakBetween(0, 1) < 0.5; }

    bool operator==(const HeardSound&) const = default;
};
// What an image sounds like.
HeardSound Hear(const std::uint8_t* image);
// For test failures: a summary, not every sample.
void PrintTo(const HeardSound& heard, std::ostream* out);

struct SoundCall {
    const std::uint8_t* image; // nullptr: a stop
    std::uint32_t flags;
    std::uint64_t at;    // virtual milliseconds, when a clock is attached
    HeardSound heard;    // empty for a stop or an image the service would refuse
    platform::When when; // the moment the caller said the call is for
};

class RecordingSound final : public platform::ISoundService, public platform::IWaveOutVolume {
public:
    // `clock` stamps each call with its virtual time.
    explicit RecordingSound(const platform::VirtualClock* clock = nullptr);

    platform::SoundOutput Output() { return {*this, *this}; }

    using platform::ISoundService::PlaySound;
    bool PlaySound(const std::uint8_t* image, std::uint32_t flags,
                   const platform::When& when) override;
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

// What one play of a tone generator sounds like: `play` is Play or PlayADSR, heard on a
// recording cleared first.
template <class ToneGenerator>
HeardSound HeardOnce(RecordingSound& sound, ToneGenerator& tone,
                     void (ToneGenerator::*play)() = &ToneGenerator::Play) {
    sound.calls.clear();
    (tone.*play)();
    return sound.Plays().at(0).heard;
}
