// SPDX-License-Identifier: MIT
// What each of our programs does before its first window: refuse to start without a
// display, make the application with its name, desktop entry and icon, install Qt's texts
// in Portuguese, limit the cursor's blinking, give Ctrl+Y to redo, and set up the sound
// (SoundSetup: the server or silence, the threads' priorities, termination signals). The
// programs differ only in the identity they hand over and the windows they open.
#pragma once

#include "platform/qt/CursorBlinkLimit.h"
#include "platform/qt/SoundSetup.h"

#include <QApplication>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace platform {

struct ProgramIdentity {
    const char* name;      // the application's name, also shown by the sound server's mixer
    const char* desktopId; // the desktop entry's name; its icon is named alike, and a copy
                           // travels in the program's resources as :/icons/<desktopId>.png
    const char* noDisplay; // the line said on standard error when there is no display
};

// A started program: the application and the services its windows are given. The windows
// are made after it and go before it.
class StartedProgram {
public:
    StartedProgram(int& argc, char** argv, const ProgramIdentity& identity);
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    SoundSetup& Sound() { return *sound_; }
    QApplication& Application() { return application_; }

    // Shows `window` and runs the message loop until it closes or a termination signal
    // comes; `beforeQuit` runs first in that case, on the program's thread. The window hears
    // through `showSoundAvailable` whether a sound server answers.
    int Run(QWidget& window, std::function<void(bool)> showSoundAvailable,
            std::function<void()> beforeQuit);

private:
    QApplication application_;
    CursorBlinkLimit blinkLimit_;
    // The sound server, or silence without one; set up last, it lives past the windows.
    std::optional<SoundSetup> sound_;
};

// The program started, or nothing (after `identity.noDisplay` on standard error) when no
// display is found and no Qt platform chosen.
std::unique_ptr<StartedProgram> StartApplication(int& argc, char** argv,
                                                 const ProgramIdentity& identity);

} // namespace platform
