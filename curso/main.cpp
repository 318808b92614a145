// SPDX-License-Identifier: MIT
// QUIVEL Curso: the course window, or with --exportar a sound file written with no window.
#include "curso/CursoWindow.h"
#include "curso/ExportCommand.h"
#include "platform/qt/CursorBlinkLimit.h"
#include "platform/qt/QtTranslations.h"
#include "platform/qt/RedoKey.h"
#include "platform/qt/SoundSetup.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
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
    const bool platformChosen = std::getenv("QT_QPA_PLATFORM") != nullptr;
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!platformChosen && !display) {
        std::fprintf(stderr, "quivel-curso: nenhuma tela encontrada (DISPLAY e WAYLAND_DISPLAY "
                             "vazios): abra-o numa sessão gráfica, ou use --exportar\n");
        return 1;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QUIVEL Curso"));
    platform::InstallQtTranslations(application);
    platform::CursorBlinkLimit blinkLimit(application);
    platform::RedoWithCtrlY(application);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quivel.Curso"));
    QApplication::setWindowIcon(QIcon::fromTheme(
        QStringLiteral("org.quivel.Curso"), QIcon(QStringLiteral(":/icons/org.quivel.Curso.png"))));

    SoundSetup sound("QUIVEL Curso", "org.quivel.Curso");
    curso::CursoWindow window(sound.Output(), sound.Clock(), curso::ProgressPath());
    sound.OnAvailability([&window](bool available) { window.ShowSoundAvailable(available); });
    sound.QuitOnTerminationSignals(application, [] {});
    window.show();
    return QApplication::exec();
}
