// SPDX-License-Identifier: MIT
// quivel-curso --exportar ARQUIVO.wav --ppm C [--ppm-efetivo S] [--hz F] TEXTO: writes
// TEXTO as Morse into a WAV file and ends, with no window.
#pragma once

#include <string>
#include <vector>

namespace curso {

inline constexpr int ExportWritten = 0;
inline constexpr int ExportNotWritten = 1;
inline constexpr int ExportBadArguments = 2;

// Whether the arguments (without the program's name) ask for an export.
bool AsksForExport(const std::vector<std::string>& arguments);

// Runs the export; messages in Portuguese go to `messages`. Returns the exit status.
int RunExport(const std::vector<std::string>& arguments, std::string& messages);

} // namespace curso
