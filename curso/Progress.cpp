// SPDX-License-Identifier: MIT
#include "curso/Progress.h"

#include "curso/Koch.h"
#include "curso/Timing.h"
#include "platform/FileWrite.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <set>
#include <sstream>

namespace curso {

namespace {

constexpr const char* Header = "QUIVEL Curso progress 1";
constexpr std::size_t LargestFile = 64 * 1024; // far past any file of ours

bool ReadInt(std::istringstream& in, int& value, int least, int most) {
    long long read = 0;
    if (!(in >> read) || read < least || read > most) return false;
    value = static_cast<int>(read);
    return true;
}

} // namespace

std::optional<std::string> ProgressPath() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // An empty or relative XDG_DATA_HOME is to be ignored.
    if (dataHome && dataHome[0] == '/') return std::string(dataHome) + "/quivel/curso.txt";
    const char* home = std::getenv("HOME");
    if (home && home[0]) return std::string(home) + "/.local/share/quivel/curso.txt";
    return std::nullopt;
}

std::string ProgressText(const Progress& p) {
    std::ostringstream out;
    out.imbue(std::locale::classic()); // the file reads the same in every locale
    out << Header << '\n'
        << "lesson " << p.lesson << '\n'
        << "wpm " << p.wordsPerMinute << '\n'
        << "effective-wpm " << p.effectiveWordsPerMinute << '\n'
        << "frequency " << p.frequency << '\n'
        << "minutes " << p.minutes << '\n'
        << "scores";
    for (const double score : p.lastScores)
        out << ' ' << score;
    out << '\n';
    return out.str();
}

std::optional<Progress> ParseProgress(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != Header) return std::nullopt;
    Progress p;
    std::set<std::string> seen;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        std::istringstream in(line);
        in.imbue(std::locale::classic());
        std::string name;
        in >> name;
        if (!seen.insert(name).second) return std::nullopt;
        bool ok = false;
        if (name == "lesson") {
            ok = ReadInt(in, p.lesson, FirstLesson, LastLesson);
        } else if (name == "wpm") {
            ok = ReadInt(in, p.wordsPerMinute, MinWordsPerMinute, MaxWordsPerMinute);
        } else if (name == "effective-wpm") {
            ok = ReadInt(in, p.effectiveWordsPerMinute, 1, MaxWordsPerMinute);
        } else if (name == "frequency") {
            ok = ReadInt(in, p.frequency, 200, 2000);
        } else if (name == "minutes") {
            ok = ReadInt(in, p.minutes, 1, 30);
        } else if (name == "scores") {
            double score = 0;
            ok = true;
            while (in >> score) {
                if (!(score >= 0 && score <= 1) || p.lastScores.size() == KeptScores) return {};
                p.lastScores.push_back(score);
            }
            if (!in.eof()) return std::nullopt;
        }
        if (!ok) return std::nullopt;
        if (name != "scores" && !(in >> std::ws).eof()) return std::nullopt;
    }
    if (p.effectiveWordsPerMinute > p.wordsPerMinute) return std::nullopt;
    return p;
}

LoadedProgress LoadProgress(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(path, error))) return {};
    std::string text;
    if (fs::is_regular_file(path, error) && fs::file_size(path, error) <= LargestFile) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        if (in) text = content.str();
    }
    using Found = LoadedProgress::Found;
    if (const std::optional<Progress> progress = ParseProgress(text))
        return {*progress, Found::Read, {}};
    // Set aside under a name not yet taken, so that no earlier damaged file is lost.
    std::string aside = path + ".danificado";
    for (int n = 1; fs::exists(fs::symlink_status(aside, error)); ++n)
        aside = path + ".danificado." + std::to_string(n);
    fs::rename(path, aside, error);
    if (error) return {Progress{}, Found::Unmovable, {}};
    return {Progress{}, Found::SetAside, aside};
}

bool SaveProgress(const std::string& path, const Progress& progress) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    const std::string text = ProgressText(progress);
    return platform::WriteWholeFile(path, reinterpret_cast<const std::uint8_t*>(text.data()),
                                    text.size());
}

} // namespace curso
