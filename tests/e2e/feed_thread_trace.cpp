// SPDX-License-Identifier: MIT
// What the sound feed thread does besides mixing and writing, traced against a real sound
// server: every allocation and freeing it makes, and every wait it has for a lock another
// thread holds, while the program's kinds of use run on another thread (playbacks,
// key taps, frequency changes, volume reads and writes). The feed thread runs at
// real-time priority: it may not wait for memory or for a slow holder of the lock.
//
// This program replaces the C library's allocator entry points and pthread_mutex_lock
// with counting ones (they pass through to the real ones), so it is built without the
// address sanitizer, which replaces them too.
//
// Prints the figures and exits 1 when the feed thread allocated or freed anything after
// its stream was set up, or waited for the lock longer than the longest hand-over of one
// start or stop measured in the same run.
//   feed_thread_trace [SECONDS]
#include "platform/Clock.h"
#include "platform/PulseSoundService.h"
#include "tonegen/ToneGen.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

std::atomic<long> watched{0}; // the feed thread's id while tracing, else 0
// Ours: made with this program's own code on the stack (the service's callbacks, the
// mixer, what they call); libpulse's: its own handling of the server's packets and
// replies, which the program does not control.
std::atomic<long> allocations{0}, frees{0}, libpulseAllocations{0}, libpulseFrees{0}, lockWaits{0};
std::atomic<std::int64_t> longestLockWaitNs{0};

bool OnWatchedThread() {
    const long id = watched.load(std::memory_order_relaxed);
    return id != 0 && ::syscall(SYS_gettid) == id;
}

// This program's code: the executable's own text, where the service is linked in.
std::uintptr_t ownFrom = 0, ownTo = 0;

int FindOwnCode(dl_phdr_info* info, std::size_t, void*) {
    if (info->dlpi_name && info->dlpi_name[0] != '\0') return 0; // a shared library
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& h = info->dlpi_phdr[i];
        if (h.p_type == PT_LOAD && (h.p_flags & PF_X)) {
            ownFrom = info->dlpi_addr + h.p_vaddr;
            ownTo = ownFrom + h.p_memsz;
        }
    }
    return 1;
}

// The first of our own allocations and frees, to show where they come from.
constexpr int StackDepth = 24, Stacks = 20;
void* stacks[Stacks][StackDepth];
int stackDepths[Stacks];
std::atomic<int> stacksTaken{0};
bool showLibpulse = false; // FEED_TRACE_LIBPULSE: show libpulse's instead of ours

// Whether our own code is on the stack, past the counting hooks themselves (the first
// frames, which are in our text too).
bool Ours(void** frames, int depth) {
    for (int i = 3; i < depth; ++i) {
        const auto at = reinterpret_cast<std::uintptr_t>(frames[i]);
        if (at >= ownFrom && at < ownTo) return true;
    }
    return false;
}

void Count(std::atomic<long>& ours, std::atomic<long>& libpulse) {
    if (!OnWatchedThread()) return;
    void* frames[StackDepth];
    const int depth = ::backtrace(frames, StackDepth);
    if (Ours(frames, depth))
        ours.fetch_add(1, std::memory_order_relaxed);
    else
        libpulse.fetch_add(1, std::memory_order_relaxed);
    if (Ours(frames, depth) == showLibpulse) return;
    const int n = stacksTaken.fetch_add(1);
    if (n < Stacks) {
        std::copy(frames, frames + depth, stacks[n]);
        stackDepths[n] = depth;
    }
}

void CountAllocation() {
    Count(allocations, libpulseAllocations);
}

std::int64_t NowNs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

using MutexLock = int (*)(pthread_mutex_t*);
MutexLock RealMutexLock() {
    static const auto real = reinterpret_cast<MutexLock>(::dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    return real;
}

} // namespace

extern "C" {
void* malloc(std::size_t size) {
    CountAllocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    CountAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    CountAllocation();
    return __libc_realloc(p, size);
}
void free(void* p) {
    if (p) Count(frees, libpulseFrees);
    __libc_free(p);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    CountAllocation();
    *out = __libc_memalign(alignment, size);
    return *out ? 0 : ENOMEM;
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    CountAllocation();
    return __libc_memalign(alignment, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    CountAllocation();
    return __libc_memalign(alignment, size);
}

int pthread_mutex_lock(pthread_mutex_t* mutex) {
    if (!OnWatchedThread() || ::pthread_mutex_trylock(mutex) != 0) {
        if (!OnWatchedThread()) return RealMutexLock()(mutex);
        const std::int64_t asked = NowNs();
        const int result = RealMutexLock()(mutex);
        const std::int64_t waited = NowNs() - asked;
        lockWaits.fetch_add(1, std::memory_order_relaxed);
        std::int64_t longest = longestLockWaitNs.load();
        while (waited > longest && !longestLockWaitNs.compare_exchange_weak(longest, waited)) {
        }
        return result;
    }
    return 0;
}
}

int main(int argc, char** argv) {
    using namespace tonegen;
    RealMutexLock();
    ::dl_iterate_phdr(FindOwnCode, nullptr);
    showLibpulse = std::getenv("FEED_TRACE_LIBPULSE") != nullptr;
    void* warm[1];
    ::backtrace(warm, 1); // loads what backtrace needs before anything is traced
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    platform::SteadyClock clock;
    platform::PulseSoundService sound;
    if (sound.CurrentState() != platform::PulseSoundService::State::Ready) {
        std::fprintf(stderr, "feed_thread_trace: no sound server\n");
        return 2;
    }
    TToneGen tone{sound.Output()};
    tone.SetLoop(true);
    tone.SetFrequency(800);
    // The stream is set up and has sounded once: from here on the thread only mixes.
    tone.Play();
    clock.Sleep(100);
    tone.Stop();
    clock.Sleep(300);

    std::int64_t longestHandOverNs = 0;
    const auto timed = [&](auto&& call) {
        const std::int64_t before = NowNs();
        call();
        longestHandOverNs = std::max(longestHandOverNs, NowNs() - before);
    };
    watched = sound.FeedThread();
    const std::int64_t end = NowNs() + static_cast<std::int64_t>(seconds * 1e9);
    int round = 0, starts = 0;
    while (NowNs() < end) {
        ++round;
        if (round % 5 == 0) tone.SetFrequency(round % 10 == 0 ? 800 : 600); // a new image
        {
            // A playback: ten dots of 40 ms.
            const platform::RhythmScope rhythm(clock);
            for (int i = 0; i < 10; ++i) {
                timed([&] { tone.Play(clock.EventMoment(platform::Schedule::Kind::Start)); });
                clock.Sleep(40);
                timed([&] { tone.Stop(clock.EventMoment(platform::Schedule::Kind::Stop)); });
                clock.Sleep(40);
                ++starts;
            }
        }
        // Key taps, each with the moment its key moved.
        for (int i = 0; i < 5; ++i) {
            timed([&] { tone.Play(clock.InputEventMoment(clock.TickCount())); });
            clock.Sleep(60);
            timed([&] { tone.Stop(clock.InputEventMoment(clock.TickCount())); });
            clock.Sleep(100);
            ++starts;
        }
    }
    clock.Sleep(500); // the last tones played out and pruned
    watched = 0;
    const double longestWaitMs = static_cast<double>(longestLockWaitNs.load()) / 1e6;
    const double longestHandOverMs = static_cast<double>(longestHandOverNs) / 1e6;
    std::printf("%.0f s, %d starts and as many stops, %d frequency changes, on the feed thread "
                "(%s): %ld allocations and %ld frees by the program's code, %ld and %ld inside "
                "libpulse; %ld waits for a lock (longest %.3f ms); longest hand-over of a "
                "start or stop %.3f ms\n",
                seconds, starts, round / 5, sound.FeedRealtime() ? "real-time" : "normal",
                allocations.load(), frees.load(), libpulseAllocations.load(), libpulseFrees.load(),
                lockWaits.load(), longestWaitMs, longestHandOverMs);
    for (int n = 0; n < std::min(stacksTaken.load(), Stacks); ++n) {
        std::printf("--- %s allocation or free %d\n", showLibpulse ? "libpulse's" : "the program's",
                    n);
        std::fflush(stdout);
        ::backtrace_symbols_fd(stacks[n], stackDepths[n], 1);
    }
    const bool clean = allocations == 0 && frees == 0 && longestWaitMs <= longestHandOverMs;
    return clean ? 0 : 1;
}
