// SPDX-License-Identifier: MIT
#include "platform/sound/VolumeRecord.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

constexpr std::size_t RecordLength = 9; // eight hex digits and a newline

// An open file descriptor, closed when it goes.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// A folder that belongs to this user and that no one else may enter or write to.
bool ClosedToOthers(int fd) {
    struct stat folder {};
    return ::fstat(fd, &folder) == 0 && S_ISDIR(folder.st_mode) && folder.st_uid == ::geteuid() &&
           (folder.st_mode & 077) == 0;
}

// A folder of this user's, opened without following a link, or nothing.
Fd OpenOwnFolder(int at, const char* path) {
    Fd fd(::openat(at, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd && !ClosedToOthers(fd.get())) return Fd();
    return fd;
}

// What holds the record's name in a folder.
enum class Holder { Nothing, Regular, Stranger };

Holder HolderOf(int folder, const std::string& name) {
    struct stat held {};
    if (::fstatat(folder, name.c_str(), &held, AT_SYMLINK_NOFOLLOW) != 0) return Holder::Nothing;
    return S_ISREG(held.st_mode) && held.st_uid == ::geteuid() ? Holder::Regular : Holder::Stranger;
}

// The word in a record written by this program: exactly "%08x\n", or nothing.
std::optional<std::uint32_t> Parse(const char* text, std::size_t length) {
    if (length != RecordLength || text[RecordLength - 1] != '\n') return std::nullopt;
    for (std::size_t i = 0; i + 1 < RecordLength; ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    }
    std::uint32_t word = 0;
    std::from_chars(text, text + RecordLength - 1, word, 16);
    return word;
}

// The record in an opened folder. Only a regular file of this user's is opened, without
// following a link and without blocking (a pipe swapped in meanwhile answers at once).
std::optional<std::uint32_t> ReadIn(int folder, const std::string& name) {
    if (HolderOf(folder, name) != Holder::Regular) return std::nullopt;
    const Fd fd(
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat file {};
    if (!fd || ::fstat(fd.get(), &file) != 0 || !S_ISREG(file.st_mode)) return std::nullopt;
    char text[RecordLength + 1];
    const ssize_t length = ::read(fd.get(), text, sizeof text);
    if (length <= 0) return std::nullopt;
    return Parse(text, static_cast<std::size_t>(length));
}

// A new file under `name` that no one else can have opened: created here, never through a
// link. A leftover of ours (a run that ended between its two steps) is taken away first.
Fd CreateExclusive(int folder, const std::string& name) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        Fd fd(::openat(folder, name.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
        if (fd || errno != EEXIST || HolderOf(folder, name) != Holder::Regular) return fd;
        ::unlinkat(folder, name.c_str(), 0);
    }
    return Fd();
}

enum class Kept { Recorded, FoundOne, NoRoom };

// Records `found` in the folder unless it holds a record already (then `recorded` is that).
Kept KeepIn(int folder, const std::string& name, std::uint32_t found, std::uint32_t& recorded) {
    if (const auto existing = ReadIn(folder, name)) {
        recorded = *existing;
        return Kept::FoundOne;
    }
    if (HolderOf(folder, name) == Holder::Stranger) return Kept::NoRoom;
    // Written whole under a temporary name, then linked to the record's name, which fails
    // if another instance was first: no reader ever sees half a record.
    const std::string temporary = name + "." + std::to_string(::getpid());
    const Fd fd = CreateExclusive(folder, temporary);
    if (!fd) return Kept::NoRoom;
    char text[RecordLength + 1];
    std::snprintf(text, sizeof text, "%08x\n", found);
    const bool written = ::write(fd.get(), text, RecordLength) == ssize_t{RecordLength};
    Kept kept = Kept::NoRoom;
    if (written && ::linkat(folder, temporary.c_str(), folder, name.c_str(), 0) == 0) {
        kept = Kept::Recorded;
    } else if (const auto existing = ReadIn(folder, name)) {
        recorded = *existing;
        kept = Kept::FoundOne;
    } else if (written && HolderOf(folder, name) == Holder::Regular &&
               ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0) {
        return Kept::Recorded; // what held the name was no record of ours: ours took its place
    }
    ::unlinkat(folder, temporary.c_str(), 0);
    if (kept == Kept::Recorded) recorded = found;
    return kept;
}

// The user's state folder for the program, made if missing, as an opened folder; nothing
// where the folders on the way are not the user's own.
Fd OpenStateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    Fd base;
    if (state && *state == '/') {
        base = Fd(::open(state, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    } else {
        const char* home = std::getenv("HOME");
        if (!home || *home != '/') return Fd();
        const Fd homeFd(::open(home, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat owner {};
        if (!homeFd || ::fstat(homeFd.get(), &owner) != 0 || owner.st_uid != ::geteuid() ||
            (owner.st_mode & 022) != 0)
            return Fd();
        ::mkdirat(homeFd.get(), ".local", 0700);
        const Fd local(::openat(homeFd.get(), ".local", O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
        if (!local) return Fd();
        ::mkdirat(local.get(), "state", 0700);
        base = Fd(::openat(local.get(), "state", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    struct stat owner {};
    if (!base || ::fstat(base.get(), &owner) != 0 || owner.st_uid != ::geteuid() ||
        (owner.st_mode & 022) != 0)
        return Fd();
    ::mkdirat(base.get(), "quivel", 0700);
    return OpenOwnFolder(base.get(), "quivel");
}

} // namespace

VolumeRecord::VolumeRecord(std::vector<std::string> folders, const std::string& applicationId)
    : folders_(std::move(folders)), name_(applicationId + ".volume") {}

VolumeRecord::VolumeRecord(std::string folder, const std::string& applicationId)
    : VolumeRecord(folder.empty() ? std::vector<std::string>{}
                                  : std::vector<std::string>{std::move(folder)},
                   applicationId) {}

VolumeRecord VolumeRecord::ForSession(const std::string& applicationId) {
    std::vector<std::string> folders;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') folders.emplace_back(runtime);
    // The state folder is made only when a record must go there (see KeepFirst): a start
    // that keeps its record in the runtime folder, or none, leaves the home alone.
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    const bool hasState = (stateHome && *stateHome == '/') || (home && *home == '/');
    if (hasState)
        folders.push_back(stateHome && *stateHome == '/'
                              ? std::string(stateHome) + "/quivel"
                              : std::string(home) + "/.local/state/quivel");
    VolumeRecord record(std::move(folders), applicationId);
    record.makeLast_ = hasState;
    return record;
}

std::optional<std::uint32_t> VolumeRecord::Read() const {
    for (const std::string& path : folders_) {
        const Fd folder = OpenOwnFolder(AT_FDCWD, path.c_str());
        if (!folder) continue;
        if (const auto word = ReadIn(folder.get(), name_)) return word;
        if (HolderOf(folder.get(), name_) == Holder::Stranger && !warned_) {
            warned_ = true;
            std::fprintf(stderr,
                         "QUIVEL: %s/%s is not a volume record of this user's: left alone\n",
                         path.c_str(), name_.c_str());
        }
    }
    return std::nullopt;
}

std::uint32_t VolumeRecord::KeepFirst(std::uint32_t found) const {
    if (const auto recorded = Read()) return *recorded;
    for (const std::string& path : folders_) {
        const bool make = makeLast_ && &path == &folders_.back();
        const Fd folder = make ? OpenStateFolder() : OpenOwnFolder(AT_FDCWD, path.c_str());
        std::uint32_t recorded = found;
        if (folder && KeepIn(folder.get(), name_, found, recorded) != Kept::NoRoom) return recorded;
    }
    if (!warned_) {
        warned_ = true;
        std::fputs("QUIVEL: no private folder takes the volume record: after a crash the "
                   "program's volume in the mixer cannot be given back\n",
                   stderr);
    }
    return found;
}

void VolumeRecord::Remove() const {
    for (const std::string& path : folders_) {
        const Fd folder = OpenOwnFolder(AT_FDCWD, path.c_str());
        if (folder && HolderOf(folder.get(), name_) == Holder::Regular)
            ::unlinkat(folder.get(), name_.c_str(), 0);
    }
}

} // namespace platform
