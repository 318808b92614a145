// SPDX-License-Identifier: MIT
#include "curso/SoundFile.h"

#include "curso/MorseText.h"
#include "curso/Mp3Stream.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace curso {

namespace {

struct FormatFacts {
    AudioFormat format;
    std::string_view name;
    std::string_view label;
    int sndfile;
};
constexpr std::array<FormatFacts, 5> Formats = {{
    {AudioFormat::Wav, "wav", "WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {AudioFormat::Flac, "flac", "FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    {AudioFormat::Ogg, "ogg", "Ogg Vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    {AudioFormat::Opus, "opus", "Opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},
    {AudioFormat::Mp3, "mp3", "MP3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
}};

const FormatFacts& FactsOf(AudioFormat format) {
    return *std::find_if(Formats.begin(), Formats.end(),
                         [&](const FormatFacts& f) { return f.format == format; });
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string Quoted(const std::string& path) {
    return "«" + Displayable(path) + "»";
}

// Why a system call failed, as the user can act on it.
std::string Reason(int error) {
    switch (error) {
    case ENOSPC:
        return "o disco está cheio";
    case EDQUOT:
        return "a sua cota de disco acabou";
    case EACCES:
    case EPERM:
        return "sem permissão para gravar ali";
    case EROFS:
        return "o disco é só de leitura";
    case ENOENT:
        return "a pasta não existe";
    case ENOTDIR:
        return "parte do caminho não é uma pasta";
    case EISDIR:
        return "é uma pasta";
    case EFBIG:
        return "o arquivo passou do tamanho que o disco aceita";
    case EPIPE:
        return "a saída foi fechada antes do fim";
    case EIO:
        return "erro de leitura e gravação no disco";
    default:
        return std::strerror(error);
    }
}

bool Seekable(int fd) {
    return ::lseek(fd, 0, SEEK_CUR) >= 0;
}

} // namespace

std::optional<AudioFormat> AudioFormatNamed(std::string_view name) {
    const std::string lower = Lower(name);
    if (lower == "wave") return AudioFormat::Wav;
    if (lower == "oga") return AudioFormat::Ogg;
    for (const FormatFacts& f : Formats)
        if (f.name == lower) return f.format;
    return std::nullopt;
}

std::optional<AudioFormat> AudioFormatOfPath(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    return AudioFormatNamed(path.substr(dot + 1));
}

std::string_view ExtensionOf(AudioFormat format) {
    return FactsOf(format).name;
}

std::string_view LabelOf(AudioFormat format) {
    return FactsOf(format).label;
}

std::string RateProblem(AudioFormat format, std::uint32_t rate) {
    constexpr std::array<std::uint32_t, 5> OpusRates = {8000, 12000, 16000, 24000, 48000};
    constexpr std::array<std::uint32_t, 9> MpegRates = {8000,  11025, 12000, 16000, 22050,
                                                        24000, 32000, 44100, 48000};
    const auto among = [&](const auto& rates) {
        return std::find(rates.begin(), rates.end(), rate) != rates.end();
    };
    if (format == AudioFormat::Opus && !among(OpusRates))
        return "Opus só aceita 8000, 12000, 16000, 24000 ou 48000 Hz";
    if (format == AudioFormat::Mp3 && !among(MpegRates))
        return "MP3 só aceita 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 ou 48000 Hz";
    if (rate < 8000 || rate > 192000) return "a taxa deve ficar entre 8000 e 192000 Hz";
    return {};
}

std::uint64_t WavBytes(std::int64_t frames) {
    return 44 + static_cast<std::uint64_t>(frames) * 2;
}

std::optional<std::uint64_t> FreeBytesFor(const std::string& path) {
    if (path == "-") return std::nullopt;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    struct statvfs facts {};
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &facts) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(facts.f_bavail) * facts.f_frsize;
}

struct SoundFileWriter::State {
    std::string path;      // the name the user gave
    std::string temporary; // where a regular file is written until whole; empty: directly
    bool earlier = false;  // a file of that name was there before
    std::string target;    // the file the name leads to, through a symbolic link
    int fd = -1;
    SNDFILE* file = nullptr;
    std::unique_ptr<Mp3Stream> mp3; // MP3 goes through LAME itself, on every core

    std::string Failure(const std::string& reason) const {
        std::string message = "não foi possível gravar " + Quoted(path) + ": " + reason;
        if (earlier) message += " (o arquivo anterior com esse nome ficou como estava)";
        return message;
    }
    void Abandon() {
        mp3.reset();
        if (file) sf_close(file);
        file = nullptr;
        if (fd >= 0) ::close(fd);
        fd = -1;
        if (!temporary.empty()) ::unlink(temporary.c_str());
        temporary.clear();
    }
};

SoundFileWriter::SoundFileWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}

SoundFileWriter::~SoundFileWriter() {
    state_->Abandon();
}

std::unique_ptr<SoundFileWriter> SoundFileWriter::Open(const std::string& path,
                                                       const SoundFileSettings& settings,
                                                       std::string& error) {
    auto state = std::make_unique<State>();
    state->path = path == "-" ? "saída padrão" : path;
    namespace fs = std::filesystem;
    std::string target = path;
    if (path == "-") {
        state->fd = ::dup(STDOUT_FILENO);
        if (state->fd < 0) {
            error = state->Failure(Reason(errno));
            return nullptr;
        }
    } else {
        struct stat facts {};
        std::error_code ignored;
        // A symbolic link is written through, as a plain write would.
        if (::lstat(path.c_str(), &facts) == 0 && S_ISLNK(facts.st_mode))
            target = fs::weakly_canonical(path, ignored).string();
        const bool exists = ::stat(target.c_str(), &facts) == 0;
        if (exists && S_ISDIR(facts.st_mode)) {
            error = state->Failure("é uma pasta; dê o nome de um arquivo");
            return nullptr;
        }
        if (exists && !S_ISREG(facts.st_mode)) {
            // A device or a pipe such as /dev/null or /dev/stdout takes the sound directly.
            state->fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
            if (state->fd < 0) {
                error = state->Failure(Reason(errno));
                return nullptr;
            }
        } else {
            state->earlier = exists;
            if (exists && ::access(target.c_str(), W_OK) != 0) {
                error = state->Failure(Reason(errno));
                return nullptr;
            }
            const fs::path folder = fs::path(target).parent_path();
            const std::string shownFolder = folder.empty() ? "." : folder.string();
            struct stat folderFacts {};
            if (::stat(shownFolder.c_str(), &folderFacts) != 0) {
                error = state->Failure(errno == ENOENT
                                           ? "a pasta " + Quoted(shownFolder) + " não existe"
                                           : Reason(errno));
                return nullptr;
            }
            if (!S_ISDIR(folderFacts.st_mode)) {
                error = state->Failure(Quoted(shownFolder) + " não é uma pasta");
                return nullptr;
            }
            std::string hidden = fs::path(target).filename().string();
            hidden.insert(0, 1, '.');
            hidden += ".XXXXXX";
            std::string pattern = (folder / hidden).string();
            state->fd = ::mkostemp(pattern.data(), O_CLOEXEC);
            if (state->fd < 0) {
                const int why = errno;
                error =
                    state->Failure(why == EACCES || why == EPERM
                                       ? "sem permissão para gravar na pasta " + Quoted(shownFolder)
                                       : Reason(why));
                return nullptr;
            }
            state->temporary = pattern;
            // The new file gets the earlier one's mode, or a new file's usual one.
            mode_t mode = 0;
            if (exists) {
                mode = facts.st_mode & 07777;
            } else {
                const mode_t mask = ::umask(0);
                ::umask(mask);
                mode = 0666 & ~mask;
            }
            ::fchmod(state->fd, mode);
        }
    }
    state->target = target;
    if (settings.format == AudioFormat::Wav && !Seekable(state->fd)) {
        error = state->Failure("WAV não pode ser gravado num pipe; use --formato flac, ogg, "
                               "opus ou mp3");
        state->Abandon();
        return nullptr;
    }
    if (settings.format == AudioFormat::Mp3) {
        errno = 0;
        state->mp3 = Mp3Stream::Open(state->fd, settings.rate, settings.quality, settings.title);
        if (!state->mp3) {
            const int why = errno;
            error = state->Failure(why ? Reason(why) : "o codificador de MP3 não aceitou a taxa");
            state->Abandon();
            return nullptr;
        }
        return std::unique_ptr<SoundFileWriter>(new SoundFileWriter(std::move(state)));
    }
    SF_INFO info{};
    info.samplerate = static_cast<int>(settings.rate);
    info.channels = 1;
    info.format = FactsOf(settings.format).sndfile;
    errno = 0;
    state->file = sf_open_fd(state->fd, SFM_WRITE, &info, SF_FALSE);
    if (!state->file) {
        const int why = errno;
        error = state->Failure(why ? Reason(why) : sf_strerror(nullptr));
        state->Abandon();
        return nullptr;
    }
    sf_command(state->file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    if (settings.format != AudioFormat::Wav) {
        // 0 is the best sound (the least compression) for the lossy formats; FLAC is
        // lossless at any level, and a middle one is quick.
        // Opus spreads its levels from 6 to 256 kbit/s: a tone needs the lowest quarter.
        const double quality = static_cast<double>(settings.quality) / MaxQuality;
        double level = settings.format == AudioFormat::Flac   ? 0.5
                       : settings.format == AudioFormat::Opus ? 1.0 - quality / 4
                                                              : 1.0 - quality;
        sf_command(state->file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
    }
    if (!settings.title.empty()) sf_set_string(state->file, SF_STR_TITLE, settings.title.c_str());
    sf_set_string(state->file, SF_STR_SOFTWARE, "QUIVEL Curso");
    return std::unique_ptr<SoundFileWriter>(new SoundFileWriter(std::move(state)));
}

bool SoundFileWriter::Write(const float* samples, std::size_t frames, std::string& error) {
    if (state_->mp3) {
        if (const int why = state_->mp3->Write(samples, frames)) {
            error = state_->Failure(Reason(why));
            state_->Abandon();
            return false;
        }
        return true;
    }
    errno = 0;
    const auto count = static_cast<sf_count_t>(frames);
    if (sf_write_float(state_->file, samples, count) == count) return true;
    const int why = errno;
    error = state_->Failure(why ? Reason(why) : sf_strerror(state_->file));
    state_->Abandon();
    return false;
}

bool SoundFileWriter::Finish(std::string& error) {
    State& s = *state_;
    errno = 0;
    int why = 0;
    if (s.mp3) {
        why = s.mp3->Finish();
        s.mp3.reset();
    } else if (sf_close(s.file) != 0) {
        why = errno ? errno : EIO;
    }
    s.file = nullptr;
    if (!why && !s.temporary.empty() && ::fdatasync(s.fd) != 0) why = errno;
    if (::close(s.fd) != 0 && !why) why = errno;
    s.fd = -1;
    if (!why && !s.temporary.empty()) {
        if (::rename(s.temporary.c_str(), s.target.c_str()) != 0)
            why = errno;
        else
            s.temporary.clear();
    }
    if (why) {
        error = s.Failure(Reason(why));
        s.Abandon();
        return false;
    }
    return true;
}

} // namespace curso
