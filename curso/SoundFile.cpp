// SPDX-License-Identifier: MIT
#include "curso/SoundFile.h"

#include "curso/MorseText.h"
#include "curso/Mp3Stream.h"

#include <sndfile.h>

#include "platform/FileReplacement.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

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

const char* const SetKept =
    "; nenhuma parte foi gravada, e as que já existiam ficaram como estavam";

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

namespace {

// The descriptor that names such as /dev/stdout or /proc/self/fd/1 stand for: the
// process's own open file, written as it is (a pipe, a terminal, or the file a shell
// opened with ">"), never a file replaced beside it.
std::optional<int> DescriptorNamed(const std::string& path) {
    if (path == "-" || path == "/dev/stdout") return STDOUT_FILENO;
    if (path == "/dev/stderr") return STDERR_FILENO;
    for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
        if (!path.starts_with(folder)) continue;
        int fd = -1;
        const char* end = path.data() + path.size();
        const auto [stop, error] = std::from_chars(path.data() + folder.size(), end, fd);
        if (error == std::errc() && stop == end && fd >= 0) return fd;
    }
    return std::nullopt;
}

// A character device or a pipe the name leads to (/dev/null, a named pipe), open for
// writing; -1 for anything else. A link at the name is followed only when it is the
// user's or the system's: another user's link could lead the sound onto any device the
// user may write. Nothing is created or replaced here.
int OpenDevice(const std::string& path, std::string& failure) {
    struct stat named {};
    struct stat facts {};
    const auto device = [](const struct stat& f) {
        return S_ISCHR(f.st_mode) || S_ISFIFO(f.st_mode);
    };
    if (::lstat(path.c_str(), &named) != 0 || ::stat(path.c_str(), &facts) != 0 || !device(facts))
        return -1;
    if (S_ISLNK(named.st_mode) && named.st_uid != ::geteuid() && named.st_uid != 0) return -1;
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        failure = Reason(errno);
        return -1;
    }
    // Changed since it was looked at: written the careful way instead.
    if (::fstat(fd, &facts) != 0 || !device(facts)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string FolderShown(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// Why a replacement could not start, as the user can act on it.
std::string ReplacementProblem(const std::string& path,
                               const platform::FileReplacement::Failure& failure) {
    using Step = platform::FileReplacement::Step;
    const std::string folder = Quoted(FolderShown(path));
    switch (failure.step) {
    case Step::Folder:
        if (failure.error == ENOENT) return "a pasta " + folder + " não existe";
        if (failure.error == ENOTDIR) return folder + " não é uma pasta";
        break;
    case Step::Name:
        if (failure.error == EISDIR) return "é uma pasta; dê o nome de um arquivo";
        if (failure.error == EINVAL) return "não é um arquivo comum";
        if (failure.error == ELOOP) return "os links simbólicos formam um ciclo";
        break;
    case Step::Temporary:
        if (failure.error == EACCES || failure.error == EPERM)
            return "sem permissão para gravar na pasta " + folder;
        break;
    }
    return Reason(failure.error);
}

} // namespace

struct SoundFileWriter::State {
    std::string path; // the name the user gave
    // A regular file is written to a temporary beside its name until whole; without a
    // replacement the sound goes straight to `fd` (a device, a pipe, standard output).
    std::unique_ptr<platform::FileReplacement> replacement;
    bool earlier = false; // something held that name before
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
        if (fd >= 0 && !replacement) ::close(fd);
        fd = -1;
        replacement.reset(); // the temporary goes with it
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
    std::string problem;
    if (const std::optional<int> descriptor = DescriptorNamed(path)) {
        state->fd = ::fcntl(*descriptor, F_DUPFD_CLOEXEC, 0);
        if (state->fd < 0) problem = Reason(errno);
    } else if (state->fd = OpenDevice(path, problem); state->fd < 0 && problem.empty()) {
        platform::FileReplacement::Failure failure;
        state->replacement = platform::FileReplacement::Open(path, 0666, failure);
        if (state->replacement) {
            state->earlier = state->replacement->Existed();
            // Written as root over a user's file, the file stays the user's; an ordinary
            // user writing over a file of another's makes it their own, as before.
            if (state->replacement->MakeTemporary(failure))
                state->fd = state->replacement->Fd();
            else
                problem = ReplacementProblem(path, failure);
        } else {
            // An earlier file that could not be opened for writing stays as it was.
            const int e = failure.error;
            state->earlier = failure.step == platform::FileReplacement::Step::Name && e != EISDIR &&
                             e != EINVAL && e != ELOOP && e != ENOENT;
            problem = ReplacementProblem(path, failure);
        }
    }
    if (!problem.empty()) {
        error = state->Failure(problem);
        return nullptr;
    }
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
    // The Ogg encoders count samples as taken even when writing their pages failed (a
    // reader that closed the pipe); the file's error says so.
    if (sf_write_float(state_->file, samples, count) == count &&
        sf_error(state_->file) == SF_ERR_NO_ERROR)
        return true;
    const int why = errno;
    error = state_->Failure(why ? Reason(why) : sf_strerror(state_->file));
    state_->Abandon();
    return false;
}

bool SoundFileWriter::Complete(std::string& error) {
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
    if (!s.replacement) {
        if (::close(s.fd) != 0 && !why && errno != EINVAL) why = errno;
        s.fd = -1;
    }
    if (why) {
        error = s.Failure(Reason(why));
        s.Abandon();
        return false;
    }
    return true;
}

bool SoundFileWriter::Finish(std::string& error) {
    if (!Complete(error)) return false;
    State& s = *state_;
    if (!s.replacement) return true;
    if (const int why = s.replacement->Commit()) {
        error = s.Failure(Reason(why));
        s.Abandon();
        return false;
    }
    return true;
}

bool SoundFileWriter::NameTogether(const std::vector<std::unique_ptr<SoundFileWriter>>& files,
                                   std::string& error) {
    std::vector<platform::FileReplacement*> replacements;
    std::vector<const State*> named;
    for (const auto& file : files) {
        if (!file->state_->replacement) continue;
        replacements.push_back(file->state_->replacement.get());
        named.push_back(file->state_.get());
    }
    const platform::FileReplacement::Together result =
        platform::FileReplacement::CommitTogether(replacements);
    if (!result.error) return true;
    error = named[result.failed]->Failure(Reason(result.error));
    if (!result.undone)
        error += "; os arquivos antes dele já tinham sido substituídos e não puderam voltar";
    else if (files.size() > 1)
        error += SetKept;
    return false;
}

} // namespace curso
