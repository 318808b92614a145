// SPDX-License-Identifier: MIT
#include "curso/ExportJob.h"

#include "curso/Export.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace curso {

namespace {

// Checks an export request against its limits, then renders it piece by piece into sound files
// that get their final names together. RunExportJob calls ExportLimitProblem first, and both cut
// the keys with the same SplitKeys call, so the sizes checked belong to the pieces written.
// Samples flow through a sink that writes them to the open file, reports progress and carries a
// cancel back to the renderer. The outcome starts as NotWritten and becomes Written only once the
// naming has succeeded.
std::string Size(std::uint64_t bytes) {
    char text[32];
    if (bytes >= (1ull << 30))
        std::snprintf(text, sizeof text, "%.1f GiB", static_cast<double>(bytes) / (1ull << 30));
    else
        std::snprintf(text, sizeof text, "%.0f MiB",
                      std::ceil(static_cast<double>(bytes) / (1ull << 20)));
    return text;
}

} // namespace

std::string PartPath(const std::string& path, std::size_t index, std::size_t count) {
    const std::filesystem::path p(path);
    // The width comes from the count, not the index: index 6 gives -7 of 9 parts, -07 of 12 and
    // -007 of 100.
    const int width = count >= 100 ? 3 : count >= 10 ? 2 : 1;
    char number[24];
    std::snprintf(number, sizeof number, "-%0*zu", width, index + 1);
    return (p.parent_path() / (p.stem().string() + number + p.extension().string())).string();
}

std::string ExportLimitProblem(const ExportRequest& r) {
    if (std::string problem = RateProblem(r.settings.format, r.settings.rate); !problem.empty())
        return problem;
    if (r.path == "-" && r.splitMinutes > 0)
        return "--dividir grava vários arquivos e não cabe na saída padrão";
    // The size checks below need a size known before encoding, which here is worked out for WAV
    // alone, from its frame count.
    if (r.settings.format != AudioFormat::Wav) return {};
    std::uint64_t total = 0, largest = 0;
    for (const std::string_view piece : SplitKeys(r.keys, r.timing, r.splitMinutes * 60)) {
        // The format's limit holds for one file, so it is tested on the largest piece; the disk
        // has to take them all, so it is tested on the total.
        const std::uint64_t bytes = WavBytes(ExportFrames(piece, r.timing, r.settings.rate));
        total += bytes;
        largest = std::max(largest, bytes);
    }
    if (largest > WavMaxBytes) {
        // A split leaves room for a piece to run on to the end of its word.
        const double fitting = static_cast<double>(WavMaxBytes - 44) / 2 / r.settings.rate / 60;
        // At 48000 frames a second, two bytes each, about 745 minutes fit; dividing by 1.25 leaves
        // 596, cut to whole tens: 590. The floor of 1 keeps the advice from being 0, which would
        // mean no split.
        const int minutes = std::max(1, static_cast<int>(fitting / 1.25 / 10) * 10);
        return "o WAV teria " + Size(largest) +
               ", mais do que os 4 GiB que um arquivo WAV comporta: use FLAC, Ogg, Opus ou MP3 "
               "(--formato ou a extensão do nome), ou divida em arquivos menores com "
               "--dividir " +
               std::to_string(minutes);
    }
    // When the free space cannot be told, this check is passed over and the export goes on.
    if (const std::optional<std::uint64_t> free = FreeBytesFor(r.path); free && total > *free)
        return "o WAV teria " + Size(total) + " e o disco tem só " + Size(*free) +
               " livres: libere espaço ou use FLAC, Ogg, Opus ou MP3, bem menores";
    return {};
}

ExportOutcome RunExportJob(const ExportRequest& r, const ExportProgress& progress) {
    ExportOutcome outcome;
    if (outcome.message = ExportLimitProblem(r); !outcome.message.empty()) return outcome;
    const std::vector<std::string_view> pieces = SplitKeys(r.keys, r.timing, r.splitMinutes * 60);
    std::int64_t total = 0;
    for (const std::string_view piece : pieces)
        total += ExportFrames(piece, r.timing, r.settings.rate);
    std::int64_t done = 0, reported = -1;
    // Limits the reports to about a thousand: 4800000 frames give a step of 4800. The floor of 1
    // avoids a division by zero on short sounds, and `reported` starting at -1 lets the first
    // block report.
    const std::int64_t step = std::max<std::int64_t>(1, total / 1000);
    // Every part waits under a temporary name until all are whole, so the set on the disk
    // is all earlier parts or all new ones.
    std::vector<std::unique_ptr<SoundFileWriter>> written;
    // Expects outcome.message to be set already. The list is cleared because it may name earlier
    // parts that are complete but not yet under their final names.
    const auto failed = [&] {
        if (pieces.size() > 1) outcome.message += SetKept;
        outcome.files.clear();
        return outcome;
    };
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string path = pieces.size() == 1 ? r.path : PartPath(r.path, i, pieces.size());
        SoundFileSettings settings = r.settings;
        if (pieces.size() > 1)
            settings.title +=
                " (" + std::to_string(i + 1) + "/" + std::to_string(pieces.size()) + ")";
        std::unique_ptr<SoundFileWriter> file =
            SoundFileWriter::Open(path, settings, outcome.message);
        if (!file) return failed();
        // The sink returns false for a failed write as well as for a cancel, and this flag tells
        // them apart afterwards.
        bool cancelled = false;
        const SampleSink sink = [&](const float* samples, std::size_t frames) {
            if (!file->Write(samples, frames, outcome.message)) return false;
            done += static_cast<std::int64_t>(frames);
            if (progress && done / step != reported) {
                reported = done / step;
                cancelled = !progress(static_cast<double>(done) / static_cast<double>(total));
            }
            return !cancelled;
        };
        const std::uint64_t seed = r.seed + i;
        const bool rendered =
            r.conditions.Any()
                ? RenderOnAir(pieces[i], r.timing, RoundPitch(r.frequency, r.conditions, seed),
                              r.settings.rate, r.conditions, seed, sink)
                : RenderMorse(pieces[i], r.timing, r.frequency, r.settings.rate, sink);
        // Tested before `rendered`, or a cancel would be returned as a failure. Leaving here skips
        // NameTogether, so no part takes its final name.
        if (cancelled) {
            outcome.result = ExportOutcome::Cancelled;
            outcome.message.clear();
            outcome.files.clear();
            return outcome;
        }
        if (!rendered || !file->Complete(outcome.message)) return failed();
        // The writer is kept, not just the path, because NameTogether still needs it once the last
        // piece is complete.
        written.push_back(std::move(file));
        outcome.files.push_back(path);
    }
    if (!SoundFileWriter::NameTogether(written, outcome.message)) {
        outcome.files.clear();
        return outcome;
    }
    outcome.result = ExportOutcome::Written;
    return outcome;
}

} // namespace curso
