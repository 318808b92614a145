// SPDX-License-Identifier: MIT
// One export from start to end, for the command line and the window alike: the limits
// checked before any work, the sound streamed into the file (or the numbered files of a
// split), the progress reported, a cancel honoured.
#pragma once

#include "curso/BandConditions.h"
#include "curso/SoundFile.h"
#include "curso/Timing.h"

#include <functional>
#include <string>
#include <vector>

namespace curso {

struct ExportRequest {
    std::string path; // "-": standard output
    SoundFileSettings settings;
    Timing timing{};
    int frequency = 700;
    std::string keys;        // as KeyText makes them
    double splitMinutes = 0; // 0: one file
    // Sent as on the air when any is on; each piece of a split is a round of its own
    // (its own varied pitch), and the same seed gives the same sound again.
    BandConditions conditions;
    std::uint64_t seed = 0;
};

// The fraction done so far, 0..1; returning false cancels the export.
using ExportProgress = std::function<bool(double fraction)>;

struct ExportOutcome {
    enum Result { Written, NotWritten, Cancelled } result = NotWritten;
    std::string message;            // why it was not written, in Portuguese
    std::vector<std::string> files; // the files written, in order
};

// The files a split export writes: "aula.mp3" in 3 parts gives aula-1.mp3 … aula-3.mp3
// (aula-01.mp3 from ten parts on), so they sort in order.
std::string PartPath(const std::string& path, std::size_t index, std::size_t count);

// What keeps the request from being written, known before any work (a WAV past 4 GiB, a
// disk with too little room, a rate the format does not take), with what would fit; or
// an empty text.
std::string ExportLimitProblem(const ExportRequest& request);

// Writes the request. On a failure or a cancel, no file of this export stays half-written
// and any earlier file of a name it was writing stays whole.
ExportOutcome RunExportJob(const ExportRequest& request, const ExportProgress& progress);

} // namespace curso
