// SPDX-License-Identifier: MIT
// QUIVEL Curso: the course window, or with --exportar a sound file written with no window.
#include "curso/CursoWindow.h"
#include "curso/ExportCommand.h"
#include "curso/Progress.h"
#include "platform/TemporaryFiles.h"
#include "platform/qt/ProgramStart.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

bool ReadStandardInput(std::string& text) {
    char block[65536];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, stdin)) > 0)
        text.append(block, got);
    return !std::ferror(stdin);
}

int shown = -1; // the percentage on the terminal's last line, -1 for none

// A percentage that rewrites itself on the terminal, at each whole percent.
void ShowProgress(double fraction) {
    const int percent = static_cast<int>(fraction * 100);
    if (percent == shown) return;
    shown = percent;
    std::fprintf(stderr, "\rquivel-curso: exportando... %3d %%%s", percent,
                 percent >= 100 ? "\n" : "");
    std::fflush(stderr);
}

// An export ends with a message and status 1, never silently by a signal, when its reader
// goes away (a pipe closed early: the write says EPIPE) or the file passes the file-size
// limit (EFBIG). A split export holds every part open until all are whole, so it may
// use as many descriptors as the hard limit allows.
void PrepareExport() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (curso::AsksForExport(arguments)) {
        PrepareExport();
        std::string messages;
        curso::ExportConsole console{ReadStandardInput, nullptr};
        if (::isatty(STDERR_FILENO)) console.progress = ShowProgress;
        const int status = curso::RunExport(arguments, messages, console);
        if (shown >= 0 && shown < 100) std::fputc('\n', stderr);
        std::fputs(messages.c_str(), stderr);
        return status;
    }
    const auto program = platform::StartApplication(
        argc, argv,
        {"QUIVEL Curso", "org.quivel.Curso",
         "quivel-curso: nenhuma tela encontrada (DISPLAY e WAYLAND_DISPLAY vazios): abra-o "
         "numa sessão gráfica, ou use --exportar"});
    if (!program) return 1;

    const std::optional<std::string> progressPath = curso::ProgressPath();
    // A save cut off by SIGKILL or a power cut left its temporary beside the progress.
    if (progressPath)
        platform::RemoveLeftoverTemporaries(
            std::filesystem::path(*progressPath).parent_path().string());
    SoundSetup& sound = program->Sound();
    curso::CursoWindow window(sound.Output(), sound.Clock(), progressPath);
    return program->Run(
        window, [&window](bool available) { window.ShowSoundAvailable(available); },
        [&window] { window.EndNow(); });
}
