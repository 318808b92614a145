// SPDX-License-Identifier: MIT
// Start-up: the application, its title, the main window with its tone generator, the
// hidden training window, then the message loop until the main window is closed.
#include "app/MainWindow.h"
#include "platform/qt/ProgramStart.h"
#include "training/TrainingWindow.h"

using namespace tonegen;
using namespace morse;
using namespace training;

int main(int argc, char** argv) {
    const auto program = platform::StartApplication(
        argc, argv,
        {"QUIVEL", "org.quivel.Quivel",
         "quivel: no display found (DISPLAY and WAYLAND_DISPLAY are unset): "
         "start it from a desktop session, or under Xvfb with: xvfb-run quivel"});
    if (!program) return 1;

    SoundSetup& sound = program->Sound();
    TForm1 form1(sound.Output(), sound.Clock());
    TForm2 form2(form1.Output(), *form1.SpinEdit1, &form1);
    form1.SetTrainingWindow(&form2);
    // A termination signal stops a playback before its next character and ends the loop.
    // On return form2 goes first (its FormDestroy empties the training order), then form1:
    // ToneGen1 stops, releases its image and gives the volume back.
    return program->Run(
        form1, [&form1](bool available) { form1.ShowSoundAvailable(available); },
        [&form1] { form1.Playback.MorsePlaying = false; });
}
