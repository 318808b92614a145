// SPDX-License-Identifier: MIT
#include "platform/qt/ProgramStart.h"

#include "platform/qt/QtTranslations.h"
#include "platform/qt/RedoKey.h"

#include <QIcon>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <utility>

namespace platform {

namespace {

// Names the application before anything else reads it (the translations, the sound setup).
QApplication& Named(QApplication& application, const ProgramIdentity& identity) {
    // The application's name only: a display name would be appended to every window title.
    QApplication::setApplicationName(QString::fromUtf8(identity.name));
    InstallQtTranslations(application);
    return application;
}

} // namespace

StartedProgram::StartedProgram(int& argc, char** argv, const ProgramIdentity& identity)
    : application_(argc, argv), blinkLimit_(Named(application_, identity)) {
    RedoWithCtrlY(application_);
    // The desktop entry's name: desktops match the window to its entry and icon by it.
    const QString id = QString::fromUtf8(identity.desktopId);
    QGuiApplication::setDesktopFileName(id);
    QApplication::setWindowIcon(
        QIcon::fromTheme(id, QIcon(QStringLiteral(":/icons/%1.png").arg(id))));
    sound_.emplace(identity.name, identity.desktopId);
}

int StartedProgram::Run(QWidget& window, std::function<void(bool)> showSoundAvailable,
                        std::function<void()> beforeQuit) {
    sound_->OnAvailability(std::move(showSoundAvailable));
    sound_->QuitOnTerminationSignals(application_, std::move(beforeQuit));
    window.show();
    return QApplication::exec();
}

std::unique_ptr<StartedProgram> StartApplication(int& argc, char** argv,
                                                 const ProgramIdentity& identity) {
    // Round images and their decoded samples are megabytes each, made and freed once a
    // round. glibc raises its threshold for giving such blocks their own mapping after the
    // first is freed, and later ones then come from the heap, where the holes they leave
    // stay the process's: fixed at 1 MiB, each goes back to the system when it is freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    const bool platformChosen = std::getenv("QT_QPA_PLATFORM") != nullptr;
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!platformChosen && !display) {
        std::fprintf(stderr, "%s\n", identity.noDisplay);
        return nullptr;
    }
    return std::make_unique<StartedProgram>(argc, argv, identity);
}

} // namespace platform
