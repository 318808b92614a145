// SPDX-License-Identifier: MIT
// Start-up: the application, its title, the main window with its tone generator, the
// hidden training window, then the message loop until the main window is closed.
#include "app/MainWindow.h"
#include "platform/qt/CursorBlinkLimit.h"
#include "platform/qt/QtTranslations.h"
#include "platform/qt/RedoKey.h"
#include "platform/qt/SoundSetup.h"
#include "training/TrainingWindow.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>

using namespace tonegen;
using namespace morse;
using namespace training;

int main(int argc, char** argv) {
    const bool platformChosen = std::getenv("QT_QPA_PLATFORM") != nullptr;
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!platformChosen && !display) {
        std::fprintf(stderr,
                     "quivel: no display found (DISPLAY and WAYLAND_DISPLAY are unset): "
                     "start it from a desktop session, or under Xvfb with: xvfb-run quivel\n");
        return 1;
    }

    QApplication application(argc, argv);
    // The application's name only: a display name would be appended to every window title.
    QApplication::setApplicationName(QStringLiteral("QUIVEL"));
    platform::InstallQtTranslations(application);
    platform::CursorBlinkLimit blinkLimit(application);
    platform::RedoWithCtrlY(application);
    // The desktop entry's name: desktops match the window to its entry and icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quivel.Quivel"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("org.quivel.Quivel"),
                         QIcon(QStringLiteral(":/icons/org.quivel.Quivel.png"))));

    SoundSetup sound(
        "QUIVEL",
        "org.quivel.Quivel"); // the sound server, or silence without one; lives past both windows
    TForm1 form1(sound.Output(), sound.Clock());
    TForm2 form2(form1.Output(), *form1.SpinEdit1, &form1);
    form1.SetTrainingWindow(&form2);
    sound.OnAvailability([&form1](bool available) { form1.ShowSoundAvailable(available); });
    // A termination signal stops a playback before its next character and ends the loop.
    sound.QuitOnTerminationSignals(application, [&form1] { form1.Playback.MorsePlaying = false; });
    form1.show();
    // On return form2 goes first (its FormDestroy empties the training order), then form1:
    // ToneGen1 stops, releases its image and gives the volume back.
    return QApplication::exec();
}
