// SPDX-License-Identifier: MIT
#include "platform/FileWrite.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The path that opening `path` for writing reaches: its symbolic links followed, the last
// one too when it dangles (a write creates the file it names). Nothing for a loop of
// links, which a plain write refuses too.
std::optional<std::string> FollowLinks(std::string path) {
    for (int hop = 0; hop < 40; ++hop) { // the kernel's own limit; past it open says ELOOP
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
        if (length <= 0) return path;
        std::string next(buffer, static_cast<std::size_t>(length));
        path = next.front() == '/' ? next : FolderOf(path) + "/" + next;
    }
    return std::nullopt;
}

// Writes every byte, or reports failure: a write that takes nothing (a full device) is a
// failure too, not a short success.
bool WriteAll(int fd, const std::uint8_t* p, std::size_t left) {
    while (left > 0) {
        const ssize_t written = ::write(fd, p, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        p += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// A write past the process's file-size limit raises SIGXFSZ, whose default action ends
// the process. While this object lives the signal is blocked in this thread, so such a
// write fails with EFBIG instead; the signal it left pending is taken before unblocking.
class FileSizeSignalHeld {
public:
    FileSizeSignalHeld() {
        sigemptyset(&signal_);
        sigaddset(&signal_, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &signal_, &previous_);
    }
    ~FileSizeSignalHeld() {
        sigset_t pending;
        sigemptyset(&pending);
        if (!sigismember(&previous_, SIGXFSZ) && sigpending(&pending) == 0 &&
            sigismember(&pending, SIGXFSZ)) {
            const timespec now{};
            sigtimedwait(&signal_, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

private:
    sigset_t signal_;
    sigset_t previous_;
};

// The mode a new file gets: read and write for its owner, read for the others, less what
// the process's file-creation mask takes away.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0644 & ~mask;
}

// Gives the file `to` every extended attribute of the file at `from`: its access control
// list, and what the user or the desktop attached to it. False when one cannot be read
// or carried over (then only writing in place keeps them).
bool CopyAttributes(const std::string& from, int to) {
    const ssize_t listed = ::listxattr(from.c_str(), nullptr, 0);
    if (listed == 0) return true;
    if (listed < 0) return errno == ENOTSUP;
    std::vector<char> names(static_cast<std::size_t>(listed));
    const ssize_t length = ::listxattr(from.c_str(), names.data(), names.size());
    if (length < 0) return false;
    for (std::size_t at = 0; at < static_cast<std::size_t>(length);) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        const ssize_t size = ::getxattr(from.c_str(), name, nullptr, 0);
        if (size < 0) return false;
        std::vector<char> value(static_cast<std::size_t>(size));
        if (size > 0 && ::getxattr(from.c_str(), name, value.data(), value.size()) != size)
            return false;
        if (::fsetxattr(to, name, value.data(), value.size(), 0) != 0) return false;
    }
    return true;
}

enum class Beside { Written, Failed, NoRoom };

// The atomic way: a temporary file in the same folder (a short name, so that every valid
// target name works), synced, then renamed over the target. NoRoom: the folder takes no
// new file, or the temporary file cannot carry the earlier file's owner or attributes.
Beside WriteBeside(const std::string& target, const std::uint8_t* data, std::size_t size,
                   const struct stat* earlier) {
    const std::string folder = FolderOf(target);
    std::string temporary = folder + "/.quivel-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return Beside::NoRoom;
    if (earlier && ::fchown(fd, earlier->st_uid, earlier->st_gid) != 0) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return Beside::NoRoom;
    }
    // The mode first: carrying the access control list over then sets the bits it governs.
    if (::fchmod(fd, earlier ? earlier->st_mode & 07777 : NewFileMode()) != 0 ||
        (earlier && !CopyAttributes(target, fd))) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return Beside::NoRoom;
    }
    bool ok = true;
    ok = ok && WriteAll(fd, data, size);
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return Beside::Failed;
    }
    // The new name reaches the disk with the folder.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return Beside::Written;
}

// Whether `size` bytes fit in the open file before anything in it changes: within the
// process's file-size limit, and on a disk that has reserved the room for them (or, where
// the file system cannot reserve, that has that much free).
bool RoomFor(int fd, std::size_t size) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        size > limit.rlim_cur)
        return false;
    if (size == 0) return true;
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return true;
    if (errno != EOPNOTSUPP) return false;
    struct statvfs disk {};
    struct stat file {};
    if (::fstatvfs(fd, &disk) != 0 || ::fstat(fd, &file) != 0) return false;
    const auto held = static_cast<unsigned long long>(file.st_blocks) * 512;
    const auto free = static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize;
    return size <= held + free;
}

// The plain way: the file itself written over, and cut to the new length. Its earlier
// content is touched only once the new one is known to fit.
bool WriteInPlace(const std::string& target, const std::uint8_t* data, std::size_t size) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, NewFileMode());
    if (fd < 0) return false;
    bool ok = RoomFor(fd, size) && WriteAll(fd, data, size);
    ok = ok && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ok = ok && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

} // namespace

bool WriteWholeFile(const std::string& fileName, const std::uint8_t* data, std::size_t size) {
    if (fileName.empty()) return false;
    const std::optional<std::string> followed = FollowLinks(fileName);
    if (!followed) return false;
    const std::string& target = *followed;
    struct stat earlier {};
    const bool exists = ::stat(target.c_str(), &earlier) == 0;
    if (exists && !S_ISREG(earlier.st_mode)) return false; // a folder, a device, a pipe
    if (exists) {
        // Only a file that a plain write could open is replaced: a rename would ignore
        // the file's own protection.
        const int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (probe < 0) return false;
        ::close(probe);
    }
    FileSizeSignalHeld fileSizeLimitFailsTheWrite;
    // A file with other names (hard links) keeps them only if written in place.
    if (!exists || earlier.st_nlink == 1) {
        switch (WriteBeside(target, data, size, exists ? &earlier : nullptr)) {
        case Beside::Written:
            return true;
        case Beside::Failed:
            return false;
        case Beside::NoRoom:
            break;
        }
    }
    return WriteInPlace(target, data, size);
}

} // namespace platform
