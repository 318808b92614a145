// SPDX-License-Identifier: MIT
#include "platform/FileWrite.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The path that opening `path` for writing reaches: its symbolic links followed, the last
// one too when it dangles (a write creates the file it names).
std::string FollowLinks(std::string path) {
    for (int hop = 0; hop < 40; ++hop) { // the kernel's own limit; past it open says ELOOP
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
        if (length <= 0) return path;
        std::string next(buffer, static_cast<std::size_t>(length));
        path = next.front() == '/' ? next : FolderOf(path) + "/" + next;
    }
    return path;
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

enum class Beside { Written, Failed, NoRoom };

// The atomic way: a temporary file in the same folder (a short name, so that every valid
// target name works), synced, then renamed over the target. NoRoom: the folder takes no
// new file, or the temporary file cannot carry the earlier file's owner.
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
    bool ok = ::fchmod(fd, earlier ? earlier->st_mode & 07777 : NewFileMode()) == 0;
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

// The plain way: the file itself emptied and written.
bool WriteInPlace(const std::string& target, const std::uint8_t* data, std::size_t size) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, NewFileMode());
    if (fd < 0) return false;
    bool ok = WriteAll(fd, data, size);
    ok = ok && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

} // namespace

bool WriteWholeFile(const std::string& fileName, const std::uint8_t* data, std::size_t size) {
    if (fileName.empty()) return false;
    const std::string target = FollowLinks(fileName);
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
