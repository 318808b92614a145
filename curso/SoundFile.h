// SPDX-License-Identifier: MIT
// A sound file in one of the formats learners' players take (WAV, FLAC, Ogg Vorbis, Opus,
// MP3), written as the samples come, through libsndfile.
//
// A regular file is written beside its name and takes the name only once whole, so a
// failed or cancelled export leaves an earlier file as it was; a link someone else planted
// at the name is replaced, not written through (platform/FileReplacement.h). Standard
// output ("-", /dev/stdout), devices such as /dev/null and named pipes are written
// directly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace curso {

enum class AudioFormat { Wav, Flac, Ogg, Opus, Mp3 };

// "wav", "flac", "ogg", "opus", "mp3", in either case (and "oga", "wave").
std::optional<AudioFormat> AudioFormatNamed(std::string_view name);
// The format a file name's extension names, or nothing.
std::optional<AudioFormat> AudioFormatOfPath(std::string_view path);
std::string_view ExtensionOf(AudioFormat format); // "wav", ...
std::string_view LabelOf(AudioFormat format);     // "WAV", "Ogg Vorbis", ...

inline constexpr int MinQuality = 0;
inline constexpr int MaxQuality = 10;
inline constexpr int DefaultQuality = 5;

// What is wrong with `rate` for `format` (Opus takes 8, 12, 16, 24 and 48 kHz; MP3 the MPEG
// rates up to 48 kHz), or an empty text.
std::string RateProblem(AudioFormat format, std::uint32_t rate);

// The bytes of a 16-bit mono WAV file of `frames` frames with its header, and the most a
// WAV file can hold (its sizes are 32-bit).
std::uint64_t WavBytes(std::int64_t frames);
inline constexpr std::uint64_t WavMaxBytes = 0xFFFFFFFFu;

struct SoundFileSettings {
    AudioFormat format = AudioFormat::Wav;
    std::uint32_t rate = 48000;
    int quality = DefaultQuality; // 0..10: the lossy formats' bit rate; FLAC is lossless
    std::string title;
};

class SoundFileWriter {
public:
    // Opens `path` ("-": standard output). On failure: nothing, and the whole reason in
    // `error` (in Portuguese).
    static std::unique_ptr<SoundFileWriter>
    Open(const std::string& path, const SoundFileSettings& settings, std::string& error);
    ~SoundFileWriter(); // unfinished: the partial file goes, an earlier file stays whole
    SoundFileWriter(const SoundFileWriter&) = delete;
    SoundFileWriter& operator=(const SoundFileWriter&) = delete;

    // Mono samples in -1..1. False, with the reason, when they could not be written.
    bool Write(const float* samples, std::size_t frames, std::string& error);
    // Completes the file and gives it its name.
    bool Finish(std::string& error);
    // Completes the file without naming it yet: a set of files takes its names together.
    bool Complete(std::string& error);
    // Gives each completed file its name, or none of them: on a failure every earlier file
    // is as it was.
    static bool NameTogether(const std::vector<std::unique_ptr<SoundFileWriter>>& files,
                             std::string& error);

private:
    struct State;
    explicit SoundFileWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Said after the reason when a set of files was not written: none of them changed.
extern const char* const SetKept;

// The free bytes of the disk a file of this name would go to, or nothing when unknown.
std::optional<std::uint64_t> FreeBytesFor(const std::string& path);

} // namespace curso
