// SPDX-License-Identifier: MIT
// Start-up: the application, its title, the main window with its tone generator, the
// hidden training window, then the message loop until the main window is closed.
#include "app/MainWindow.h"
#include "app/SoundSetup.h"
#include "platform/qt/QtTranslations.h"
#include "training/TrainingWindow.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const bool platformChosen = std::getenv("QT_QPA_PLATFORM") != nullptr;
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!platformChosen && !display) {
        std::fprintf(stderr, "quivel: no display found (DISPLAY and WAYLAND_DISPLAY are unset): "
                             "start it from a desktop session, or under Xvfb with: xvfb-run quivel\n");
        return 1;
    }

    QApplication application(argc, argv);
    // The application's name only: a display name would be appended to every window title.
    QApplication::setApplicationName(QStringLiteral("QUIVEL"));
    platform::InstallQtTranslations(application);
    // The desktop entry's name: desktops match the window to its entry and icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quivel.Quivel"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.quivel.Quivel"),
                                                 QIcon(QStringLiteral(":/icons/org.quivel.Quivel.png"))));

    SoundSetup sound; // the sound server, or silence without one; lives past both windows
    sound.QuitOnTerminationSignals(application);

    platform::SteadyClock& clock = sound.Clock();
    Form1 = new TForm1(clock);
    Form2 = new TForm2(TrainingSound{Form1->Output(), [] { return Form1->SpinEdit1->Value(); }},
                       Form1);
    Form1->show();
    const int result = QApplication::exec();

    delete Form2; // its FormDestroy empties the training order
    Form2 = nullptr;
    delete Form1; // ToneGen1 stops, releases its image and gives the volume back
    Form1 = nullptr;
    return result;
}
