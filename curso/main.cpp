// SPDX-License-Identifier: MIT
// QUIVEL Curso: the course window, or with --exportar a sound file written with no window.
#include "curso/CursoWindow.h"
#include "curso/ExportCommand.h"
#include "platform/qt/ProgramStart.h"

#include <cstdio>
#include <string>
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

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (curso::AsksForExport(arguments)) {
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

    SoundSetup& sound = program->Sound();
    curso::CursoWindow window(sound.Output(), sound.Clock(), curso::ProgressPath());
    return program->Run(
        window, [&window](bool available) { window.ShowSoundAvailable(available); },
        [&window] { window.EndNow(); });
}
