// SPDX-License-Identifier: MIT
#include "curso/ProgressLock.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace curso {

namespace {

// What is at the lock's name, said as the learner would look for it.
std::string WhatIsThere(const std::string& lockPath, int openError) {
    struct stat st {};
    if (::lstat(lockPath.c_str(), &st) != 0) return {};
    if (S_ISLNK(st.st_mode)) return "é um link simbólico";
    if (S_ISDIR(st.st_mode)) return "é uma pasta";
    if (!S_ISREG(st.st_mode)) return "não é um arquivo comum";
    if (st.st_uid != ::geteuid()) return "pertence a outro usuário";
    return openError ? "não pôde ser aberto" : std::string();
}

} // namespace

ProgressLock::ProgressLock(const std::string& progressPath) {
    const std::string lockPath = progressPath + ".lock";
    // No O_TRUNC and no follow: nothing is made or emptied through a link at this name.
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    const int openError = fd_ < 0 ? errno : 0;
    struct stat st {};
    const bool trusted =
        fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
    if (trusted) return;
    if (fd_ >= 0) ::close(fd_);
    // Nothing at the name and a folder that takes no new file is no one's doing: the folder
    // lock serves then too, without a word.
    distrust_ = WhatIsThere(lockPath, openError);
    const std::string folder = std::filesystem::path(progressPath).parent_path().string();
    fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

ProgressLock::~ProgressLock() {
    if (fd_ >= 0) ::close(fd_); // closing lets the lock go
}

bool ProgressLock::TryLock() {
    if (fd_ < 0) return true; // no folder to lock: the save fails on its own
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        return errno != EWOULDBLOCK;
    }
}

} // namespace curso
