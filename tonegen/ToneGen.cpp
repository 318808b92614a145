// SPDX-License-Identifier: MIT
// TToneGen: properties, range checks, change flags, partial slots, construction,
// destruction and persistence.
#include "tonegen/ToneGen.h"

#include "tonegen/NoteParser.h"

#include "platform/MessageBox.h"
#include "platform/SoundService.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale.h>
#include <stdlib.h>

namespace tonegen {

namespace {
// Counts every live generator in the process. The constructor and destructor test it for zero to
// decide who saves the device volume and who puts it back.
std::int32_t instances = 0;
std::uint32_t savedWaveVolume = 0;

// A slot number that a caller forced outside the enumeration addresses the nearest slot.
int PartialSlot(TTGAMLevel slot) {
    // Only the upper bound needs a check, because the enumeration's underlying type is unsigned: a
    // slot forced to 200 becomes 7, and nothing can fall below 0.
    return std::min<int>(slot, PartialSlotCount - 1);
}

// In these four tables a name's position must equal its enumerator's value, since EnumName indexes
// by value and ParseEnum returns the index. The texts are also the stored form, so renaming one
// makes earlier stored text unreadable.
const char* const waveNames[] = {"tgSine", "tgSquare", "tgTriangle", "tgSawtooth", "tgNoise"};
const char* const resolutionNames[] = {"tg16Bit", "tg8Bit"};
const char* const qualityNames[] = {"tgHiQ", "tgLoQ"};
const char* const levelNames[] = {"tgAMLevel1", "tgAMLevel2", "tgAMLevel3", "tgAMLevel4",
                                  "tgAMLevel5", "tgAMLevel6", "tgAMLevel7", "tgAMLevel8"};

// A value past the end of the table is written as its decimal number, which ParseEnum reads back:
// waveform 9 becomes "9" and then 9 again.
template <std::size_t N> std::string EnumName(const char* const (&names)[N], unsigned value) {
    return value < N ? names[value] : std::to_string(value);
}

// Tries the exact, case-sensitive names first and then a plain decimal number.
template <std::size_t N>
std::uint8_t ParseEnum(const char* const (&names)[N], const std::string& text) {
    for (std::size_t i = 0; i < N; ++i)
        if (text == names[i]) return static_cast<std::uint8_t>(i);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "3x" fails, and 255 is the limit because the cast below
    // would wrap a larger number (256 would become 0). Numbers past the table but within a byte
    // are accepted.
    if (ec != std::errc() || end != text.data() + text.size() || value > 255)
        throw platform::EReadError("Invalid property value: " + text);
    return static_cast<std::uint8_t>(value);
}

int ParseInt(const std::string& text) {
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        throw platform::EReadError("Invalid integer value: " + text);
    // Saturates instead of wrapping, so the property's own range check still sees a value on the
    // correct side: "5000000000" becomes 2147483647 here and 20000 in SetFrequency. Text too long
    // even for long long has already thrown above.
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

// Accepts exactly the two spellings BoolText writes; "true" or "1" throws.
bool ParseBool(const std::string& text) {
    if (text == "True") return true;
    if (text == "False") return false;
    throw platform::EReadError("Invalid boolean value: " + text);
}

std::string BoolText(bool value) {
    return value ? "True" : "False";
}

// The stored form is a file format: the same text in every locale. The C library's own
// conversions follow LC_NUMERIC, which the application object takes from the environment
// (a decimal comma in Portuguese), so both directions name the C locale explicitly.
std::string FloatText(float value) {
    char buffer[32];
    // Nine significant digits are enough for any finite float to read back as the same value; 0.1f
    // is written as "0.100000001". The text is far shorter than the buffer, and to_chars adds no
    // terminator, so the string's length comes from the returned pointer.
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 9);
    return std::string(buffer, written.ptr);
}

float ParseFloat(const std::string& text) {
    // Empty text needs its own test: strtof_l would consume nothing, end would equal both the
    // start and the end of the text, and the check below would accept it as 0.
    if (text.empty()) throw platform::EReadError("Invalid real value");
    // Created once, on the first call, and kept for the life of the process, so no call has to
    // free it.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    char* end = nullptr;
    float value = strtof_l(text.c_str(), &end, cLocale);
    // Anything left over is an error; "0,5" stops at the comma and throws instead of quietly
    // becoming 0.
    if (end != text.c_str() + text.size())
        throw platform::EReadError("Invalid real value: " + text);
    return value;
}

// Callers name T explicitly because it fixes the width in the stream, whatever the type of the
// argument.
template <typename T> void WriteLE(platform::TMemoryStream& stream, T value) {
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T)); // the platform is little-endian
    stream.WriteBuffer(bytes, sizeof(T));
}
template <typename T> T ReadLE(platform::TMemoryStream& stream) {
    T value;
    stream.ReadBuffer(&value, sizeof(T));
    return value;
}
} // namespace

std::int32_t TToneGen::ToneGenInstances() {
    return instances;
}
std::uint32_t TToneGen::SavedWaveVolume() {
    return savedWaveVolume;
}

TToneGen::TToneGen(platform::SoundOutput output, platform::TComponent* owner)
    : platform::TComponent(owner), output_(output) {
    // ResetAM fills only the slot tables, so it must run before the next three lines copy the
    // selected slot into the single-value fields. With the first slot selected they become 0.5,
    // tgSine and 0.
    ResetAM();
    FAMFrequency = FAMFrequencies[FAMLevel];
    FAMWaveform = FAMWaveforms[FAMLevel];
    FAMAmplitude = FAMAmplitudes[FAMLevel];
    FAMOctaves.fill(FOctave);
    FDeviceID = 0;
    // The volume must be read before ApplyVolume overwrites it, and both use FDeviceID, which is
    // why that is set first. Later generators skip this, or they would save a volume the program
    // itself had set.
    if (instances == 0 && !Designing()) {
        savedWaveVolume = GetDeviceVolume();
        ApplyVolume();
    }
    ++instances;
}

TToneGen::~TToneGen() {
    // The sound service may still be reading the image, so the sound has to stop before the memory
    // goes.
    Stop();
    ReleaseImage();
    // Decremented before the test, so that the last generator to go sees zero and restores the
    // saved volume.
    --instances;
    if (instances == 0 && !Designing()) output_.volume.SetVolume(FDeviceID, savedWaveVolume);
}

// The caller must have stopped the sound first. Pointer and size are cleared together so that the
// size never describes memory that is gone.
void TToneGen::ReleaseImage() {
    FData.reset();
    FDataSize = 0;
}

// Takes the value wide so that the comparison comes before any narrowing: a frequency of 70000
// gives 20000, whereas cut to 16 bits first it would pass as 4464.
std::int64_t TToneGen::CheckRange(std::int16_t min, std::int16_t max, std::int64_t value) const {
    if (min <= value && value <= max) return value;
    if (Designing())
        platform::MessageBoxA("Value must be between " + std::to_string(min) + " and " +
                                  std::to_string(max),
                              "Error", platform::MB_ICONERROR);
    return value > max ? max : min;
}

namespace {
// Expects a result of CheckRange, whose bounds are themselves 16-bit, so the cast loses nothing.
std::int16_t Narrow(std::int64_t clamped) {
    return static_cast<std::int16_t>(clamped);
}
} // namespace

// Like the other tone setters, this only marks the raw tone as changed; the image is rebuilt at
// the next play or prepare.
void TToneGen::SetFrequency(int value) {
    FFrequency = Narrow(CheckRange(20, 20000, value));
    FDirty = true;
}
void TToneGen::SetDuration(int value) {
    FDuration = Narrow(CheckRange(10, 32767, value));
    FDirty = true;
}
void TToneGen::SetWaveform(TTGWave value) {
    FWaveform = value;
    FDirty = true;
}
// The envelope setters leave FDirty alone. PlayADSR tests FADSRStale and renders again, while Play
// does not look at it and can keep using a current plain image.
void TToneGen::SetAttack(int value) {
    FAttack = Narrow(CheckPercent(value));
    FADSRStale = true;
}
void TToneGen::SetHold(int value) {
    FHold = Narrow(CheckPercent(value));
    FADSRStale = true;
}
void TToneGen::SetDecay(int value) {
    FDecay = Narrow(CheckPercent(value));
    FADSRStale = true;
}
void TToneGen::SetSustain(int value) {
    FSustain = Narrow(CheckPercent(value));
    FADSRStale = true;
}
void TToneGen::SetRelease(int value) {
    FRelease = Narrow(CheckPercent(value));
    FADSRStale = true;
}
void TToneGen::SetResolution(TTGResolution value) {
    FResolution = value;
    FDirty = true;
}
void TToneGen::SetQuality(TTGQuality value) {
    FQuality = value;
    FDirty = true;
}
void TToneGen::SetLeftVolume(int value) {
    FLeftVolume = Narrow(CheckPercent(value));
    // Volume is a device setting and not part of the samples, so no flag is set. Play leaves FIdle
    // false after an asynchronous or looped start; the new value then waits for the next
    // ApplyVolume, for example the one in PlayData.
    if (Loading() || FIdle) ApplyVolume();
}
void TToneGen::SetRightVolume(int value) {
    FRightVolume = Narrow(CheckPercent(value));
    if (Loading() || FIdle) ApplyVolume();
}
void TToneGen::SetStereo(bool value) {
    FStereo = value;
    FDirty = true;
}
void TToneGen::SetAMLevel(TTGAMLevel value) {
    // The slot must change first, because the three setters below write into slot FAMLevel. They
    // receive that slot's own values, so they load the single-value fields and write the same
    // numbers back; with the old level still set they would overwrite the old slot. An amplitude
    // outside 0..100 is clamped on the way.
    FAMLevel = static_cast<TTGAMLevel>(PartialSlot(value));
    SetAMAmplitude(FAMAmplitudes[FAMLevel]);
    SetAMWaveform(FAMWaveforms[FAMLevel]);
    SetAMFrequency(FAMFrequencies[FAMLevel]);
    FDirty = true;
}
// The field and the selected slot's table entry are written together, here and in the next two
// setters, so that they agree.
void TToneGen::SetAMAmplitude(int value) {
    FAMAmplitude = Narrow(CheckPercent(value));
    FAMAmplitudes[FAMLevel] = FAMAmplitude;
    FDirty = true;
}
void TToneGen::SetAMWaveform(TTGWave value) {
    FAMWaveform = value;
    FAMWaveforms[FAMLevel] = value;
    FDirty = true;
}
// No range check applies: the number may be a frequency or a ratio to the main frequency,
// depending on FAMUseMultiplier.
void TToneGen::SetAMFrequency(float value) {
    FAMFrequency = value;
    FAMFrequencies[FAMLevel] = value;
    FDirty = true;
}
void TToneGen::SetAMUseMultiplier(bool value) {
    FAMUseMultiplier = value;
    FDirty = true;
}

void TToneGen::ResetAM() {
    for (int i = 0; i < PartialSlotCount; ++i) {
        FAMAmplitudes[i] = 0;
        FAMWaveforms[i] = tgSine;
        // Steps of one half: 0.5 for the first slot, 1.0 for the second, up to 4.0 for the eighth.
        FAMFrequencies[i] = static_cast<float>(i + 1) / 2.0f;
    }
    FDirty = true;
}

void TToneGen::SetAMParameter(TTGAMLevel slot, std::int16_t amplitude, float frequency,
                              TTGWave waveform) {
    int i = PartialSlot(slot);
    FAMAmplitudes[i] = amplitude;
    FAMFrequencies[i] = frequency;
    FAMWaveforms[i] = waveform;
    FDirty = true;
}

// The readers and writers capture this, so the list must not be used after the generator is
// destroyed. Writing goes through the public setters, so loaded values get the same clamping and
// flags as values set in code.
std::vector<platform::TPublishedProperty> TToneGen::PublishedProperties() {
    // Each property: its name, how it is read and written as text, and its storage default,
    // written from its initial value by the same reader.
    using P = platform::TPublishedProperty;
    using D = TToneGenDefaults;
    auto integer = [](std::int16_t v) { return std::to_string(v); };
    // Order matters: AMLevel comes before AMAmplitude, AMWaveform and AMFrequency, whose setters
    // write into the selected slot. Applied the other way round, the values would land in
    // whichever slot was selected before.
    return {
        P{"Frequency", [=, this] { return integer(FFrequency); },
          [this](const std::string& s) { SetFrequency(ParseInt(s)); }, integer(D::Frequency)},
        P{"Duration", [=, this] { return integer(FDuration); },
          [this](const std::string& s) { SetDuration(ParseInt(s)); }, integer(D::Duration)},
        P{"Waveform", [this] { return EnumName(waveNames, FWaveform); },
          [this](const std::string& s) { SetWaveform(TTGWave(ParseEnum(waveNames, s))); },
          EnumName(waveNames, D::Waveform)},
        P{"Attack", [=, this] { return integer(FAttack); },
          [this](const std::string& s) { SetAttack(ParseInt(s)); }, integer(D::Attack)},
        P{"Hold", [=, this] { return integer(FHold); },
          [this](const std::string& s) { SetHold(ParseInt(s)); }, integer(D::Hold)},
        P{"Decay", [=, this] { return integer(FDecay); },
          [this](const std::string& s) { SetDecay(ParseInt(s)); }, integer(D::Decay)},
        P{"Sustain", [=, this] { return integer(FSustain); },
          [this](const std::string& s) { SetSustain(ParseInt(s)); }, integer(D::Sustain)},
        P{"Release", [=, this] { return integer(FRelease); },
          [this](const std::string& s) { SetRelease(ParseInt(s)); }, integer(D::Release)},
        P{"Async", [this] { return BoolText(FAsync); },
          [this](const std::string& s) { SetAsync(ParseBool(s)); }, BoolText(D::Async)},
        P{"Loop", [this] { return BoolText(FLoop); },
          [this](const std::string& s) { SetLoop(ParseBool(s)); }, BoolText(D::Loop)},
        P{"Resolution", [this] { return EnumName(resolutionNames, FResolution); },
          [this](const std::string& s) {
              SetResolution(TTGResolution(ParseEnum(resolutionNames, s)));
          },
          EnumName(resolutionNames, D::Resolution)},
        P{"Quality", [this] { return EnumName(qualityNames, FQuality); },
          [this](const std::string& s) { SetQuality(TTGQuality(ParseEnum(qualityNames, s))); },
          EnumName(qualityNames, D::Quality)},
        P{"LeftVolume", [=, this] { return integer(FLeftVolume); },
          [this](const std::string& s) { SetLeftVolume(ParseInt(s)); }, integer(D::LeftVolume)},
        P{"RightVolume", [=, this] { return integer(FRightVolume); },
          [this](const std::string& s) { SetRightVolume(ParseInt(s)); }, integer(D::RightVolume)},
        P{"Stereo", [this] { return BoolText(FStereo); },
          [this](const std::string& s) { SetStereo(ParseBool(s)); }, BoolText(D::Stereo)},
        P{"AMLevel", [this] { return EnumName(levelNames, FAMLevel); },
          [this](const std::string& s) { SetAMLevel(TTGAMLevel(ParseEnum(levelNames, s))); },
          EnumName(levelNames, D::AMLevel)},
        P{"AMAmplitude", [=, this] { return integer(FAMAmplitude); },
          [this](const std::string& s) { SetAMAmplitude(ParseInt(s)); }, std::nullopt},
        P{"AMWaveform", [this] { return EnumName(waveNames, FAMWaveform); },
          [this](const std::string& s) { SetAMWaveform(TTGWave(ParseEnum(waveNames, s))); },
          std::nullopt},
        P{"AMFrequency", [this] { return FloatText(FAMFrequency); },
          [this](const std::string& s) { SetAMFrequency(ParseFloat(s)); }, std::nullopt},
        P{"AMUseMultiplier", [this] { return BoolText(FAMUseMultiplier); },
          [this](const std::string& s) { SetAMUseMultiplier(ParseBool(s)); },
          BoolText(D::AMUseMultiplier)},
    };
}

void TToneGen::DefineProperties(platform::TFiler& filer) {
    platform::TComponent::DefineProperties(filer);
    // The published properties reach only the selected slot, so the tables of all eight travel as
    // one binary block.
    filer.DefineBinaryProperty(
        "AMArrayData", [this](platform::TMemoryStream& s) { ReadAMArray(s); },
        [this](platform::TMemoryStream& s) { WriteAMArray(s); }, true);
}

void TToneGen::WriteAMArray(platform::TMemoryStream& stream) const {
    // The block starts with the last index, 7, and not the count. Eight records of three 4-byte
    // fields follow, 100 bytes in all. ReadAMArray depends on this order and these widths.
    WriteLE<std::int32_t>(stream, PartialSlotCount - 1);
    for (int i = 0; i < PartialSlotCount; ++i) {
        WriteLE<std::int32_t>(stream, FAMAmplitudes[i]);
        WriteLE<std::uint32_t>(stream, FAMWaveforms[i]);
        WriteLE<float>(stream, FAMFrequencies[i]);
    }
}

void TToneGen::ReadAMArray(platform::TMemoryStream& stream) {
    std::int32_t last = ReadLE<std::int32_t>(stream);
    // A negative last index means an empty array, and the slots keep their values. With 2, slots 0
    // to 2 are replaced and the rest stay as they are.
    if (last < 0) return;
    // Records past the eighth have no slot; they are left unread, so no count, however
    // large, makes the reader walk the stream for them.
    std::int32_t lastStored = std::min<std::int32_t>(last, PartialSlotCount - 1);
    for (std::int32_t i = 0; i <= lastStored; ++i) {
        auto amplitude = ReadLE<std::int32_t>(stream);
        auto waveform = ReadLE<std::uint32_t>(stream);
        auto frequency = ReadLE<float>(stream);
        // Keeps the low 16 bits, which restores what WriteAMArray widened: -1 is stored as
        // 0xFFFFFFFF, masked to 0xFFFF and read as -1 again.
        FAMAmplitudes[i] = static_cast<std::int16_t>(amplitude & 0xFFFF);
        FAMWaveforms[i] = static_cast<TTGWave>(waveform & 0xFF);
        FAMFrequencies[i] = frequency;
    }
}

// Note names: the parser gives the frequency and the octave a name without one falls in.
std::int32_t TToneGen::SetNote(const std::string& note) {
    // Works on a copy, so a name that fails to parse leaves FOctave unchanged. After success the
    // new octave is kept and serves the next name that gives none.
    std::int32_t octave = FOctave;
    std::int32_t f = NoteToFrequency(note, octave);
    if (f <= 0) return 0;
    // The stored frequency is clamped to 20..20000, but the function returns the parser's own
    // figure: 16 would store 20 and return 16.
    SetFrequency(f);
    FOctave = octave;
    FDirty = true;
    return f;
}

float TToneGen::SetAMNote(TTGAMLevel slot, const std::string& note) {
    const int i = PartialSlot(slot);
    // Each slot remembers its own octave, apart from the main tone's FOctave.
    std::int32_t octave = FAMOctaves[i];
    std::int32_t f = NoteToFrequency(note, octave);
    if (f <= 0) return 0.0f;
    float x = static_cast<float>(f);
    // With the multiplier on, the slot holds a ratio: a note of 880 over a main frequency of 440
    // stores and returns 2.0. SetFrequency keeps the divisor at 20 or more. The ratio is worked
    // out once, here, and a later SetFrequency does not change it.
    if (FAMUseMultiplier) x = x / static_cast<float>(FFrequency);
    FAMFrequencies[i] = x;
    FAMOctaves[i] = octave;
    FDirty = true;
    return x;
}

} // namespace tonegen
