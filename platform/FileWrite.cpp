// SPDX-License-Identifier: MIT
#include "platform/FileWrite.h"

#include "platform/FileReplacement.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {
namespace {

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

// The plain way: the earlier file itself written over, and cut to the new length. Its
// content is touched only once the new one is known to fit.
bool WriteInPlace(int fd, const std::uint8_t* data, std::size_t size) {
    bool ok = RoomFor(fd, size) && WriteAll(fd, data, size);
    ok = ok && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    return ok && ::fsync(fd) == 0;
}

} // namespace

bool WriteWholeFile(const std::string& fileName, const std::uint8_t* data, std::size_t size) {
    FileReplacement::Failure failure;
    const std::unique_ptr<FileReplacement> file = FileReplacement::Open(fileName, 0644, failure);
    if (!file) return false;
    FileSizeSignalHeld fileSizeLimitFailsTheWrite;
    const int earlier = file->EarlierFd();
    // A file with other names (hard links) keeps them only if written in place; so does
    // one whose owner or attributes a new file cannot take, or in a folder that takes no
    // new file.
    if (earlier < 0 || file->Earlier().st_nlink == 1) {
        if (file->MakeTemporary(failure) && file->KeepsEarlier())
            return WriteAll(file->Fd(), data, size) && file->Commit() == 0;
        if (earlier < 0) return false;
    }
    return WriteInPlace(earlier, data, size);
}

} // namespace platform
