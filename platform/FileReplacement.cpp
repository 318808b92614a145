// SPDX-License-Identifier: MIT
#include "platform/FileReplacement.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {
namespace {

// The kernel's own limit on links followed in one lookup.
constexpr int MostLinks = 40;

struct FolderAndName {
    std::string folder;
    std::string name;
};

FolderAndName SplitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// A folder opened relative to `at`; one the user may search but not list is still
// usable for opening and renaming inside it.
int OpenFolder(int at, const std::string& folder) {
    const int fd = ::openat(at, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) return fd;
    return ::openat(at, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Gives the file `to` every extended attribute of the file `from`: its access control
// list, and what the user or the desktop attached to it. False when one cannot be read
// or carried over.
bool CopyAttributes(int from, int to) {
    const ssize_t listed = ::flistxattr(from, nullptr, 0);
    if (listed == 0) return true;
    if (listed < 0) return errno == ENOTSUP;
    std::vector<char> names(static_cast<std::size_t>(listed));
    const ssize_t length = ::flistxattr(from, names.data(), names.size());
    if (length < 0) return false;
    for (std::size_t at = 0; at < static_cast<std::size_t>(length);) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        const ssize_t size = ::fgetxattr(from, name, nullptr, 0);
        if (size < 0) return false;
        std::vector<char> value(static_cast<std::size_t>(size));
        if (size > 0 && ::fgetxattr(from, name, value.data(), value.size()) != size) return false;
        if (::fsetxattr(to, name, value.data(), value.size(), 0) != 0) return false;
    }
    return true;
}

// Closes a descriptor when it goes.
struct OwnedFd {
    int fd = -1;
    explicit OwnedFd(int value) : fd(value) {}
    ~OwnedFd() {
        if (fd >= 0) ::close(fd);
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int Release() { return std::exchange(fd, -1); }
};

// Where writing to `name` in the folder `at` leads, following only links that the user
// could have made alone to files of the user's. Fills `folder` and `name` with the place
// reached (the first one when a link is not trusted). An errno, or 0.
int Reach(OwnedFd& folder, std::string& name) {
    const uid_t me = ::geteuid();
    OwnedFd at(::fcntl(folder.fd, F_DUPFD_CLOEXEC, 0));
    if (at.fd < 0) return errno;
    std::string reached = name;
    for (int hop = 0;; ++hop) {
        OwnedFd link(::openat(at.fd, reached.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (link.fd < 0) {
            if (errno != ENOENT) return errno;
            break; // a dangling link of the user's creates the file it names
        }
        struct stat facts {};
        struct stat folderFacts {};
        if (::fstat(link.fd, &facts) != 0 || ::fstat(at.fd, &folderFacts) != 0) return errno;
        if (!S_ISLNK(facts.st_mode)) {
            if (hop > 0 && facts.st_uid != me) return 0; // another's file: the link goes
            break;
        }
        if (facts.st_uid != me || (folderFacts.st_mode & S_IWOTH)) return 0;
        if (hop == MostLinks) return ELOOP;
        char target[PATH_MAX];
        const ssize_t length = ::readlinkat(link.fd, "", target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return 0;
        const FolderAndName next = SplitPath(std::string(target, static_cast<std::size_t>(length)));
        if (next.name.empty() || next.name == "." || next.name == "..") return EISDIR;
        OwnedFd nextFolder(OpenFolder(at.fd, next.folder));
        if (nextFolder.fd < 0) return errno;
        ::close(at.fd);
        at.fd = nextFolder.Release();
        reached = next.name;
    }
    ::close(folder.fd);
    folder.fd = at.Release();
    name = reached;
    return 0;
}

mode_t WithoutCreationMask(mode_t mode) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mode & ~mask;
}

} // namespace

std::unique_ptr<FileReplacement> FileReplacement::Open(const std::string& path, mode_t newFileMode,
                                                       Failure& failure) {
    std::unique_ptr<FileReplacement> r(new FileReplacement);
    r->newFileMode_ = WithoutCreationMask(newFileMode);
    FolderAndName named = SplitPath(path);
    if (path.empty() || named.name.empty() || named.name == "." || named.name == "..") {
        failure = {Step::Name, path.empty() ? ENOENT : EISDIR};
        return nullptr;
    }
    OwnedFd folder(OpenFolder(AT_FDCWD, named.folder));
    if (folder.fd < 0) {
        failure = {Step::Folder, errno};
        return nullptr;
    }
    if (const int error = Reach(folder, named.name)) {
        failure = {error == ELOOP || error == EISDIR ? Step::Name : Step::Folder, error};
        return nullptr;
    }
    r->folder_ = folder.Release();
    r->name_ = named.name;
    struct stat facts {};
    if (::fstatat(r->folder_, r->name_.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return r;
        failure = {Step::Name, errno};
        return nullptr;
    }
    r->existed_ = true;
    if (S_ISLNK(facts.st_mode)) return r; // replaced, never followed
    if (S_ISDIR(facts.st_mode) || !S_ISREG(facts.st_mode)) {
        failure = {Step::Name, S_ISDIR(facts.st_mode) ? EISDIR : EINVAL};
        return nullptr;
    }
    // Only a file that a plain write could open is replaced: a rename would ignore the
    // file's own protection.
    r->earlier_ = ::openat(r->folder_, r->name_.c_str(),
                           O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (r->earlier_ < 0 || ::fstat(r->earlier_, &r->earlierFacts_) != 0) {
        failure = {Step::Name, errno};
        return nullptr;
    }
    if (!S_ISREG(r->earlierFacts_.st_mode)) {
        failure = {Step::Name, EINVAL};
        return nullptr;
    }
    return r;
}

FileReplacement::~FileReplacement() {
    if (earlier_ >= 0) ::close(earlier_);
    if (folder_ >= 0) ::close(folder_);
}

bool FileReplacement::MakeTemporary(Failure& failure) {
    RemoveLeftoverTemporaries(folder_);
    if (!temporary_.Create(folder_, name_)) {
        failure = {Step::Temporary, errno};
        return false;
    }
    const int fd = temporary_.Fd();
    if (earlier_ < 0) {
        keepsEarlier_ = ::fchmod(fd, newFileMode_) == 0;
        return true;
    }
    const struct stat& e = earlierFacts_;
    // The owner first (it clears set-id bits), then the mode; carrying the access control
    // list over then sets the bits it governs.
    keepsEarlier_ = ::fchown(fd, e.st_uid, e.st_gid) == 0;
    keepsEarlier_ = ::fchmod(fd, e.st_mode & 07777) == 0 && keepsEarlier_;
    keepsEarlier_ = CopyAttributes(earlier_, fd) && keepsEarlier_;
    return true;
}

int FileReplacement::Sync() {
    return ::fsync(temporary_.Fd()) == 0 ? 0 : errno;
}

int FileReplacement::Commit() {
    if (const int error = Sync()) return error;
    if (::renameat(folder_, temporary_.Name().c_str(), folder_, name_.c_str()) != 0) return errno;
    temporary_.Forget();
    ::fsync(folder_); // the new name reaches the disk with the folder
    return 0;
}

FileReplacement::Together
FileReplacement::CommitTogether(const std::vector<FileReplacement*>& replacements) {
    for (std::size_t i = 0; i < replacements.size(); ++i)
        if (const int error = replacements[i]->Sync()) return {error, i, true};

    // Each name either swaps with its temporary (the earlier file then waits under the
    // temporary's name, to be put back or removed) or is new.
    enum How { Swapped, Added, Overwritten };
    std::vector<How> done;
    const SignalsHeldBack wholeSetOrNone;
    const auto undo = [&](std::size_t count) {
        bool undone = true;
        for (std::size_t j = count; j-- > 0;) {
            FileReplacement& r = *replacements[j];
            const char* temporary = r.temporary_.Name().c_str();
            if (done[j] == Swapped)
                undone = ::renameat2(r.folder_, temporary, r.folder_, r.name_.c_str(),
                                     RENAME_EXCHANGE) == 0 &&
                         undone;
            else if (done[j] == Added)
                undone =
                    ::renameat(r.folder_, r.name_.c_str(), r.folder_, temporary) == 0 && undone;
            else
                undone = false;
        }
        return undone;
    };
    for (std::size_t i = 0; i < replacements.size(); ++i) {
        FileReplacement& r = *replacements[i];
        const char* temporary = r.temporary_.Name().c_str();
        const unsigned flags = r.existed_ ? RENAME_EXCHANGE : RENAME_NOREPLACE;
        if (::renameat2(r.folder_, temporary, r.folder_, r.name_.c_str(), flags) == 0) {
            done.push_back(r.existed_ ? Swapped : Added);
            continue;
        }
        // A file system that cannot swap names: a plain rename, which cannot be undone.
        if ((errno == EINVAL || errno == ENOSYS) &&
            ::renameat(r.folder_, temporary, r.folder_, r.name_.c_str()) == 0) {
            done.push_back(r.existed_ ? Overwritten : Added);
            continue;
        }
        const int error = errno;
        return {error, i, undo(i)};
    }
    for (std::size_t i = 0; i < replacements.size(); ++i) {
        FileReplacement& r = *replacements[i];
        if (done[i] == Swapped) ::unlinkat(r.folder_, r.temporary_.Name().c_str(), 0);
        r.temporary_.Forget();
        ::fsync(r.folder_);
    }
    return {};
}

} // namespace platform
