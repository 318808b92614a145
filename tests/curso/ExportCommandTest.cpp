// SPDX-License-Identifier: MIT
#include "curso/ExportCommand.h"
#include "curso/Export.h"
#include "curso/ExportJob.h"
#include "curso/MorseText.h"
#include "curso/SoundFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace curso;
namespace fs = std::filesystem;

namespace {

// A scratch directory that lives as long as the test. Its name depends on the process alone, so
// two Folders must not be alive at once in one process: the second would empty the first.
struct Folder {
    // The process id keeps test processes running side by side out of each other's files.
    fs::path path = fs::temp_directory_path() / ("export-" + std::to_string(::getpid()));
    Folder() {
        // A run that was killed may have left a directory under the same id, and leftovers would
        // spoil the checks on Names().
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    // Only builds the path, as a string ready for an argument list; nothing is created.
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    // Everything in the folder, to see that no partial file stayed behind.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no defined order, so sorting is what lets tests compare against
        // a fixed list. Subfolders are listed too, but not entered.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The frames of a 16-bit mono WAV file, read from its data chunk.
std::int64_t WavFrames(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    // The search starts past the 12 bytes of RIFF, size and WAVE. A file that is absent, empty or
    // without the chunk gives -1.
    const std::size_t data = bytes.find("data", 12);
    if (data == std::string::npos) return -1;
    std::uint32_t size = 0;
    // The size is little-endian, so it is built from its last byte down: 00 77 01 00 gives
    // 0x17700, 96000 bytes, which is 48000 frames.
    for (int i = 3; i >= 0; --i)
        size =
            size << 8 | static_cast<unsigned char>(bytes[data + 4 + static_cast<std::size_t>(i)]);
    return size / 2;
}

TEST(ExportCommand, BadArgumentsAreNamedInPortugueseAndNothingIsWritten) {
    const Folder folder;
    const std::string f = folder / "aula.wav";
    // Each case pairs an argument list with a fragment the message must contain, so the rest of
    // the wording may change freely.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--exportar", f, "PARIS"}, "falta a velocidade"},
        {{"--exportar"}, "falta o valor de --exportar"},
        {{"--exportar", f, "--ppm", "vinte", "PARIS"}, "pede um número inteiro, não «vinte»"},
        {{"--exportar", f, "--ppm", "20x", "PARIS"}, "pede um número inteiro"},
        {{"--exportar", f, "--ppm", "4", "PARIS"}, "--ppm fora do intervalo (de 5 a 60): 4"},
        {{"--exportar", f, "--ppm", "20", "--ppm-efetivo", "25", "PARIS"},
         "--ppm-efetivo deve ficar entre 5 e --ppm (20): 25"},
        {{"--exportar", f, "--ppm", "20", "--hz", "50", "PARIS"}, "--hz fora do intervalo"},
        {{"--exportar", f, "--ppm", "20"}, "falta o TEXTO"},
        {{"--exportar", f, "--ppm", "20", "   "}, "falta o TEXTO"},
        {{"--exportar", f, "--ppm", "20", "!!", "\t"}, "falta o TEXTO"},
        {{"--exportar", f, "--ppm", "20", "--velocidade", "3", "PARIS"},
         "opção desconhecida: --velocidade"},
        {{"--exportar", f, "--ppm", "20", "--x\x1B[2J", "PARIS"}, "desconhecida: --x\\x1B[2J"},
        {{"--exportar", f, "--ppm", "20", "--formato", "aac", "PARIS"},
         "--formato desconhecido: «aac»"},
        {{"--exportar", folder / "aula.m4a", "--ppm", "20", "PARIS"},
         "não sei gravar arquivos «.m4a»"},
        {{"--exportar", f, "--ppm", "20", "--qualidade", "11", "PARIS"},
         "--qualidade fora do intervalo (de 0 a 10): 11"},
        {{"--exportar", folder / "a.opus", "--ppm", "20", "--taxa", "44100", "PARIS"},
         "Opus só aceita"},
        {{"--exportar", f, "--ppm", "20", "--taxa", "100", "PARIS"}, "entre 8000 e 192000"},
        {{"--exportar", f, "--ppm", "20", "--dividir", "0", "PARIS"}, "--dividir fora"},
        {{"--exportar", f, "--ppm", "20", "--arquivo", f, "PARIS"}, "de um só jeito"},
        {{"--exportar", f, "--ppm", "20", "--estrito", "oi!", "ação"}, "sem código Morse: «!»"},
        {{"--exportar", f, "--ppm", "20", "--arquivo", folder / "nada.txt"},
         "o arquivo não existe"},
        {{"--exportar", "-", "--ppm", "20", "--dividir", "5", "PARIS"}, "não cabe na saída"},
        {{"--exportar", f, "--ppm", "20", "--ruido", "31", "PARIS"},
         "--ruido fora do intervalo (de 0 a 30): 31"},
        {{"--exportar", f, "--ppm", "20", "--ruido", "-1", "PARIS"}, "--ruido fora"},
        {{"--exportar", f, "--ppm", "20", "--qrm", "7", "PARIS"},
         "--qrm fora do intervalo (de 0 a 6): 7"},
        {{"--exportar", f, "--ppm", "20", "--ruido"}, "falta o valor de --ruido"},
        {{"--exportar", f, "--ppm", "20", "--pileup", "9"},
         "--pileup fora do intervalo (de 1 a 8)"},
        {{"--exportar", f, "--ppm", "20", "--pileup", "3", "PARIS"}, "não dê TEXTO"},
    };
    for (const auto& [arguments, message] : cases) {
        // The cases share the same checks, so the fragment is what tells which one failed.
        SCOPED_TRACE(message);
        std::string messages;
        const int status = RunExport(arguments, messages);
        // Wrapping the literal in std::string compares the text and not two pointers. Splitting to
        // standard output is the one case here expected to return ExportNotWritten.
        EXPECT_EQ(status, message == std::string("não cabe na saída") ? ExportNotWritten
                                                                      : ExportBadArguments);
        EXPECT_NE(messages.find(message), std::string::npos) << messages;
        // An argument may carry terminal control codes, as the --x case does; the message must
        // spell the escape byte out as \x1B and not pass it on raw.
        EXPECT_EQ(messages.find('\x1B'), std::string::npos);
        EXPECT_TRUE(folder.Names().empty());
    }
}

TEST(ExportCommand, TextFromStandardInputOrAFileIsExportedAndWhatHasNoCodeIsNamedOnce) {
    const Folder folder;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // export reads it.
    std::ofstream(folder / "texto.txt") << "Ação!\n\tSK <SK> ok!";
    ExportConsole console;
    // Stands in for the real standard input. The lone byte C9 is É in Latin-1 and is not valid
    // UTF-8 here, yet it must be read as that letter.
    console.readStandardInput = [](std::string& text) {
        text = "E \xC9 \x1B";
        return true;
    };
    std::vector<double> fractions;
    console.progress = [&](double fraction) { fractions.push_back(fraction); };

    std::string messages;
    EXPECT_EQ(RunExport({"--exportar", folder / "a.wav", "--ppm", "20", "--arquivo",
                         folder / "texto.txt"},
                        messages, console),
              ExportWritten);
    // The text has two exclamation marks and the message names one. Accents, line break, tab and
    // <SK> must not be reported.
    EXPECT_EQ(messages, "quivel-curso: sem código Morse, ficaram de fora: «!»\n");
    // Calling back() on an empty vector is undefined, so the test has to stop here if no progress
    // was reported.
    ASSERT_FALSE(fractions.empty());
    // Equal neighbours pass; only a step backwards fails.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);

    messages.clear();
    EXPECT_EQ(RunExport({"--exportar", folder / "b.wav", "--ppm", "20", "-"}, messages, console),
              ExportWritten);
    EXPECT_EQ(messages, "quivel-curso: sem código Morse, ficaram de fora: «\\x1B»\n");
    // E and É: two dots and a word gap at 20 wpm, margins included, at 48 kHz.
    EXPECT_EQ(WavFrames(folder / "b.wav"), std::llround((0.5 + 2 * 0.06 + 0.42) * 48000));
}

TEST(ExportCommand, EachFailureSaysWhyAndOnlyAnEarlierFileIsSaidToStay) {
    const Folder folder;
    // Runs an export that is expected to fail and returns its message. The status uses EXPECT
    // because ASSERT would need a function returning void.
    const auto run = [](std::vector<std::string> arguments) {
        std::string messages;
        // The speed and text are added to the lambda's own copy, so callers give just the target
        // and its options.
        arguments.insert(arguments.end(), {"--ppm", "20", "PARIS"});
        EXPECT_EQ(RunExport(arguments, messages), ExportNotWritten);
        return messages;
    };
    std::string said = run({"--exportar", folder.path.string()});
    EXPECT_NE(said.find("é uma pasta"), std::string::npos) << said;
    EXPECT_EQ(said.find("arquivo anterior"), std::string::npos) << said;

    said = run({"--exportar", folder / "falta/aula.mp3"});
    EXPECT_NE(said.find("a pasta «" + folder / "falta" + "» não existe"), std::string::npos)
        << said;

    // On Linux this device opens normally and fails each write with "no space left", which gives a
    // full disk without filling one.
    said = run({"--exportar", "/dev/full"});
    EXPECT_NE(said.find("o disco está cheio"), std::string::npos) << said;
    // The device existed beforehand, but it holds no earlier file that could be said to have
    // stayed.
    EXPECT_EQ(said.find("arquivo anterior"), std::string::npos) << said;

    // A write that fails half-way through leaves the earlier file whole and no part behind.
    const std::string earlier = folder / "aula.flac";
    std::ofstream(earlier) << "earlier";
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered. Keeping the hard one lets an unprivileged process raise the
    // limit again afterwards.
    const rlimit small{64 * 1024, limit.rlim_max};
    // By default this signal ends the process when a write passes the limit; ignored, it lets the
    // write fail with an error that the export can report.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    // PARIS takes 43 dots of 0.06 s without its last gap, and 0.5 s of margins: 3.08 s, about 296
    // kB as 16-bit mono at 48 kHz, well past 64 KiB. The explicit format makes it uncompressed
    // despite the .flac name.
    said = run({"--exportar", earlier, "--formato", "wav"});
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The limit and the handler belong to the whole process, so both are put back before the
    // checks, or later tests would inherit them.
    std::signal(SIGXFSZ, handler);
    EXPECT_NE(said.find("passou do tamanho"), std::string::npos) << said;
    EXPECT_NE(said.find("(o arquivo anterior com esse nome ficou como estava)"), std::string::npos);
    // Seven bytes is the length of "earlier".
    EXPECT_EQ(fs::file_size(earlier), 7u);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"aula.flac"});
}

TEST(ExportCommand, BandConditionsComeBackTheSameWithTheSameSeed) {
    const Folder folder;
    // Exports the same text under the given name and options and returns the file's bytes, so that
    // two exports can be compared whole.
    const auto bytes = [&](const std::string& name, std::vector<std::string> options) {
        std::vector<std::string> arguments = {"--exportar", folder / name, "--ppm", "20"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back("CQ DE PY2ABC");
        std::string messages;
        EXPECT_EQ(RunExport(arguments, messages), ExportWritten) << messages;
        std::ifstream file(folder / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), {});
    };
    // The list ends with --semente on purpose: seeded appends the value it needs, so nothing may
    // be added after it here.
    const std::vector<std::string> all = {"--ruido", "12",    "--desvanecimento", "--qrm",
                                          "2",       "--qrn", "--tom-variavel",   "--semente"};
    const auto seeded = [&](const char* seed) {
        std::vector<std::string> options = all;
        options.push_back(seed);
        return options;
    };
    const std::string clean = bytes("limpo.wav", {});
    const std::string one = bytes("um.wav", seeded("5"));
    EXPECT_EQ(one.size(), clean.size()); // the same timing: the same length
    EXPECT_NE(one, clean);
    // The name differs while the seed does not, so neither the name nor an earlier run may
    // influence the sound.
    EXPECT_EQ(one, bytes("outra-vez.wav", seeded("5")));
    EXPECT_NE(one, bytes("outra.wav", seeded("6")));
}

TEST(ExportCommand, AWavThatWouldPassFourGibibytesIsRefusedAtOnceWithWhatFits) {
    const Folder folder;
    // 4,000 words at 5 wpm last over thirteen hours: more than a WAV's 4 GiB at 48 kHz.
    std::string text;
    // 4,000 words at 5 a minute last 800 minutes, or 48,000 s. At 96,000 bytes a second that is
    // 4,608,000,000 bytes, over the 4,294,967,296 of 4 GiB.
    for (int i = 0; i < 4000; ++i)
        text += "PARIS ";
    std::string messages;
    EXPECT_EQ(RunExport({"--exportar", folder / "longo.wav", "--ppm", "5", text}, messages),
              ExportNotWritten);
    EXPECT_NE(messages.find("4 GiB"), std::string::npos) << messages;
    EXPECT_NE(messages.find("--dividir 590"), std::string::npos) << messages;
    // The refusal must come before any file is created, a temporary one included.
    EXPECT_TRUE(folder.Names().empty());
}

TEST(ExportCommand, ASplitWritesNumberedFilesOfAboutTheMinutesAsked) {
    const Folder folder;
    std::string text; // 60 words at 20 wpm: three minutes
    for (int i = 0; i < 60; ++i)
        text += "PARIS ";
    std::string messages;
    ASSERT_EQ(RunExport({"--exportar", folder / "aula.wav", "--ppm", "20", "--dividir", "1", text},
                        messages),
              ExportWritten)
        << messages;
    const std::vector<std::string> names = {"aula-1.wav", "aula-2.wav", "aula-3.wav"};
    // Checks the numbering and also that no temporary file remains; the loop below relies on these
    // names.
    ASSERT_EQ(folder.Names(), names);
    // Whole words of at least a minute, margins added; the rest in the last file.
    double total = 0;
    for (const std::string& name : names) {
        const double seconds = static_cast<double>(WavFrames(folder / name)) / 48000;
        if (name != names.back()) {
            // The range is 60.5 to 63.5 s. With words of 3 s, 21 of them less the final gap and
            // with margins last 63.08 s and fit, while 20 (60.08 s) or 22 (66.08 s) do not.
            EXPECT_NEAR(seconds, 60.5 + 1.5, 1.5) << name;
        }
        // Margins are taken off per file, so the total is keying alone and shows whether a word
        // was lost or repeated at a cut.
        total += seconds - 0.5;
    }
    // Each cut and the end leave out a word gap of 0.42 s: a file ends with its last tone.
    EXPECT_NEAR(total, 180 - 3 * 0.42, 0.01);
}

TEST(ExportRender, ToneStartsStayOnTheirExactFrameAfterHoursAndComeInSmallBlocks) {
    std::string text; // E and a word gap, 2,000 times: 16 dots each at 20 wpm
    for (int i = 0; i < 2000; ++i)
        text += "E ";
    const Timing timing = TimingFor(20, 20);
    const std::uint32_t rate = 8000;
    // The start of the last E: 0.25 s of leading margin and 1999 steps of 8 dots, 959.77 s, which
    // is frame 7,678,160. One multiplication avoids the drift that adding up rounded lengths would
    // bring.
    const std::int64_t last = std::llround((0.25 + 1999 * 8 * 0.06) * rate);
    // The position at runs on across blocks, so the frames looked for below may fall in any block.
    std::int64_t at = 0, firstSound = -1;
    float after = 0;
    std::size_t largest = 0;
    EXPECT_TRUE(RenderMorse(text, timing, 700, rate, [&](const float* s, std::size_t n) {
        largest = std::max(largest, n);
        for (std::size_t i = 0; i < n; ++i, ++at) {
            // The 100 frames ahead of the start lie inside the 3360 frames of the word gap, so the
            // first non-zero sample found belongs to the last tone.
            if (at >= last - 100 && firstSound < 0 && s[i] != 0) firstSound = at;
            // These 24 frames begin once the ramp is over and hold about two cycles of 700 Hz,
            // enough to meet a peak whatever the phase.
            if (at >= last + 16 && at < last + 40) after = std::max(after, std::abs(s[i]));
        }
        return true;
    }));
    // The count given by ExportFrames must match what rendering really delivers.
    EXPECT_EQ(at, ExportFrames(text, timing, rate));
    EXPECT_LE(largest, ExportBlockFrames);
    // The 4 ms ramp (32 frames at 8 kHz) is centred on the start and begins at a gain of 0.
    EXPECT_EQ(firstSound, last - 15);
    EXPECT_GT(after, 0.4f);
}

// The sound export over files already there: a user's file stays the user's when root
// writes it, and a split export that fails leaves every earlier part as it was.
std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ExportCommand, RootExportingOverAUsersFileLeavesItTheUsers) {
    // Giving a file to another user takes root, so elsewhere the test is skipped and not failed.
    if (::geteuid() != 0) GTEST_SKIP() << "writing as root over another user's file needs root";
    const Folder folder;
    const fs::path file = folder.path / "aula.ogg";
    std::ofstream(file) << "earlier";
    constexpr uid_t Nobody = 65534;
    ASSERT_EQ(::chown(file.c_str(), Nobody, Nobody), 0);
    // A mode other than the usual default, so that a file newly made with default permissions
    // would be noticed.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);

    std::string error;
    SoundFileSettings ogg;
    ogg.format = AudioFormat::Ogg;
    const auto writer = SoundFileWriter::Open(file.string(), ogg, error);
    ASSERT_TRUE(writer) << error;
    const std::vector<float> second(48000, 0.25f);
    ASSERT_TRUE(writer->Write(second.data(), second.size(), error)) << error;
    // The file is examined only after Finish succeeds, since the point is who owns the completed
    // export.
    ASSERT_TRUE(writer->Finish(error)) << error;

    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, Nobody);
    EXPECT_EQ(after.st_gid, Nobody);
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    // Ogg data opens with these four bytes. Without this check the untouched earlier file would
    // pass the ownership tests as well.
    EXPECT_EQ(Contents(file).substr(0, 4), "OggS") << "the new sound is there";
}

// Three parts, the second of which cannot be written (its name is a folder): the first,
// already whole, must not replace its earlier file, and the message says so truly.
TEST(ExportCommand, ASplitExportThatFailsLeavesTheEarlierSetWhole) {
    const Folder folder;
    // Each earlier file holds its own name, so a part that was replaced or swapped shows up in the
    // comparison at the end.
    for (const char* part : {"aula-1.wav", "aula-3.wav"})
        std::ofstream(folder.path / part) << "earlier " << part;
    // A folder under the second part's name makes that part fail while the first and third could
    // still be written.
    fs::create_directory(folder.path / "aula-2.wav");
    std::string text; // 60 words at 20 wpm: three parts of a minute
    for (int i = 0; i < 60; ++i)
        text += "PARIS ";
    ExportRequest request;
    // The base name only: the parts are numbered from it as aula-1.wav, aula-2.wav and aula-3.wav.
    request.path = (folder.path / "aula.wav").string();
    request.timing = TimingFor(20, 20);
    request.keys = KeyText(text).keys;
    request.splitMinutes = 1;

    const ExportOutcome outcome = RunExportJob(request, nullptr);
    EXPECT_EQ(outcome.result, ExportOutcome::NotWritten);
    EXPECT_NE(outcome.message.find("aula-2.wav"), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.message.find("nenhuma parte foi gravada"), std::string::npos)
        << outcome.message;
    EXPECT_EQ(Contents(folder.path / "aula-1.wav"), "earlier aula-1.wav");
    EXPECT_EQ(Contents(folder.path / "aula-3.wav"), "earlier aula-3.wav");
    // The folder made above counts among the names, so the list is exactly what stood there before
    // the export.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"aula-1.wav", "aula-2.wav", "aula-3.wav"}))
        << "no temporary left";
}

} // namespace
