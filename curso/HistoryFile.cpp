// SPDX-License-Identifier: MIT
#include "curso/HistoryFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace curso {

namespace {

constexpr std::string_view RoundStart = "round ";

// Calls `line` with each whole line from byte `from` on (its offset and its text, without
// the line end and the blanks or carriage return an editor may leave), reading a block at
// a time; `end` becomes the end of the last whole line. Missing is read as empty.
template <typename Line>
bool ForEachLine(const std::string& path, std::uint64_t from, std::uint64_t& end, std::string& why,
                 Line line) {
    end = from;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return true;
        why = std::strerror(errno);
        return false;
    }
    constexpr std::size_t Block = 1 << 20;
    std::string buffer;
    std::size_t start = 0; // of the first line not yet whole in `buffer`
    std::uint64_t bufferAt = from;
    for (;;) {
        if (start > 0) {
            buffer.erase(0, start);
            bufferAt += start;
            start = 0;
        }
        const std::size_t had = buffer.size();
        buffer.resize(had + Block);
        const ssize_t got =
            ::pread(fd, buffer.data() + had, Block, static_cast<off_t>(bufferAt + had));
        if (got < 0 && errno == EINTR) {
            buffer.resize(had);
            continue;
        }
        if (got < 0) {
            why = std::strerror(errno);
            ::close(fd);
            return false;
        }
        buffer.resize(had + static_cast<std::size_t>(got));
        if (got == 0) break;
        const std::string_view text(buffer);
        for (std::size_t newline = text.find('\n', had); newline != std::string_view::npos;
             newline = text.find('\n', newline + 1)) {
            std::string_view view = text.substr(start, newline - start);
            while (!view.empty() &&
                   (view.back() == '\r' || view.back() == ' ' || view.back() == '\t'))
                view.remove_suffix(1);
            line(bufferAt + start, view);
            start = newline + 1;
            end = bufferAt + start;
        }
    }
    ::close(fd);
    return true;
}

// A round line's kind, read from its content field alone.
RoundKind KindOfLine(std::string_view line) {
    constexpr std::string_view Field = " content=";
    const std::size_t at = line.find(Field);
    if (at == std::string_view::npos) return RoundKind::Copying;
    std::string_view value = line.substr(at + Field.size());
    value = value.substr(0, std::min(value.find_first_of(" \t"), value.size()));
    return KindOf(value);
}

int KindIndex(RoundKind kind) {
    return static_cast<int>(kind);
}

// The latest lines of each kind, with where they lie, in rings reused as the pass goes.
class LatestLines {
public:
    void Take(RoundKind kind, std::uint64_t offset, std::string_view line) {
        auto& ring = rings_[static_cast<std::size_t>(KindIndex(kind))];
        std::size_t& next = next_[static_cast<std::size_t>(KindIndex(kind))];
        if (ring.size() < KeptRounds) {
            ring.emplace_back(offset, std::string(line));
        } else {
            ring[next].first = offset;
            ring[next].second.assign(line);
        }
        next = (next + 1) % KeptRounds;
    }
    // All kept lines in the file's order.
    std::vector<const std::pair<std::uint64_t, std::string>*> InOrder() const {
        std::vector<const std::pair<std::uint64_t, std::string>*> all;
        for (const auto& ring : rings_)
            for (const auto& entry : ring)
                all.push_back(&entry);
        std::sort(all.begin(), all.end(), [](auto* a, auto* b) { return a->first < b->first; });
        return all;
    }

private:
    std::array<std::vector<std::pair<std::uint64_t, std::string>>, 3> rings_;
    std::array<std::size_t, 3> next_{};
};

} // namespace

bool ReadHistory(const std::string& historyPath, std::uint64_t from, Progress& into,
                 std::string& why) {
    LatestLines latest;
    RoundCounts counts;
    std::uint64_t end = from;
    if (!ForEachLine(historyPath, from, end, why, [&](std::uint64_t offset, std::string_view line) {
            if (!line.starts_with(RoundStart)) return;
            const RoundKind kind = KindOfLine(line);
            ++counts[kind];
            latest.Take(kind, offset, line);
        }))
        return false;
    Progress read;
    read.counts = counts;
    for (const auto* entry : latest.InOrder()) {
        std::optional<Round> r = ParseRoundLine(entry->second);
        // A line damaged by hand is passed over, not the whole history lost with it.
        if (!r) {
            --read.counts[KindOfLine(entry->second)];
            continue;
        }
        read.rounds.push_back(std::move(*r));
    }
    AddRounds(into, read);
    into.historyEnd = end;
    return true;
}

bool ForEachHistoryRound(const std::string& historyPath,
                         const std::function<void(const Round&)>& each) {
    std::uint64_t end = 0;
    std::string why;
    return ForEachLine(historyPath, 0, end, why, [&](std::uint64_t, std::string_view line) {
        if (!line.starts_with(RoundStart)) return;
        if (const std::optional<Round> r = ParseRoundLine(line)) each(*r);
    });
}

bool AppendRoundLines(const std::string& historyPath, std::uint64_t& end,
                      const std::vector<Round>& rounds) {
    const int fd = ::open(historyPath.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) < end ||
        (static_cast<std::uint64_t>(st.st_size) > end &&
         ::ftruncate(fd, static_cast<off_t>(end)) != 0)) {
        ::close(fd);
        return false;
    }
    std::string lines;
    for (const Round& r : rounds)
        lines += RoundLine(r) + '\n';
    std::size_t done = 0;
    while (done < lines.size()) {
        const ssize_t wrote =
            ::pwrite(fd, lines.data() + done, lines.size() - done, static_cast<off_t>(end + done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;
        done += static_cast<std::size_t>(wrote);
    }
    const bool whole = done == lines.size() && ::fsync(fd) == 0;
    // A part written is taken back: the file ends where it did, on a whole line.
    if (!whole) {
        [[maybe_unused]] const int undone = ::ftruncate(fd, static_cast<off_t>(end));
    }
    ::close(fd);
    if (whole) end += lines.size();
    return whole;
}

} // namespace curso
