// SPDX-License-Identifier: MIT
// quivel-curso --exportar ARQUIVO --ppm C [options] (TEXTO... | - | --arquivo F): writes the
// text as Morse into a sound file (or standard output) and ends, with no window.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace curso {

inline constexpr int ExportWritten = 0;
inline constexpr int ExportNotWritten = 1;
inline constexpr int ExportBadArguments = 2;

// Whether the arguments (without the program's name) ask for an export.
bool AsksForExport(const std::vector<std::string>& arguments);

// What the command reaches outside its arguments; the defaults read nothing and show no
// progress.
struct ExportConsole {
    // Reads all of standard input into `text`; false when it cannot be read.
    std::function<bool(std::string& text)> readStandardInput;
    // Shows how far the export is, 0..1 (only when standard error is a terminal).
    std::function<void(double fraction)> progress;
};

// Runs the export; messages in Portuguese go to `messages`. Returns the exit status.
int RunExport(const std::vector<std::string>& arguments, std::string& messages,
              const ExportConsole& console = {});

} // namespace curso
