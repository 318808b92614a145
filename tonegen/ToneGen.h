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

#include <array>
#include <cstdint>
#include <memory>
#include <string>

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

inline constexpr int ToneGenSlotCount = 8;

class TToneGen : public platform::TComponent {
public:
    explicit TToneGen(platform::TComponent* owner = nullptr);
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
    void PresetVolume();
    bool Prepare();
    bool PrepareADSR();
    void ResetAM();
    void SetAMParameter(TTGAMLevel slot, std::int16_t amplitude, float frequency,
                        TTGWave waveform);
    const std::uint8_t* GetDataBuffer() const { return FData.get(); }
    bool ExportFile(const std::string& fileName) const;
    std::int32_t SetNote(const std::string& note);
    float SetAMNote(TTGAMLevel slot, const std::string& note);

    // Builds the image from the current settings; false when no image could be made.
    bool Render(bool WithEnvelope);
    // Shapes the samples in place; Render is its one caller.
    void ApplyADSR(std::uint8_t* samples, std::uint32_t dataSize, bool stereo);

    // Persistence beyond the published properties.
    std::vector<platform::TPublishedProperty> PublishedProperties() override;
    void DefineProperties(platform::TFiler& filer) override;
    void WriteAMArray(platform::TMemoryStream& stream) const;
    void ReadAMArray(platform::TMemoryStream& stream);

    // Read access to state that tests and callers inspect.
    bool Dirty() const { return FDirty; }
    bool ADSRStale() const { return FADSRStale; }
    bool PlainStale() const { return FPlainStale; }
    bool Idle() const { return FIdle; }
    std::int32_t DataSize() const { return FDataSize; }
    std::int32_t Octave() const { return FOctave; }
    std::int16_t SlotAmplitude(TTGAMLevel slot) const { return FAMAmplitudes[slot]; }
    TTGWave SlotWaveform(TTGAMLevel slot) const { return FAMWaveforms[slot]; }
    float SlotFrequency(TTGAMLevel slot) const { return FAMFrequencies[slot]; }
    std::int32_t SlotOctave(TTGAMLevel slot) const { return FAMOctaves[slot]; }

    // Class-wide values.
    static std::int32_t ToneGenInstances();
    static std::uint32_t SavedWaveVolume();

    // The range check: value unchanged inside min..max, else the nearer bound, after a
    // message while designing.
    std::int64_t CheckRange(std::int16_t min, std::int16_t max, std::int64_t value) const;
    std::int64_t CheckPercent(std::int64_t value) const { return CheckRange(0, 100, value); }

private:
    void PlayData();
    std::uint32_t GetDeviceVolume() const;
    void ApplyVolume() const;
    void ReleaseImage();

    bool FDirty = true;
    bool FADSRStale = true;
    bool FPlainStale = true;
    bool FIdle = true;
    std::unique_ptr<std::uint8_t[]> FData;
    std::int32_t FDataSize = 0;
    std::int16_t FFrequency = 440;
    std::int16_t FDuration = 100;
    TTGWave FWaveform = tgSine;
    std::int16_t FAttack = 10;
    std::int16_t FHold = 5;
    std::int16_t FDecay = 20;
    std::int16_t FSustain = 50;
    std::int16_t FRelease = 30;
    bool FAsync = true;
    bool FLoop = false;
    TTGResolution FResolution = tg16Bit;
    TTGQuality FQuality = tgHiQ;
    std::int16_t FLeftVolume = 100;
    std::int16_t FRightVolume = 100;
    std::uint32_t FDeviceID = 0;
    bool FStereo = false;
    std::int16_t FAMAmplitude = 0;
    TTGWave FAMWaveform = tgSine;
    float FAMFrequency = 0.5f;
    bool FAMUseMultiplier = true;
    std::int32_t FOctave = 4;
    TTGAMLevel FAMLevel = tgAMLevel1;
    std::array<std::int16_t, ToneGenSlotCount> FAMAmplitudes{};
    std::array<TTGWave, ToneGenSlotCount> FAMWaveforms{};
    std::array<float, ToneGenSlotCount> FAMFrequencies{};
    std::array<std::int32_t, ToneGenSlotCount> FAMOctaves{};
};
