// SPDX-License-Identifier: MIT
#include "platform/TemporaryFiles.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr std::string_view Mark = ".quivel-";
constexpr std::size_t RandomLength = 6;
constexpr std::string_view Letters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool IsLetterOrDigit(char c) {
    return Letters.find(c) != std::string_view::npos;
}

// The table a signal handler reads: a slot is taken (Filling) before its name is written,
// and is read only once Live, so a handler never sees half a name. Large enough for the
// parts of the longest split export; past it a temporary is still removed by its writer
// and by the next writer in its folder, only not on a signal.
enum SlotState : int { Free, Filling, Live };
struct Slot {
    std::atomic<int> state{Free};
    int folder = -1;
    char name[NAME_MAX + 1] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");
std::array<Slot, 4096> slots;

std::atomic<bool> holdingBack{false};
std::atomic<int> heldSignal{0};

void RemoveLiveTemporaries() {
    for (Slot& slot : slots)
        if (slot.state.load() == Live) ::unlinkat(slot.folder, slot.name, 0);
}

// Installed with SA_RESETHAND: once the temporaries are gone, the signal raised again
// takes its default action as the handler returns.
void OnEndingSignal(int signal) {
    const int savedErrno = errno;
    if (holdingBack.load()) {
        heldSignal.store(signal);
        errno = savedErrno;
        return;
    }
    RemoveLiveTemporaries();
    ::raise(signal);
    errno = savedErrno;
}

// The signals whose default action ends the process and that a handler can catch. Only
// those still at their default action are taken: a program's own handling (the windows
// save on TERM) and an ignored signal stay as they are.
void InstallHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr int Ending[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPIPE, SIGABRT, SIGBUS,
                                  SIGFPE,    SIGILL,  SIGSEGV, SIGTRAP, SIGSYS};
        for (const int signal : Ending) {
            struct sigaction current {};
            if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
                (current.sa_flags & SA_SIGINFO))
                continue;
            struct sigaction action {};
            action.sa_handler = OnEndingSignal;
            sigfillset(&action.sa_mask);
            action.sa_flags = SA_RESETHAND | SA_RESTART;
            ::sigaction(signal, &action, nullptr);
        }
    });
}

int TakeSlot(int folder, const std::string& name) {
    InstallHandlers();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        int expected = Free;
        if (!slots[i].state.compare_exchange_strong(expected, Filling)) continue;
        slots[i].folder = folder;
        std::memcpy(slots[i].name, name.c_str(), name.size() + 1);
        slots[i].state.store(Live);
        return static_cast<int>(i);
    }
    return -1;
}

std::string RandomLetters() {
    unsigned char bytes[RandomLength];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // No entropy yet this early in a boot: the clock and the process still differ
        // between writers, and a clash only means one more try.
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec) ^
                                  (static_cast<unsigned long long>(::getpid()) << 20);
        for (unsigned char& b : bytes) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            b = static_cast<unsigned char>(seed >> 56);
        }
    }
    std::string letters;
    for (const unsigned char b : bytes)
        letters += Letters[b % Letters.size()];
    return letters;
}

std::string TemporaryNameFor(std::string_view finalName) {
    std::string name = "." + std::string(finalName) + std::string(Mark) + RandomLetters();
    if (name.size() > NAME_MAX) name = std::string(Mark) + RandomLetters();
    return name;
}

} // namespace

bool IsTemporaryName(std::string_view name) {
    if (name.size() < Mark.size() + RandomLength || name.front() != '.') return false;
    const std::string_view tail = name.substr(name.size() - RandomLength);
    const std::string_view mark =
        name.substr(name.size() - RandomLength - Mark.size(), Mark.size());
    for (const char c : tail)
        if (!IsLetterOrDigit(c)) return false;
    return mark == Mark;
}

LiveTemporary::~LiveTemporary() {
    if (slot_ >= 0) slots[static_cast<std::size_t>(slot_)].state.store(Filling);
    if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
    if (slot_ >= 0) slots[static_cast<std::size_t>(slot_)].state.store(Free);
    if (fd_ >= 0) ::close(fd_);
    if (folder_ >= 0) ::close(folder_);
}

bool LiveTemporary::Create(int folder, std::string_view finalName) {
    folder_ = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (folder_ < 0) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TemporaryNameFor(finalName);
        const int fd = ::openat(folder_, name.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        // A cleaner that saw the file before this lock may have removed it: then it has no
        // name any more, and another one is made.
        struct stat facts {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &facts) != 0 || facts.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        name_ = std::move(name);
        slot_ = TakeSlot(folder_, name_);
        return true;
    }
    errno = EEXIST;
    return false;
}

void LiveTemporary::Forget() {
    if (slot_ >= 0) slots[static_cast<std::size_t>(slot_)].state.store(Free);
    slot_ = -1;
    name_.clear();
}

SignalsHeldBack::SignalsHeldBack() {
    holdingBack.store(true);
}

SignalsHeldBack::~SignalsHeldBack() {
    holdingBack.store(false);
    if (const int signal = heldSignal.exchange(0)) {
        RemoveLiveTemporaries();
        ::raise(signal); // its handler was reset when it came: the default action now
    }
}

void RemoveLeftoverTemporaries(int folder) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    const uid_t me = ::geteuid();
    while (const dirent* entry = ::readdir(entries)) {
        if (!IsTemporaryName(entry->d_name)) continue;
        const int fd =
            ::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {};
        struct stat named {};
        // Only the file that still holds the name is removed, and only once locked: a
        // writer holds its lock from the start to the end of its work.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == me &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            ::unlinkat(folder, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(entries);
}

void RemoveLeftoverTemporaries(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    RemoveLeftoverTemporaries(fd);
    ::close(fd);
}

} // namespace platform
