// SPDX-License-Identifier: MIT
// TToneGen: a non-visual component that synthesises one tone into a complete RIFF/WAVE
// image in memory and hands it to the sound service, once or looped.
//
// Pipeline: the published properties describe the tone. A write clamps out-of-range values
// and marks the image out of date through three flags (FDirty: the raw tone changed;
// FADSRStale: the image lacks the envelope; FPlainStale: the image lacks the plain tone).
// Play and PlayADSR render only when the flags say so (Render, then ApplyADSR for the
// enveloped tone), stop any sound, write the output volume and hand the image over.
//
// The sound service reads the image while it plays asynchronously or looped, so every
// release or replacement of the image comes after a stop.
#pragma once

#include "platform/Component.h"
#include "platform/SoundService.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace tonegen {

enum TTGWave : std::uint8_t { tgSine, tgSquare, tgTriangle, tgSawtooth, tgNoise };
enum TTGResolution : std::uint8_t { tg16Bit, tg8Bit };
enum TTGQuality : std::uint8_t { tgHiQ, tgLoQ };
enum TTGAMLevel : std::uint8_t {
    tgAMLevel1,
    tgAMLevel2,
    tgAMLevel3,
    tgAMLevel4,
    tgAMLevel5,
    tgAMLevel6,
    tgAMLevel7,
    tgAMLevel8
};

inline constexpr int PartialSlotCount = 8;

// The published properties' initial values, which are also their storage defaults: a
// property is stored only when it differs from its entry here.
struct TToneGenDefaults {
    static constexpr std::int16_t Frequency = 440;
    static constexpr std::int16_t Duration = 100;
    static constexpr TTGWave Waveform = tgSine;
    static constexpr std::int16_t Attack = 10;
    static constexpr std::int16_t Hold = 5;
    static constexpr std::int16_t Decay = 20;
    static constexpr std::int16_t Sustain = 50;
    static constexpr std::int16_t Release = 30;
    static constexpr bool Async = true;
    static constexpr bool Loop = false;
    static constexpr TTGResolution Resolution = tg16Bit;
    static constexpr TTGQuality Quality = tgHiQ;
    static constexpr std::int16_t LeftVolume = 100;
    static constexpr std::int16_t RightVolume = 100;
    static constexpr bool Stereo = false;
    static constexpr TTGAMLevel AMLevel = tgAMLevel1;
    static constexpr bool AMUseMultiplier = true;
};

class TToneGen : public platform::TComponent {
public:
    // `output` plays the images and takes the volume writes for the generator's lifetime.
    explicit TToneGen(platform::SoundOutput output, platform::TComponent* owner = nullptr);
    ~TToneGen() override;

    std::string ClassName() const override { return "TToneGen"; }

    // Published properties, in streaming order.
    std::int16_t Frequency() const { return FFrequency; }
    void SetFrequency(int value);
    std::int16_t Duration() const { return FDuration; }
    void SetDuration(int value);
    TTGWave Waveform() const { return FWaveform; }
    void SetWaveform(TTGWave value);
    std::int16_t Attack() const { return FAttack; }
    void SetAttack(int value);
    std::int16_t Hold() const { return FHold; }
    void SetHold(int value);
    std::int16_t Decay() const { return FDecay; }
    void SetDecay(int value);
    std::int16_t Sustain() const { return FSustain; }
    void SetSustain(int value);
    std::int16_t Release() const { return FRelease; }
    void SetRelease(int value);
    bool Async() const { return FAsync; }
    void SetAsync(bool value) { FAsync = value; }
    bool Loop() const { return FLoop; }
    void SetLoop(bool value) { FLoop = value; }
    TTGResolution Resolution() const { return FResolution; }
    void SetResolution(TTGResolution value);
    TTGQuality Quality() const { return FQuality; }
    void SetQuality(TTGQuality value);
    std::int16_t LeftVolume() const { return FLeftVolume; }
    void SetLeftVolume(int value);
    std::int16_t RightVolume() const { return FRightVolume; }
    void SetRightVolume(int value);
    bool Stereo() const { return FStereo; }
    void SetStereo(bool value);
    TTGAMLevel AMLevel() const { return FAMLevel; }
    void SetAMLevel(TTGAMLevel value);
    std::int16_t AMAmplitude() const { return FAMAmplitude; }
    void SetAMAmplitude(int value);
    TTGWave AMWaveform() const { return FAMWaveform; }
    void SetAMWaveform(TTGWave value);
    float AMFrequency() const { return FAMFrequency; }
    void SetAMFrequency(float value);
    bool AMUseMultiplier() const { return FAMUseMultiplier; }
    void SetAMUseMultiplier(bool value);

    // Published methods.
    void Play();
    void PlayADSR();
    void Stop();
    // The same, for the moment the caller says the start or stop is for (a rhythm's
    // scheduled time, a key's; see platform/Schedule.h): the sound service places it there.
    void Play(const platform::When& when);
    void Stop(const platform::When& when);
    void PresetVolume();
    bool Prepare();
    bool PrepareADSR();
    void ResetAM();
    void SetAMParameter(TTGAMLevel slot, std::int16_t amplitude, float frequency, TTGWave waveform);
    const std::uint8_t* GetDataBuffer() const { return FData.get(); }
    bool ExportFile(const std::string& fileName) const;
    std::int32_t SetNote(const std::string& note);
    float SetAMNote(TTGAMLevel slot, const std::string& note);

    // Builds the image from the current settings; false when no image could be made.
    bool Render(bool WithEnvelope);
    // The same, its stop of the sound being for the moment of the play that renders.
    bool Render(bool WithEnvelope, const platform::When& when);
    // Shapes the samples in place; Render is its one caller.
    void ApplyADSR(std::uint8_t* samples, std::uint32_t dataSize, bool stereo);

    // Persistence beyond the published properties.
    std::vector<platform::TPublishedProperty> PublishedProperties() override;
    void DefineProperties(platform::TFiler& filer) override;
    void WriteAMArray(platform::TMemoryStream& stream) const;
    void ReadAMArray(platform::TMemoryStream& stream);

    // Read access to state that tests and callers inspect.
    std::int32_t DataSize() const { return FDataSize; }
    std::int32_t Octave() const { return FOctave; }
    std::int16_t PartialAmplitude(TTGAMLevel slot) const { return FAMAmplitudes[slot]; }
    TTGWave PartialWaveform(TTGAMLevel slot) const { return FAMWaveforms[slot]; }
    float PartialFrequency(TTGAMLevel slot) const { return FAMFrequencies[slot]; }
    std::int32_t PartialOctave(TTGAMLevel slot) const { return FAMOctaves[slot]; }

    // Class-wide values.
    static std::int32_t ToneGenInstances();
    static std::uint32_t SavedWaveVolume();

    // The range check: value unchanged inside min..max, else the nearer bound, after a
    // message while designing.
    std::int64_t CheckRange(std::int16_t min, std::int16_t max, std::int64_t value) const;
    std::int64_t CheckPercent(std::int64_t value) const { return CheckRange(0, 100, value); }

private:
    void PlayData(const platform::When& when);
    std::uint32_t GetDeviceVolume() const;
    void ApplyVolume() const;
    void ReleaseImage();

    platform::SoundOutput output_;
    bool FDirty = true;
    bool FADSRStale = true;
    bool FPlainStale = true;
    bool FIdle = true;
    std::unique_ptr<std::uint8_t[]> FData;
    std::int32_t FDataSize = 0;
    std::int16_t FFrequency = TToneGenDefaults::Frequency;
    std::int16_t FDuration = TToneGenDefaults::Duration;
    TTGWave FWaveform = TToneGenDefaults::Waveform;
    std::int16_t FAttack = TToneGenDefaults::Attack;
    std::int16_t FHold = TToneGenDefaults::Hold;
    std::int16_t FDecay = TToneGenDefaults::Decay;
    std::int16_t FSustain = TToneGenDefaults::Sustain;
    std::int16_t FRelease = TToneGenDefaults::Release;
    bool FAsync = TToneGenDefaults::Async;
    bool FLoop = TToneGenDefaults::Loop;
    TTGResolution FResolution = TToneGenDefaults::Resolution;
    TTGQuality FQuality = TToneGenDefaults::Quality;
    std::int16_t FLeftVolume = TToneGenDefaults::LeftVolume;
    std::int16_t FRightVolume = TToneGenDefaults::RightVolume;
    std::uint32_t FDeviceID = 0;
    bool FStereo = TToneGenDefaults::Stereo;
    std::int16_t FAMAmplitude = 0;
    TTGWave FAMWaveform = tgSine;
    float FAMFrequency = 0.5f;
    bool FAMUseMultiplier = TToneGenDefaults::AMUseMultiplier;
    std::int32_t FOctave = 4;
    TTGAMLevel FAMLevel = TToneGenDefaults::AMLevel;
    std::array<std::int16_t, PartialSlotCount> FAMAmplitudes{};
    std::array<TTGWave, PartialSlotCount> FAMWaveforms{};
    std::array<float, PartialSlotCount> FAMFrequencies{};
    std::array<std::int32_t, PartialSlotCount> FAMOctaves{};
};

} // namespace tonegen
