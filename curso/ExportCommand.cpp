// SPDX-License-Identifier: MIT
#include "curso/ExportCommand.h"

#include "curso/Export.h"
#include "curso/ExportJob.h"
#include "curso/MorseText.h"
#include "curso/Pileup.h"
#include "curso/Timing.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>

namespace curso {

namespace {

// Turns a command line into one sound file, or several, and an exit status. RunExport drives it:
// Parse fills a Request, Check tests its values against each other and their ranges, and FormatFor
// picks the format; each runs only while no problem has been found. A pile-up then goes to
// ExportPileup, which writes its file itself; otherwise the text is read, turned into keys and
// handed to RunExportJob. Problems travel as strings, empty meaning none, and end up appended to
// the caller's `messages`.
constexpr const char* Usage =
    "uso: quivel-curso --exportar ARQUIVO --ppm C [--ppm-efetivo S] [--hz F]\n"
    "       [--formato wav|flac|ogg|opus|mp3] [--qualidade 0-10] [--taxa HZ] [--titulo T]\n"
    "       [--dividir MIN] [--estrito] [--ruido DB] [--desvanecimento] [--qrm N] [--qrn]\n"
    "       [--tom-variavel] [--semente N] (TEXTO... | - | --arquivo F | --pileup N)\n"
    "  ARQUIVO - grava na saída padrão; TEXTO - lê o texto da entrada padrão\n";

// A pile-up export: this many calls, each followed by this many seconds to answer.
constexpr int PileupExportCalls = 12;
constexpr double PileupExportPause = 3;

// The whole string has to be the number: from_chars skips no leading space and takes no plus sign,
// and stopping before `end` is refused, so "20" gives 20, "-5" gives -5, and "20x" or "2.5" give
// nothing. A value too large for an int comes back as an error, not as a wrapped number.
std::optional<int> WholeNumber(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
    return value;
}

// An empty optional means the option was not given, which differs from any number the user can
// type; defaults are filled in later, where the values are used. The strings have no such state,
// so an empty value counts as not given.
struct Request {
    std::string path, format, title, textFile;
    std::optional<int> wpm, effectiveWpm, frequency, quality, rate, splitMinutes;
    std::optional<int> noiseDb, interferers, seed, pileup;
    bool strict = false, fromStandardInput = false;
    bool fading = false, staticCrashes = false, variedPitch = false;
    std::vector<std::string> words;
};

// Text that came from the user goes through Displayable before it is quoted in a message.
std::string Shown(const std::string& text) {
    return "«" + Displayable(text) + "»";
}

// Fills `request`, or returns what is wrong.
std::string Parse(const std::vector<std::string>& args, Request& request) {
    // Each table ties an option to the member it fills, so the loop below needs no branch per
    // option. A new option of one of these kinds takes a member in Request and a row here.
    const std::vector<std::pair<std::string_view, std::optional<int> Request::*>> numbers = {
        {"--ppm", &Request::wpm},       {"--ppm-efetivo", &Request::effectiveWpm},
        {"--hz", &Request::frequency},  {"--qualidade", &Request::quality},
        {"--taxa", &Request::rate},     {"--dividir", &Request::splitMinutes},
        {"--ruido", &Request::noiseDb}, {"--qrm", &Request::interferers},
        {"--semente", &Request::seed},  {"--pileup", &Request::pileup},
    };
    const std::vector<std::pair<std::string_view, bool Request::*>> switches = {
        {"--estrito", &Request::strict},
        {"--desvanecimento", &Request::fading},
        {"--qrn", &Request::staticCrashes},
        {"--tom-variavel", &Request::variedPitch},
    };
    const std::vector<std::pair<std::string_view, std::string Request::*>> texts = {
        {"--exportar", &Request::path},
        {"--formato", &Request::format},
        {"--titulo", &Request::title},
        {"--arquivo", &Request::textFile},
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto number = std::find_if(numbers.begin(), numbers.end(),
                                         [&](const auto& n) { return n.first == arg; });
        const auto text =
            std::find_if(texts.begin(), texts.end(), [&](const auto& t) { return t.first == arg; });
        if (number != numbers.end() || text != texts.end()) {
            if (i + 1 >= args.size()) return "falta o valor de " + arg;
            // The next argument is the value whatever it looks like, which is what lets "--ruido
            // -5" through: the -5 is consumed here and never tested as an option. When an option
            // is repeated, the last value stands.
            const std::string& value = args[++i];
            if (text != texts.end()) {
                request.*(text->second) = value;
                continue;
            }
            const std::optional<int> whole = WholeNumber(value);
            if (!whole) return arg + " pede um número inteiro, não " + Shown(value);
            request.*(number->second) = whole;
        } else if (const auto on = std::find_if(switches.begin(), switches.end(),
                                                [&](const auto& s) { return s.first == arg; });
                   on != switches.end()) {
            request.*(on->second) = true;
        } else if (arg == "--") {
            // After a bare "--" the rest is text even where it starts with dashes. It is added to
            // the words already gathered, so words on both sides of "--" make one text.
            request.words.insert(request.words.end(),
                                 args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        } else if (arg.starts_with("--")) {
            return "opção desconhecida: " + Displayable(arg);
        } else if (arg == "-") {
            // Must come after the test for "--". An argument with one dash and more behind it,
            // such as "-x", is no option here and falls through to the words.
            request.fromStandardInput = true;
        } else {
            request.words.push_back(arg);
        }
    }
    if (request.path.empty()) return "falta o nome do arquivo depois de --exportar";
    if (!request.wpm) return "falta a velocidade: --ppm C";
    // Adds three yes-or-no answers, so 2 or 3 means the text was given in more than one way. Zero
    // is let through: a pile-up needs no text, and for the rest RunExport reports the missing text
    // once it finds no keys.
    const int sources =
        !request.words.empty() + request.fromStandardInput + !request.textFile.empty();
    if (sources > 1) return "dê o texto de um só jeito: TEXTO, - (entrada padrão) ou --arquivo F";
    return {};
}

// Both ends belong to the range. Returns an empty string when the value fits, so callers can chain
// checks on `problem.empty()`.
std::string RangeProblem(const std::string& option, int value, int low, int high) {
    if (value >= low && value <= high) return {};
    return option + " fora do intervalo (de " + std::to_string(low) + " a " + std::to_string(high) +
           "): " + std::to_string(value);
}

// Needs a request that Parse accepted, since it reads *r.wpm without asking. The first problem
// found is the one reported; each later check runs only while there is none.
std::string Check(const Request& r) {
    std::string problem = RangeProblem("--ppm", *r.wpm, MinWordsPerMinute, MaxWordsPerMinute);
    // The upper limit is the speed itself, not the general maximum: with --ppm 20, an effective
    // speed of 20 is accepted and 25 is refused.
    if (problem.empty() && r.effectiveWpm &&
        (*r.effectiveWpm < MinWordsPerMinute || *r.effectiveWpm > *r.wpm))
        problem = "--ppm-efetivo deve ficar entre " + std::to_string(MinWordsPerMinute) +
                  " e --ppm (" + std::to_string(*r.wpm) + "): " + std::to_string(*r.effectiveWpm);
    if (problem.empty() && r.frequency)
        problem = RangeProblem("--hz", *r.frequency, MinFrequency, MaxFrequency);
    if (problem.empty() && r.quality)
        problem = RangeProblem("--qualidade", *r.quality, MinQuality, MaxQuality);
    if (problem.empty() && r.splitMinutes)
        problem = RangeProblem("--dividir", *r.splitMinutes, 1, 24 * 60);
    if (problem.empty() && r.noiseDb)
        problem = RangeProblem("--ruido", *r.noiseDb, MinNoiseDb, MaxNoiseDb);
    if (problem.empty() && r.interferers)
        problem = RangeProblem("--qrm", *r.interferers, 0, MaxInterferers);
    if (problem.empty() && r.pileup)
        problem = RangeProblem("--pileup", *r.pileup, 1, MaxPileupStations);
    // Parse allows one source of text; with --pileup even that one is refused, because the calls
    // are the text.
    if (problem.empty() && r.pileup &&
        (!r.words.empty() || r.fromStandardInput || !r.textFile.empty()))
        problem = "--pileup faz as chamadas: não dê TEXTO";
    // Refusing unknown names here is what lets FormatFor return the result of AudioFormatNamed
    // without setting a problem.
    if (problem.empty() && !r.format.empty() && !AudioFormatNamed(r.format))
        problem =
            "--formato desconhecido: " + Shown(r.format) + " (use wav, flac, ogg, opus ou mp3)";
    return problem;
}

// The format the request asks for, by --formato or else by the file's extension.
std::optional<AudioFormat> FormatFor(const Request& r, std::string& problem) {
    // An explicit --formato wins over the extension, and standard output, which has no extension,
    // falls back to WAV. When this function returns nothing it has also set `problem`, and
    // RunExport relies on that before it dereferences the format.
    if (!r.format.empty()) return AudioFormatNamed(r.format);
    if (r.path == "-") return AudioFormat::Wav;
    if (const std::optional<AudioFormat> format = AudioFormatOfPath(r.path)) return format;
    // A dot counts as the start of an extension only in the last part of the path. In
    // "aulas.d/licao" the last dot is at 5 and the slash at 7, so the name has no extension and
    // WAV is used; "licao.xyz" has one that is not known, and ".xyz" is named in the problem.
    const std::size_t dot = r.path.rfind('.'), slash = r.path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return AudioFormat::Wav;
    problem = "não sei gravar arquivos " + Shown(r.path.substr(dot)) +
              ": use .wav, .flac, .ogg, .opus ou .mp3, ou --formato";
    return std::nullopt;
}

// The effective speed is named only when it is lower. Speeds 20 and 10 at 700 Hz give "QUIVEL
// Curso: Morse a 20 PPM, efetiva 10 PPM, 700 Hz".
std::string DefaultTitle(int wpm, int effective, int frequency) {
    std::string title = "QUIVEL Curso: Morse a " + std::to_string(wpm) + " PPM";
    if (effective < wpm) title += ", efetiva " + std::to_string(effective) + " PPM";
    return title + ", " + std::to_string(frequency) + " Hz";
}

// The text of the request, from its words, standard input or a file.
bool ReadText(const Request& r, const ExportConsole& console, std::string& text,
              std::string& problem) {
    if (r.fromStandardInput) {
        // The reader is optional in ExportConsole, and calling an empty std::function would throw,
        // so a console without one is reported as a failed read.
        if (!console.readStandardInput || !console.readStandardInput(text)) {
            problem = "não foi possível ler a entrada padrão";
            return false;
        }
    } else if (!r.textFile.empty()) {
        std::ifstream file(r.textFile, std::ios::binary);
        if (!file) {
            // Saved before anything else runs, because building the message may itself change
            // errno.
            const int why = errno;
            problem = "não foi possível ler " + Shown(r.textFile) + ": " +
                      (why == ENOENT ? "o arquivo não existe" : std::strerror(why));
            return false;
        }
        std::ostringstream all;
        all << file.rdbuf();
        if (file.bad()) {
            problem = "não foi possível ler " + Shown(r.textFile);
            return false;
        }
        text = std::move(all).str();
    } else {
        // Words are joined by one space each, so CQ and DE become "CQ DE", whatever spacing the
        // shell removed. `text` has to be empty on entry, or the first word would be joined to
        // what is there.
        for (const std::string& word : r.words)
            text += (text.empty() ? "" : " ") + word;
    }
    return true;
}

std::string Listed(const std::vector<std::string>& characters) {
    std::string list;
    for (const std::string& c : characters)
        list += (list.empty() ? "«" : " «") + c + "»";
    return list;
}

// A pile-up of `stations` callers, PileupExportCalls calls with time to answer after each;
// the strongest caller is answered, as an operator would, and the answer key goes to
// `messages`.
int ExportPileup(const Request& r, const SoundFileSettings& settings, std::uint64_t seed,
                 std::string& messages) {
    std::string error;
    // The file is opened before any call is made, so a path that cannot be written is reported
    // without rendering.
    std::unique_ptr<SoundFileWriter> file = SoundFileWriter::Open(r.path, settings, error);
    if (!file) {
        messages += "quivel-curso: " + error + "\n";
        return ExportNotWritten;
    }
    const int frequency = r.frequency.value_or(700);
    Pileup pileup(*r.pileup, frequency, r.effectiveWpm.value_or(*r.wpm), seed);
    std::string key = "quivel-curso: respondidos, em ordem:";
    for (int call = 0; call < PileupExportCalls; ++call) {
        // A list held for this round: the strongest caller is picked from it below, before Answer
        // tells the pile-up who was worked and the next round asks again.
        const std::vector<PileupCaller> callers = pileup.Calling();
        // Adding the call's number gives each call a seed of its own, while the same starting seed
        // still leads to the same series: seed 7 uses 7, 8, 9 and so on up to 18. The sink writes
        // straight to the file and leaves the reason for a failure in `error`.
        if (!RenderPileupCall(callers, frequency, r.noiseDb, PileupExportPause, settings.rate,
                              seed + static_cast<std::uint64_t>(call),
                              [&](const float* samples, std::size_t frames) {
                                  return file->Write(samples, frames, error);
                              })) {
            messages += "quivel-curso: " + error + "\n";
            return ExportNotWritten;
        }
        // Needs at least one caller, as the result is dereferenced. Among equal strengths the
        // first in the list is taken.
        const auto strongest = std::max_element(callers.begin(), callers.end(),
                                                [](const PileupCaller& a, const PileupCaller& b) {
                                                    return a.strengthDb < b.strengthDb;
                                                });
        key += " " + strongest->call;
        pileup.Answer(strongest->call, 0);
    }
    // The export counts as written only once Finish succeeds, and the answer key is added after
    // that, so a failed export gives no key.
    if (!file->Finish(error)) {
        messages += "quivel-curso: " + error + "\n";
        return ExportNotWritten;
    }
    messages += key + "\n";
    return ExportWritten;
}

} // namespace

// Compares whole arguments, at any position, so the option does not have to come first.
bool AsksForExport(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), "--exportar") != arguments.end();
}

int RunExport(const std::vector<std::string>& arguments, std::string& messages,
              const ExportConsole& console) {
    Request request;
    std::string wrong = Parse(arguments, request);
    if (wrong.empty()) wrong = Check(request);
    std::optional<AudioFormat> format;
    // `format` holds a value whenever `wrong` is still empty after this, which is the condition
    // for each *format below.
    if (wrong.empty()) format = FormatFor(request, wrong);
    if (!wrong.empty()) {
        messages += "quivel-curso: " + wrong + "\n" + Usage;
        return ExportBadArguments;
    }
    // Decided before any text is read, so a pile-up never waits on standard input.
    if (request.pileup) {
        SoundFileSettings settings;
        settings.format = *format;
        // A negative rate would wrap to a huge unsigned number, -1 becoming 4294967295; it is
        // raised to 0 first, and RateProblem judges that.
        settings.rate = request.rate ? static_cast<std::uint32_t>(std::max(0, *request.rate))
                                     : DefaultExportRate;
        settings.quality = request.quality.value_or(DefaultQuality);
        settings.title = request.title.empty() ? "QUIVEL Curso: pile-up" : request.title;
        if (const std::string problem = RateProblem(*format, settings.rate); !problem.empty()) {
            messages += "quivel-curso: " + problem + "\n" + Usage;
            return ExportBadArguments;
        }
        // With --semente the same number starts the same series again; without it each run draws a
        // seed.
        return ExportPileup(request, settings,
                            request.seed ? static_cast<std::uint64_t>(*request.seed)
                                         : std::random_device{}(),
                            messages);
    }
    std::string text;
    if (!ReadText(request, console, text, wrong)) {
        messages += "quivel-curso: " + wrong + "\n";
        return ExportBadArguments;
    }
    KeyedText keyed = KeyText(text);
    // Only the keys are needed from here on, so the text's memory is given up before the
    // rendering, which matters for a whole book.
    text.clear();
    text.shrink_to_fit();
    if (!keyed.skipped.empty()) {
        // Characters without a code stop the export only under --estrito; otherwise they are
        // listed and the rest is exported.
        if (request.strict) {
            messages +=
                "quivel-curso: o texto tem caracteres sem código Morse: " + Listed(keyed.skipped) +
                "\n";
            return ExportBadArguments;
        }
        messages +=
            "quivel-curso: sem código Morse, ficaram de fora: " + Listed(keyed.skipped) + "\n";
    }
    // Reached with no source at all, with an empty one, and with a text in which nothing has a
    // code.
    if (keyed.keys.empty()) {
        messages += "quivel-curso: falta o TEXTO a exportar\n" + std::string(Usage);
        return ExportBadArguments;
    }

    ExportRequest job;
    job.path = request.path;
    const int effective = request.effectiveWpm.value_or(*request.wpm);
    job.timing = TimingFor(*request.wpm, effective);
    job.frequency = request.frequency.value_or(700);
    job.keys = std::move(keyed.keys);
    job.splitMinutes = request.splitMinutes.value_or(0);
    job.conditions.noiseDb = request.noiseDb;
    job.conditions.fading = request.fading;
    job.conditions.interferers = request.interferers.value_or(0);
    job.conditions.staticCrashes = request.staticCrashes;
    job.conditions.variedPitch = request.variedPitch;
    job.seed = request.seed ? static_cast<std::uint64_t>(*request.seed) : std::random_device{}();
    job.settings.format = *format;
    job.settings.rate =
        request.rate ? static_cast<std::uint32_t>(std::max(0, *request.rate)) : DefaultExportRate;
    job.settings.quality = request.quality.value_or(DefaultQuality);
    job.settings.title = request.title.empty()
                             ? DefaultTitle(*request.wpm, effective, job.frequency)
                             : request.title;
    // The message quotes the number as typed, not the one raised to 0 above.
    if (request.rate) {
        if (const std::string problem = RateProblem(*format, job.settings.rate); !problem.empty()) {
            messages += "quivel-curso: --taxa " + std::to_string(*request.rate) + ": " + problem +
                        "\n" + Usage;
            return ExportBadArguments;
        }
    }
    // Asked once the job is complete and before RunExportJob, so a job over the limit is refused
    // without starting. The arguments were well formed, hence the status for not written and no
    // usage text.
    if (const std::string limit = ExportLimitProblem(job); !limit.empty()) {
        messages += "quivel-curso: " + limit + "\n";
        return ExportNotWritten;
    }
    // Returning true means go on; the command has no way to cancel, so progress is only passed
    // along when the console shows it.
    const ExportOutcome outcome = RunExportJob(job, [&](double fraction) {
        if (console.progress) console.progress(fraction);
        return true;
    });
    if (outcome.result != ExportOutcome::Written) {
        messages += "quivel-curso: " + outcome.message + "\n";
        return ExportNotWritten;
    }
    return ExportWritten;
}

} // namespace curso
