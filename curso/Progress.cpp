// SPDX-License-Identifier: MIT
#include "curso/Progress.h"

#include "curso/HistoryFile.h"
#include "curso/Koch.h"
#include "curso/Pileup.h"
#include "curso/ProgressLock.h"
#include "curso/Timing.h"
#include "platform/FileWrite.h"
#include "platform/TemporaryFiles.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iomanip>
#include <limits>
#include <locale>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace curso {

namespace {

// The version number follows directly after this text, so the blank at its end is part of the
// format. ParseProgress checks the same text to tell the program's files from others.
constexpr std::string_view HeaderStart = "QUIVEL Curso progress ";
// The version written. Reading accepts other numbers too, from 1 to 1000, and keeps the lines it
// doesn't know.
constexpr int Version = 2;

// The names used in the "changed" line, for writing and for reading alike; they match the names of
// the setting lines themselves. A setting absent from this table would have its time of change
// left out of the file.
constexpr std::pair<Setting, const char*> SettingNames[] = {
    {Setting::Lesson, "lesson"},
    {Setting::Wpm, "wpm"},
    {Setting::EffectiveWpm, "effective-wpm"},
    {Setting::Frequency, "frequency"},
    {Setting::Minutes, "minutes"},
    {Setting::Content, "content"},
};

// None for a name that isn't in the table, which the reader of the "changed" line passes over
// without calling the file damaged.
std::optional<Setting> SettingNamed(std::string_view name) {
    for (const auto& [setting, settingName] : SettingNames)
        if (name == settingName) return setting;
    return std::nullopt;
}

// Strict: an optional minus and then digits to the end, with no blanks, plus sign or trailing
// text. "-5" reads as -5, while "-", "+5" and "5x" fail. The bounds are inclusive, and value is
// left untouched on failure.
bool ParseInt(std::string_view text, long long least, long long most, long long& value) {
    if (text.empty() || text.size() > 19) return false;
    long long read = 0;
    std::size_t i = 0;
    const bool negative = text[0] == '-';
    if (negative) ++i;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        read = read * 10 + (text[i] - '0');
    }
    if (negative) read = -read;
    if (read < least || read > most) return false;
    value = read;
    return true;
}

// Takes one word from the stream and leaves the rest, so the caller must check that nothing
// follows. The bounds are ints, which makes the narrowing cast exact.
bool ReadInt(std::istringstream& in, int& value, int least, int most) {
    std::string word;
    long long read = 0;
    if (!(in >> word) || !ParseInt(word, least, most, read)) return false;
    value = static_cast<int>(read);
    return true;
}

// A content name is a plain lower-case word, so that a later version's kinds read too.
bool IsContentName(std::string_view name) {
    if (name.empty() || name.size() > 32) return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || c == '-')) return false;
    return true;
}

// "ch=" then the character itself then "sent,right": the character is one byte at a fixed
// place, so '=', ',' and '/' of the Koch order need no escaping.
std::string CharacterToken(char c, const CharacterTally& tally) {
    return std::string("ch=") + c + std::to_string(tally.sent) + ',' + std::to_string(tally.right);
}

// Printable ASCII without the blank. A blank or control character would break the splitting of a
// round line into words, and bytes above ASCII fail whether char is signed or not.
bool IsScoredCharacter(char c) {
    return c > ' ' && c < 127;
}

// Writes the one-line form that ParseRound reads back. An empty content is left out, and the
// keying measures are written only when above zero, so a round without them reads back with the
// defaults.
std::string LineOf(const Round& r) {
    std::ostringstream out;
    // The classic locale keeps numbers free of digit grouping and decimal commas, which the reader
    // would reject.
    out.imbue(std::locale::classic());
    out << "round when=" << r.when << " lesson=" << r.lesson << " wpm=" << r.wordsPerMinute
        << " ewpm=" << r.effectiveWordsPerMinute;
    if (!r.content.empty()) out << " content=" << r.content;
    out << " sent=" << r.sent << " right=" << r.right << " wrong=" << r.wrong
        << " missed=" << r.missed << " extra=" << r.extra;
    for (const auto& [c, tally] : r.characters)
        out << ' ' << CharacterToken(c, tally);
    // The two characters stand side by side with the count after them: a pair K and R seen 3 times
    // gives "cf=KR3". Fixed places again make separators needless, even when a character is a
    // digit.
    for (const auto& [pair, count] : r.confusions)
        out << " cf=" << pair.first << pair.second << count;
    const std::pair<const char*, double> keying[] = {{"swpm", r.sentWordsPerMinute},
                                                     {"dashdot", r.dashToDot},
                                                     {"egap", r.elementGap},
                                                     {"cgap", r.charGap},
                                                     {"wgap", r.wordGap}};
    // Set after the whole numbers, for the measures alone: 12.345 is stored with two decimals, so
    // reading gives back the rounded value.
    out << std::fixed << std::setprecision(2);
    for (const auto& [name, value] : keying)
        if (value > 0) out << ' ' << name << '=' << value;
    // Fields that ParseRound didn't know go back out as they were read, so rewriting the file
    // doesn't lose them.
    for (const std::string& field : r.laterFields)
        out << ' ' << field;
    return out.str();
}

// The next blank-separated word of `rest`, taken off it; empty at the end.
std::string_view NextWord(std::string_view& rest) {
    // The word returned is a view into the caller's text, not a copy, and is valid only as long as
    // that text. Several blanks in a row count as one separator.
    const std::size_t start = rest.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    // With no further blank, find_first_of gives npos, and the minimum turns it into the length of
    // what is left.
    const std::size_t end = std::min(rest.find_first_of(" \t"), rest.size());
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

// A round line's fields after "round". Read word by word in place: a history holds a
// million of them, and streams would make the start wait.
std::optional<Round> ParseRound(std::string_view rest) {
    // Keeps each count within an int, and also the sum of three of them at the end, at most
    // 300,000,000.
    constexpr long long Most = 100'000'000;
    Round r;
    std::vector<std::string_view> seen;
    for (std::string_view token = NextWord(rest); !token.empty(); token = NextWord(rest)) {
        // The first '=' splits name from value, so a value may hold '=' itself: "ch==12,9" is the
        // character '=' sent 12 times and right 9 times.
        const std::size_t equals = token.find('=');
        if (equals == std::string::npos) return std::nullopt;
        const std::string_view name = token.substr(0, equals);
        const std::string_view value = token.substr(equals + 1);
        long long n = 0;
        if (name == "ch") {
            // Four is the shortest value possible: the character, one digit, the comma and one
            // digit, as in "K0,0". The character is taken by its place, so "512,9" means the
            // character 5 sent 12 times.
            if (value.size() < 4 || !IsScoredCharacter(value[0])) return std::nullopt;
            const std::string_view counts = value.substr(1);
            const std::size_t comma = counts.find(',');
            long long sent = 0, right = 0;
            if (comma == std::string_view::npos ||
                !ParseInt(counts.substr(0, comma), 0, Most, sent) ||
                !ParseInt(counts.substr(comma + 1), 0, sent, right))
                return std::nullopt;
            // This field may come many times, once for each character; a second tally for the same
            // one makes the line invalid. The loop goes on before the test for repeated names,
            // which would reject it.
            if (!r.characters.emplace(value[0], CharacterTally{int(sent), int(right)}).second)
                return std::nullopt;
            continue;
        }
        if (name == "cf") {
            // A pair is written only when it occurred, so a count of zero is refused, as is a
            // second count for the same pair.
            if (value.size() < 3 || !IsScoredCharacter(value[0]) || !IsScoredCharacter(value[1]) ||
                !ParseInt(value.substr(2), 1, Most, n) ||
                !r.confusions.emplace(std::pair(value[0], value[1]), int(n)).second)
                return std::nullopt;
            continue;
        }
        // Other fields may come once. The names are views into the line and few enough for a plain
        // search; names unknown here are held to the same rule.
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) return std::nullopt;
        seen.push_back(name);
        if (name == "when") {
            if (!ParseInt(value, 0, std::numeric_limits<Stamp>::max() / 10, n)) return {};
            r.when = n;
        } else if (name == "content") {
            if (!IsContentName(value)) return std::nullopt;
            r.content = value;
        } else if (double* measure = name == "swpm"      ? &r.sentWordsPerMinute
                                     : name == "dashdot" ? &r.dashToDot
                                     : name == "egap"    ? &r.elementGap
                                     : name == "cgap"    ? &r.charGap
                                     : name == "wgap"    ? &r.wordGap
                                                         : nullptr) {
            double d = 0;
            // from_chars ignores the locale and reports where it stopped, so text left over after
            // the number is caught. The range is tested in the negated form so that a NaN, which
            // compares false with everything, is refused too.
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), d);
            if (error != std::errc() || end != value.data() + value.size() ||
                !(d >= 0 && d <= 1000))
                return std::nullopt;
            *measure = d;
        } else {
            int* field = name == "lesson"   ? &r.lesson
                         : name == "wpm"    ? &r.wordsPerMinute
                         : name == "ewpm"   ? &r.effectiveWordsPerMinute
                         : name == "sent"   ? &r.sent
                         : name == "right"  ? &r.right
                         : name == "wrong"  ? &r.wrong
                         : name == "missed" ? &r.missed
                         : name == "extra"  ? &r.extra
                                            : nullptr;
            // A field without a place here is kept whole, name and value, for LineOf to write
            // again; its value isn't checked.
            if (!field) {
                r.laterFields.emplace_back(token);
                continue;
            }
            if (!ParseInt(value, 0, Most, n)) return std::nullopt;
            *field = static_cast<int>(n);
        }
    }
    // Each character sent is right, wrong or missed: 50 sent may be 45, 3 and 2. Extra characters
    // stand outside the sum. Fields left out keep their defaults and must fit the sum as well.
    if (r.right + r.wrong + r.missed != r.sent) return std::nullopt;
    return r;
}

// Turns an errno value into words for the user; codes not listed get the system's own text.
// Callers pass errno directly, before another call can change it.
std::string Reason(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return "o disco está cheio";
    case EACCES:
    case EPERM:
        return "sem permissão";
    case EROFS:
        return "o disco é só de leitura";
    case ENOENT:
        return "a pasta não existe (um disco ou pasta sincronizada não montados?)";
    case ENOTDIR:
        return "um arquivo está no lugar de uma pasta do caminho";
    case EISDIR:
        return "há uma pasta no lugar do arquivo";
    case ELOOP:
        return "um laço de links simbólicos";
    default:
        return std::strerror(error);
    }
}

// Why a whole write of `size` bytes to `path` failed, found after the fact: the write
// itself only says that it failed.
std::string WhyNotWritten(const std::string& path, std::size_t size) {
    namespace fs = std::filesystem;
    // The checks go from the outside in: the folder exists, is a folder, the target isn't one, the
    // folder and then the file can be written, and the disk has room. The first that fails gives
    // the reason. They look at the state now, which may differ from the moment of the failure, so
    // a general message remains for when none applies.
    const std::string folder = fs::path(path).parent_path().string();
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return Reason(errno);
    if (!S_ISDIR(st.st_mode)) return Reason(ENOTDIR);
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Reason(EISDIR);
    // AT_EACCESS asks with the effective user, the one that the write itself was made with.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0) return Reason(errno);
    if (::stat(path.c_str(), &st) == 0 &&
        ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return Reason(errno);
    struct statvfs disk {};
    // Counts the room open to ordinary users and asks for 64 KiB beyond the data: for 1000 bytes,
    // less than 66,536 free counts as a full disk.
    if (::statvfs(folder.c_str(), &disk) == 0 &&
        static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < size + 65536)
        return Reason(ENOSPC);
    return "erro de escrita";
}

// Read means that something is there and is not temporarily out of reach; it doesn't promise that
// the text is the program's. Unreadable must not be treated as an absent file, or a save would
// replace progress that is merely unavailable.
enum class ReadOutcome { Missing, Read, Unreadable };

// The file's text; Unreadable with the reason when it exists (or its link does) but
// cannot be read now.
ReadOutcome ReadFile(const std::string& path, std::string& text, std::string& why) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Looks at the link itself and not at its target, so a link whose target is gone counts as
    // existing and ends as Unreadable below, not as Missing.
    const fs::file_status link = fs::symlink_status(path, error);
    if (!fs::exists(link)) return ReadOutcome::Missing;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        why = errno == ENOENT ? "o link aponta para um lugar que não existe agora (um disco ou "
                                "pasta sincronizada não montados?)"
                              : Reason(errno);
        return ReadOutcome::Unreadable;
    }
    // text is left as the caller gave it. With the empty string that callers pass, ParseProgress
    // finds no header: LoadProgress then moves the thing aside, and SaveProgress refuses to write
    // over it.
    if (!S_ISREG(st.st_mode)) return ReadOutcome::Read; // a folder: not ours, set aside
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = Reason(errno);
        return ReadOutcome::Unreadable;
    }
    std::string content;
    // The size is just a hint to avoid regrowing; the loop reads until the end, so a file that
    // grows meanwhile is still taken up to where reading stops.
    content.reserve(static_cast<std::size_t>(st.st_size) + 1);
    std::vector<char> block(1 << 18);
    char* const buffer = block.data();
    for (;;) {
        const ssize_t got = ::read(fd, buffer, block.size());
        // A signal interrupted the read before any data came; it is tried again, not reported.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // The reason is taken before the close, which may set errno itself.
            why = Reason(errno);
            ::close(fd);
            return ReadOutcome::Unreadable;
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    // Handed over only after the whole file was read; on a failure text keeps what it had.
    text = std::move(content);
    return ReadOutcome::Read;
}

// Compares what the settings file holds apart from rounds, including the times of change and the
// unknown lines. Rounds, counts and historyEnd are left out on purpose: SaveProgress uses this to
// decide whether the settings must be written again.
bool SameSettings(const Progress& a, const Progress& b) {
    return a.lesson == b.lesson && a.wordsPerMinute == b.wordsPerMinute &&
           a.effectiveWordsPerMinute == b.effectiveWordsPerMinute && a.frequency == b.frequency &&
           a.minutes == b.minutes && a.content == b.content && a.changed == b.changed &&
           a.unknownLines == b.unknownLines;
}

} // namespace

std::string RoundLine(const Round& round) {
    return LineOf(round);
}

// The word and its blank are both required, and the six characters taken off are just these. None
// means a line of another kind or a damaged round.
std::optional<Round> ParseRoundLine(std::string_view line) {
    if (!line.starts_with("round ")) return std::nullopt;
    return ParseRound(line.substr(6));
}

// Empty content and names unknown here count as copying, so every round falls into one of the
// three kinds.
RoundKind KindOf(std::string_view content) {
    return content == SendingContent  ? RoundKind::Sending
           : content == PileupContent ? RoundKind::Pileup
                                      : RoundKind::Copying;
}

// "curso.txt" becomes "curso-rodadas.txt" in the same folder; a name without ".txt" just has the
// ending added.
std::string HistoryPath(const std::string& progressPath) {
    constexpr std::string_view Text = ".txt";
    std::string_view stem = progressPath;
    if (stem.ends_with(Text)) stem.remove_suffix(Text.size());
    return std::string(stem) + "-rodadas.txt";
}

namespace {

// Drops the rounds older than the latest KeptRounds of their kind, once there are enough
// of them that the work is worth it.
void TrimRounds(std::vector<Round>& rounds) {
    // Trimming waits until the list reaches four times KeptRounds, so its cost is spread over many
    // additions; in between, the list may hold more than KeptRounds of a kind.
    if (rounds.size() < 4 * KeptRounds) return;
    RoundCounts kept;
    std::vector<Round> latest;
    // Goes from the newest back, so the first KeptRounds met of each kind are the latest ones. The
    // result is in reverse order, and the reversed iterators below restore it to oldest first.
    for (auto r = rounds.rbegin(); r != rounds.rend(); ++r)
        if (++kept[KindOf(*r)] <= KeptRounds) latest.push_back(std::move(*r));
    rounds.assign(std::make_move_iterator(latest.rbegin()), std::make_move_iterator(latest.rend()));
}

} // namespace

// The kind is counted before the round is moved away. Counts go on growing when TrimRounds drops
// old rounds, so they are totals, not the length of the list.
void AddRound(Progress& progress, Round round) {
    ++progress.counts[KindOf(round)];
    progress.rounds.push_back(std::move(round));
    TrimRounds(progress.rounds);
}

// The second argument's rounds go after the first's, so the order of the arguments is the order in
// time. Its counts are added as totals, since its list may already be trimmed.
void AddRounds(Progress& earlier, const Progress& later) {
    earlier.counts.copying += later.counts.copying;
    earlier.counts.sending += later.counts.sending;
    earlier.counts.pileups += later.counts.pileups;
    earlier.rounds.insert(earlier.rounds.end(), later.rounds.begin(), later.rounds.end());
    TrimRounds(earlier.rounds);
}

// Milliseconds since the system clock's epoch. It is wall time, comparable between runs, which the
// times of change in Merged need.
Stamp Now() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::optional<Round> RoundFrom(const CopyScore& score, Stamp when) {
    // Nothing sent, or nothing typed at all, is no round: otherwise a text merely listened to
    // would be stored with everything missed. Lesson, speeds and content are left for the caller
    // to fill.
    if (score.sent == 0 || score.right + score.wrong + score.extra == 0) return std::nullopt;
    Round r;
    r.when = when;
    r.sent = score.sent;
    r.right = score.right;
    r.wrong = score.wrong;
    r.missed = score.missed;
    r.extra = score.extra;
    r.characters = score.byCharacter;
    r.confusions = score.confusions;
    return r;
}

// None when neither variable holds an absolute path; there is then no place for the progress file.
std::optional<std::string> ProgressPath() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // An empty or relative XDG_DATA_HOME is to be ignored.
    if (dataHome && dataHome[0] == '/') return std::string(dataHome) + "/quivel/curso.txt";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/quivel/curso.txt";
    return std::nullopt;
}

// The settings come first and the rounds last, which lets SaveProgress append round lines to a
// file of this form without rewriting it. The rounds in p are written too, so a caller that keeps
// them in the history must clear them first.
std::string ProgressText(const Progress& p) {
    std::ostringstream out;
    out.imbue(std::locale::classic()); // the file reads the same in every locale
    out << HeaderStart << Version << '\n'
        << "lesson " << p.lesson << '\n'
        << "wpm " << p.wordsPerMinute << '\n'
        << "effective-wpm " << p.effectiveWordsPerMinute << '\n'
        << "frequency " << p.frequency << '\n'
        << "minutes " << p.minutes << '\n'
        << "content " << p.content << '\n';
    // Written only when some setting has a time of change, as pairs of name and time on one line,
    // such as "changed lesson 1000 wpm 2000".
    if (!p.changed.empty()) {
        out << "changed";
        for (const auto& [setting, name] : SettingNames)
            if (const auto at = p.changed.find(setting); at != p.changed.end())
                out << ' ' << name << ' ' << at->second;
        out << '\n';
    }
    for (const std::string& line : p.unknownLines)
        out << line << '\n';
    for (const Round& r : p.rounds)
        out << LineOf(r) << '\n';
    return out.str();
}

// None means damaged or not the program's: a bad header, a repeated name, a value out of range or
// a broken round refuses the whole file, and no partial result is returned. The rounds found are
// in the file's order and are not trimmed.
std::optional<Progress> ParseProgress(const std::string& text) {
    // Line ends of other systems and blanks an editor left at the end are no damage.
    const auto trimmed = [](std::string_view s) {
        while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
            s.remove_suffix(1);
        return s;
    };
    if (text.empty()) return std::nullopt;
    const std::size_t headerEnd = std::min(text.find('\n'), text.size());
    const std::string_view header = trimmed(std::string_view(text).substr(0, headerEnd));
    // Ours in any version: a later one's lines that this one does not know are kept.
    long long version = 0;
    if (!header.starts_with(HeaderStart) ||
        !ParseInt(header.substr(HeaderStart.size()), 1, 1000, version))
        return std::nullopt;
    Progress p;
    // Holds the names of the setting lines met so far. Round lines are handled before it, since
    // they repeat.
    std::set<std::string> seen;
    std::vector<double> legacyScores;
    std::size_t from = headerEnd + 1;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        const std::string_view view = trimmed(std::string_view(text).substr(from, end - from));
        // After a last line without a line end this lies past the text, which ends the loop.
        from = end + 1;
        if (view.empty()) continue;
        if (view.starts_with("round ")) {
            std::optional<Round> r = ParseRound(view.substr(6));
            // A last line cut short (a save ended mid-line) is a round that was never
            // saved, not damage to what was.
            if (!r && last && text.back() != '\n') break;
            if (!r) return std::nullopt;
            p.rounds.push_back(std::move(*r));
            continue;
        }
        const std::string line(view);
        // Setting lines are few, so a stream serves here, while rounds take the faster way above.
        std::istringstream in(line);
        in.imbue(std::locale::classic());
        std::string name;
        in >> name;
        // A repeated name would leave open which value holds, so the file is refused; this goes
        // for unknown names as well.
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
        } else if (name == "content") {
            // Any well-formed name is accepted, not just the kinds known here.
            ok = static_cast<bool>(in >> p.content) && IsContentName(p.content);
        } else if (name == "changed") {
            std::string settingName;
            ok = true;
            while (ok && in >> settingName) {
                long long at = 0;
                std::string word;
                // Each name must be followed by a valid time, even a name not known here; only
                // known ones enter the map. A name with no time after it fails the line.
                ok = static_cast<bool>(in >> word) &&
                     ParseInt(word, 0, std::numeric_limits<Stamp>::max() / 10, at);
                if (const std::optional<Setting> setting = SettingNamed(settingName); ok && setting)
                    p.changed[*setting] = at;
            }
        } else if (name == "scores") {
            // The first version kept only the last rounds' scores: they stay as rounds of
            // unknown date.
            std::string word;
            ok = true;
            while (ok && in >> word) {
                std::istringstream number(word);
                number.imbue(std::locale::classic());
                double score = -1;
                ok = (number >> score) && number.eof() && score >= 0 && score <= 1;
                legacyScores.push_back(score);
            }
        } else {
            p.unknownLines.push_back(line); // a later version's setting
            continue;
        }
        if (!ok) return std::nullopt;
        // Words left after the expected value make the line invalid: "lesson 5 6" is refused
        // though 5 reads well.
        if (!(in >> std::ws).eof()) return std::nullopt;
    }
    // Checked after all lines, because the two speeds may stand in either order in the file.
    if (p.effectiveWordsPerMinute > p.wordsPerMinute) return std::nullopt;
    std::vector<Round> legacy;
    for (const double score : legacyScores) {
        Round r;
        r.lesson = p.lesson;
        // Turns a bare score into counts that fit the rule sent = right + wrong + missed: 0.875
        // becomes 1000 sent, 875 right and 125 missed. It is done after the loop so that the
        // lesson is known wherever its line stood.
        r.sent = 1000;
        r.right = static_cast<int>(std::lround(score * 1000));
        r.missed = r.sent - r.right;
        legacy.push_back(r);
    }
    // The scores without a date are taken as older than the dated rounds, so they go in front. The
    // counts are made afterwards and include them.
    p.rounds.insert(p.rounds.begin(), legacy.begin(), legacy.end());
    for (const Round& r : p.rounds)
        ++p.counts[KindOf(r)];
    return p;
}

std::optional<std::string> ProgressFolderProblem(const std::string& path) {
    namespace fs = std::filesystem;
    const std::string folder = fs::path(path).parent_path().string();
    std::error_code error;
    // Creates the missing folders as a side effect, so asking already prepares the place for a
    // save. None means that nothing stands in the way.
    fs::create_directories(folder, error);
    if (error) return Reason(error.value());
    // Making a new entry in a folder takes both write and search permission.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return std::nullopt;
    // Kept now, because the checks that follow may change errno, and the folder's own reason is
    // the one to report.
    const int folderError = errno;
    // A folder that takes no new file still lets a file of the user's there be written in
    // place, and the save does so.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0)
        return std::nullopt;
    return Reason(folderError);
}

// Settings and history are read separately, and the history is read even when the settings file is
// missing or was set aside, so damaged settings don't hide the rounds. If either can't be read
// now, an empty progress comes back marked Unreadable, with the reason, and not what was found in
// the other.
LoadedProgress LoadProgress(const std::string& path) {
    namespace fs = std::filesystem;
    using Found = LoadedProgress::Found;
    std::string text, why;
    LoadedProgress loaded;
    switch (ReadFile(path, text, why)) {
    case ReadOutcome::Missing:
        break;
    case ReadOutcome::Unreadable:
        return {Progress{}, Found::Unreadable, {}, why};
    case ReadOutcome::Read:
        if (std::optional<Progress> progress = ParseProgress(text)) {
            loaded = {std::move(*progress), Found::Read, {}, {}};
            break;
        }
        // Set aside under a name not yet taken, so that no earlier damaged file is lost.
        std::error_code error;
        // The names tried are ".danificado", then ".danificado.1", ".danificado.2" and so on.
        // Links are not followed, so a dangling one counts as taken; rename would otherwise
        // replace it silently.
        std::string aside = path + ".danificado";
        for (int n = 1; fs::exists(fs::symlink_status(aside, error)); ++n)
            aside = path + ".danificado." + std::to_string(n);
        // When the rename fails the file is still at its place, and Unmovable tells the caller so.
        if (::rename(path.c_str(), aside.c_str()) != 0)
            loaded = {Progress{}, Found::Unmovable, {}, Reason(errno)};
        else
            loaded = {Progress{}, Found::SetAside, aside, {}};
        break;
    }
    Progress& p = loaded.progress;
    Progress history;
    // Read from the start, offset 0; historyEnd then marks where a later save can go on reading.
    if (!ReadHistory(HistoryPath(path), 0, history, why))
        return {Progress{}, Found::Unreadable, {}, why};
    // Rounds an earlier version kept in the settings file follow the history's, where the
    // first save moves them; until then the history is read again whole at each save.
    if (!p.rounds.empty()) {
        Progress inSettings;
        inSettings.rounds = std::move(p.rounds);
        inSettings.counts = p.counts;
        AddRounds(history, inSettings);
        // An end offset covers the history file alone, and this list now also holds rounds from
        // the settings file. Marking it as not read makes the next save rebuild the list instead
        // of adding to it.
        history.historyEnd = HistoryNotRead;
    }
    p.rounds = std::move(history.rounds);
    p.counts = history.counts;
    p.historyEnd = history.historyEnd;
    return loaded;
}

// Visits the stored rounds without the trimming that the in-memory list gets: the history's first,
// then those still in the settings file. On false, some may already have been passed to each, so
// the caller must discard partial results. A settings file that doesn't parse adds none and is no
// failure.
bool ForEachRound(const std::string& path, const std::function<void(const Round&)>& each) {
    if (!ForEachHistoryRound(HistoryPath(path), each)) return false;
    std::string text, why;
    if (ReadFile(path, text, why) == ReadOutcome::Unreadable) return false;
    if (const std::optional<Progress> p = ParseProgress(text))
        for (const Round& r : p->rounds)
            each(r);
    return true;
}

// Starts from the file's state, unknown lines and rounds included, and takes from the window just
// the settings it changed later. With the file's lesson changed at 100 and the window's at 200,
// the window wins; at equal times the file stays. An effective speed above the full speed is
// lowered to it: a window's 15 beside the file's 18 gives 15 and 15.
Progress Merged(const Progress& file, const Progress& window, const std::vector<Round>& newRounds) {
    Progress merged = file;
    const auto stamp = [](const Progress& p, Setting s) {
        const auto at = p.changed.find(s);
        return at == p.changed.end() ? std::optional<Stamp>{} : std::optional<Stamp>{at->second};
    };
    for (const Setting s : AllSettings) {
        // A setting without a time was never chosen there: the window's is then ignored, and a
        // file's gives way to any dated choice.
        const std::optional<Stamp> ours = stamp(window, s), theirs = stamp(file, s);
        if (!ours || (theirs && *theirs >= *ours)) continue;
        // The time travels with the value, so that a further merge with another window compares
        // against this choice.
        merged.changed[s] = *ours;
        switch (s) {
        case Setting::Lesson:
            merged.lesson = window.lesson;
            break;
        case Setting::Wpm:
            merged.wordsPerMinute = window.wordsPerMinute;
            break;
        case Setting::EffectiveWpm:
            merged.effectiveWordsPerMinute = window.effectiveWordsPerMinute;
            break;
        case Setting::Frequency:
            merged.frequency = window.frequency;
            break;
        case Setting::Minutes:
            merged.minutes = window.minutes;
            break;
        case Setting::Content:
            merged.content = window.content;
            break;
        }
    }
    // Two speeds chosen in two windows must still make a valid pair.
    if (merged.effectiveWordsPerMinute > merged.wordsPerMinute)
        merged.effectiveWordsPerMinute = merged.wordsPerMinute;
    // AddRound keeps counts and trimming in step; file's own rounds came with the copy and are
    // counted already.
    for (const Round& r : newRounds)
        AddRound(merged, r);
    return merged;
}

namespace {

// Zero when the file can't be examined, as when it doesn't exist yet.
std::uint64_t FileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Moves the rounds an earlier version kept in the settings file to the end of the history,
// written whole under its name by a rename. When the history already ends with them (a
// move that ended before the settings were written again), nothing is added.
bool MoveRoundsToHistory(const std::string& historyPath, const std::vector<Round>& rounds) {
    std::string lines;
    for (const Round& r : rounds)
        lines += LineOf(r) + '\n';
    std::string history, why;
    if (ReadFile(historyPath, history, why) == ReadOutcome::Unreadable) return false;
    // The lines are compared as a block with the end of the file. This makes the move repeatable:
    // if the program ended after the history was written but before the settings lost their
    // rounds, the next save finds them here and doesn't double them.
    if (history.ends_with(lines)) return true;
    // A line cut short by a save that ended mid-write was never saved.
    history.erase(history.rfind('\n') == std::string::npos ? 0 : history.rfind('\n') + 1);
    // Appended in memory and written as a whole, so a failure leaves the settings file's rounds
    // where they are.
    history += lines;
    return platform::WriteWholeFile(
        historyPath, reinterpret_cast<const std::uint8_t*>(history.data()), history.size());
}

// A new place's history: the whole history of the earlier place, a part at a time, into a
// temporary that takes the name only once it is whole.
bool CarryHistory(const std::string& fromPath, const std::string& historyPath) {
    namespace fs = std::filesystem;
    // The temporary is made in the history's own folder, because a rename can't cross file
    // systems.
    const std::string folderName = fs::path(historyPath).parent_path().string();
    const int folder = ::open(folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    platform::LiveTemporary temporary;
    bool ok = temporary.Create(folder, fs::path(historyPath).filename().string());
    std::string block;
    // Writes out the collected lines, going on after short writes and interrupted ones. After a
    // failure ok stays false and later calls only empty the block, so the walk through the rounds
    // needn't be broken off.
    const auto flush = [&] {
        std::size_t done = 0;
        while (ok && done < block.size()) {
            const ssize_t wrote = ::write(temporary.Fd(), block.data() + done, block.size() - done);
            if (wrote < 0 && errno == EINTR) continue;
            ok = wrote > 0;
            if (ok) done += static_cast<std::size_t>(wrote);
        }
        block.clear();
    };
    ok = ok && ForEachRound(fromPath, [&](const Round& r) {
             block += LineOf(r) + '\n';
             // Writes at about 1 MiB, which bounds the memory used however long the history is.
             if (block.size() >= (1u << 20)) flush();
         });
    // The last lines, below that size, are still in the block.
    flush();
    // The data is synced to disk before the rename, so that the name doesn't come to stand for a
    // file not yet written. Any failure before this skips both steps.
    ok = ok && ::fsync(temporary.Fd()) == 0 &&
         ::renameat(folder, temporary.Name().c_str(), folder,
                    fs::path(historyPath).filename().c_str()) == 0;
    // After the rename the temporary's name no longer exists, so the object must give it up; on
    // failure it keeps charge of it.
    if (ok) temporary.Forget();
    ::close(folder);
    return ok;
}

} // namespace

// Works on the files as they are now, not as the window last saw them: takes the lock, reads the
// settings, merges, brings the history up to date, writes what changed and appends the new rounds.
// On success the result carries the merged progress for the window to go on with. On failure the
// caller still holds its new rounds and can try again.
SaveResult SaveProgress(const std::string& path, const Progress& window,
                        const std::vector<Round>& newRounds, const LockWait& wait,
                        const std::string& carryHistoryFrom) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    if (error) return {false, false, Reason(error.value()), {}, {}};
    // Lives to the end of the function, so reading, merging and writing happen under one lock.
    // Reading before it would let another window's save slip in between and be overwritten.
    ProgressLock lock(path);
    const auto waitFrom = std::chrono::steady_clock::now();
    bool saidHeldLong = false;
    while (!lock.TryLock()) {
        // Without a keepTrying function the wait has no limit; with one, it is asked after each
        // failed attempt. Giving up is reported apart from a failed write, by the second field.
        if (wait.keepTrying && !wait.keepTrying())
            return {false,
                    true,
                    "outro programa está com o arquivo de progresso travado",
                    lock.Distrust(),
                    {}};
        // Told once, however long the wait goes on. The steady clock is used so that a change of
        // the system's time doesn't disturb the measure.
        if (!saidHeldLong && std::chrono::steady_clock::now() - waitFrom >= LockHeldLong) {
            saidHeldLong = true;
            if (wait.heldLong) wait.heldLong();
        }
        std::this_thread::sleep_for(LockRetry);
    }
    const auto failed = [&](std::string why) {
        return SaveResult{false, false, std::move(why), lock.Distrust(), {}};
    };
    std::string text, why;
    Progress file;
    switch (ReadFile(path, text, why)) {
    case ReadOutcome::Missing:
        break;
    case ReadOutcome::Unreadable:
        return failed(why);
    case ReadOutcome::Read:
        // A file made unreadable meanwhile is not ours to write over; one another window
        // has not yet written is the defaults.
        if (std::optional<Progress> read = ParseProgress(text))
            file = std::move(*read);
        else
            return failed("o arquivo foi trocado por outro que não é do QUIVEL Curso");
        break;
    }
    const std::string historyPath = HistoryPath(path);
    // The earlier place's history is carried over only when nothing stands under the new name, not
    // even a dangling link, so an existing history is not replaced. It is done before the history
    // is read below, so the new window's view includes it.
    if (!carryHistoryFrom.empty() && !fs::exists(fs::symlink_status(historyPath, error)) &&
        !CarryHistory(carryHistoryFrom, historyPath))
        return failed("o histórico não pôde ser copiado: " + WhyNotWritten(historyPath, 0));
    // Settings this window never chose, it does not hold either: the file's stay.
    Progress merged = Merged(file, window, {});
    // Merged without the new rounds, this tells whether the settings alone need writing; for most
    // saves after a round it is true and the settings file can stay untouched.
    bool sameSettings = SameSettings(merged, file);
    // The history as this window knows it, with what other windows appended since; read
    // from the start when this window read another file or the settings file holds rounds.
    const bool inSettings = !file.rounds.empty();
    Progress view;
    // The window's list can be continued only if its end offset still lies within the file. A
    // history now shorter than that was replaced by another, and the offset means nothing in it.
    if (!inSettings && window.historyEnd != HistoryNotRead &&
        window.historyEnd <= FileSize(historyPath)) {
        view.rounds = window.rounds;
        view.counts = window.counts;
        view.historyEnd = window.historyEnd;
    }
    // Adds to view the rounds found after the offset, so rounds saved by other windows join this
    // one's before its own are added.
    if (!ReadHistory(historyPath, view.historyEnd, view, why)) return failed(why);
    // Moves the rounds and the merged settings out, so it is called once, as the function's last
    // step.
    const auto done = [&](Progress& history) {
        merged.rounds = std::move(history.rounds);
        merged.counts = history.counts;
        merged.historyEnd = history.historyEnd;
        return SaveResult{true, false, {}, lock.Distrust(), std::move(merged)};
    };
    // As an earlier version kept them, in the settings file alone: when the folder takes
    // no new file, or the history cannot be written.
    const auto inSettingsFile = [&] {
        // Unlike merged, this one has the new rounds, beside those that the settings file already
        // held.
        Progress whole = Merged(file, window, newRounds);
        std::uint64_t end = text.size();
        // Appending suffices when the settings are unchanged and the file ends with a complete
        // line; after a cut line the new round would run into it. If appending isn't possible or
        // fails, the whole text is written in its place.
        if (sameSettings && !text.empty() && text.back() == '\n' &&
            AppendRoundLines(path, end, newRounds)) {
        } else {
            const std::string out = ProgressText(whole);
            if (!platform::WriteWholeFile(path, reinterpret_cast<const std::uint8_t*>(out.data()),
                                          out.size()))
                return failed(WhyNotWritten(path, out.size()));
        }
        view.rounds.clear();
        view.counts = {};
        // The list is built again from both files. The rounds are saved by now, so a history that
        // can't be read merely leaves this view without its part and doesn't turn the save into a
        // failure.
        if (!ReadHistory(historyPath, 0, view, why)) view = {};
        AddRounds(view, whole);
        // Rounds from the settings file are in the list, so no offset into the history describes
        // it, and the next save must read from the start.
        view.historyEnd = HistoryNotRead;
        return done(view);
    };
    // Nothing new: the files stay as they are, untouched.
    if (newRounds.empty() && sameSettings) {
        if (inSettings) {
            // The rounds stay in the settings file for now; the view just shows them after the
            // history's. The move waits for a save that has something to write.
            AddRounds(view, file);
            view.historyEnd = HistoryNotRead;
        }
        return done(view);
    }
    if (inSettings) {
        // The history gets the rounds before the settings file loses them. An interruption between
        // the two leaves them in both places, which MoveRoundsToHistory recognises next time; the
        // opposite order could lose them.
        if (!MoveRoundsToHistory(historyPath, file.rounds)) return inSettingsFile();
        // The history has grown by the moved rounds, so the view is read again whole and gets a
        // new end offset.
        view = {};
        if (!ReadHistory(historyPath, 0, view, why)) return failed(why);
        file.rounds.clear();
        sameSettings = false; // the settings file is written again without them
    }
    // merged was copied from the file before the move and may still hold its rounds; left there,
    // ProgressText would write them into the settings again.
    merged.rounds.clear();
    // The settings go before the new rounds. If this write fails nothing has been appended, and
    // trying again with the same rounds doesn't store them twice.
    if (!sameSettings) {
        const std::string out = ProgressText(merged);
        if (!platform::WriteWholeFile(path, reinterpret_cast<const std::uint8_t*>(out.data()),
                                      out.size()))
            return failed(WhyNotWritten(path, out.size()));
    }
    if (!newRounds.empty()) {
        // A local copy, as AppendRoundLines takes the offset and may change it; the view gets it
        // only after success.
        std::uint64_t end = view.historyEnd;
        if (!AppendRoundLines(historyPath, end, newRounds)) {
            // No history file after the attempt means that the folder takes no new file, so the
            // rounds go into the settings file. If the history exists, the failure is reported
            // instead.
            if (!fs::exists(fs::symlink_status(historyPath, error))) return inSettingsFile();
            return failed(WhyNotWritten(historyPath, 65536));
        }
        // The view has to match the file up to the new offset: without these, the next save would
        // start reading after them and the window would miss its own rounds.
        for (const Round& r : newRounds)
            AddRound(view, r);
        view.historyEnd = end;
    }
    return done(view);
}

} // namespace curso
