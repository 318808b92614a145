// SPDX-License-Identifier: MIT
#include "curso/ExportCommand.h"

#include "curso/Export.h"
#include "curso/Timing.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace curso {

namespace {

constexpr const char* Usage =
    "uso: quivel-curso --exportar ARQUIVO.wav --ppm C [--ppm-efetivo S] [--hz F] TEXTO\n";

std::optional<int> WholeNumber(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
    return value;
}

struct Request {
    std::string path;
    std::optional<int> wpm, effectiveWpm, frequency;
    std::string text;
};

// Fills `request`, or returns what is wrong.
std::string Parse(const std::vector<std::string>& args, Request& request) {
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto value = [&]() -> const std::string* {
            return i + 1 < args.size() ? &args[++i] : nullptr;
        };
        if (arg == "--exportar" || arg == "--ppm" || arg == "--ppm-efetivo" || arg == "--hz") {
            const std::string* v = value();
            if (!v) return "falta o valor de " + arg;
            if (arg == "--exportar") {
                request.path = *v;
                continue;
            }
            const std::optional<int> number = WholeNumber(*v);
            if (!number) return arg + " pede um número inteiro, não «" + *v + "»";
            (arg == "--ppm"  ? request.wpm
             : arg == "--hz" ? request.frequency
                             : request.effectiveWpm) = number;
        } else if (arg == "--") {
            words.insert(words.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                         args.end());
            break;
        } else if (arg.starts_with("--")) {
            return "opção desconhecida: " + arg;
        } else {
            words.push_back(arg);
        }
    }
    if (request.path.empty()) return "falta o nome do arquivo depois de --exportar";
    if (!request.wpm) return "falta a velocidade: --ppm C";
    for (const std::string& word : words)
        request.text += (request.text.empty() ? "" : " ") + word;
    return {};
}

std::string Check(const Request& r) {
    const std::string range = " (de " + std::to_string(MinWordsPerMinute) + " a " +
                              std::to_string(MaxWordsPerMinute) + ")";
    if (*r.wpm < MinWordsPerMinute || *r.wpm > MaxWordsPerMinute)
        return "--ppm fora do intervalo" + range + ": " + std::to_string(*r.wpm);
    if (r.effectiveWpm && (*r.effectiveWpm < MinWordsPerMinute || *r.effectiveWpm > *r.wpm))
        return "--ppm-efetivo deve ficar entre " + std::to_string(MinWordsPerMinute) +
               " e --ppm (" + std::to_string(*r.wpm) + "): " + std::to_string(*r.effectiveWpm);
    if (r.frequency && (*r.frequency < MinFrequency || *r.frequency > MaxFrequency))
        return "--hz fora do intervalo (de " + std::to_string(MinFrequency) + " a " +
               std::to_string(MaxFrequency) + "): " + std::to_string(*r.frequency);
    if (std::none_of(r.text.begin(), r.text.end(), [](char c) { return c != ' '; }))
        return "falta o TEXTO a exportar";
    for (std::size_t i = 0; i < r.text.size(); ++i) {
        if (r.text[i] == ' ' || !CodeOf(r.text[i]).empty()) continue;
        // A character of several UTF-8 bytes is shown whole.
        std::size_t end = i + 1;
        while (end < r.text.size() && (static_cast<unsigned char>(r.text[end]) & 0xC0) == 0x80)
            ++end;
        return "o texto tem um caractere sem código Morse: «" + r.text.substr(i, end - i) + "»";
    }
    return {};
}

} // namespace

bool AsksForExport(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), "--exportar") != arguments.end();
}

int RunExport(const std::vector<std::string>& arguments, std::string& messages) {
    Request request;
    std::string wrong = Parse(arguments, request);
    if (wrong.empty()) wrong = Check(request);
    if (!wrong.empty()) {
        messages += "quivel-curso: " + wrong + "\n" + Usage;
        return ExportBadArguments;
    }
    const Timing timing = TimingFor(*request.wpm, request.effectiveWpm.value_or(*request.wpm));
    const std::vector<std::int16_t> samples =
        RenderMorse(request.text, timing, request.frequency.value_or(700));
    if (!WriteWave(request.path, samples)) {
        messages += "quivel-curso: não foi possível gravar " + request.path +
                    " (um arquivo anterior com esse nome ficou como estava)\n";
        return ExportNotWritten;
    }
    return ExportWritten;
}

} // namespace curso
