// SPDX-License-Identifier: MIT
// Raised scheduling for the threads that time sound, the way desktop audio programs get it.
//
// On a busy computer a thread of normal priority may wait tens of milliseconds, now and
// then hundreds, for a processor; the one that refills the server's queue must not. The
// kernel grants round-robin real-time scheduling directly where RLIMIT_RTPRIO allows it (or
// to root); elsewhere a desktop's RealtimeKit grants it (platform/qt/RealtimeKit.h). Both
// come with a limit on the CPU time a real-time thread may take without blocking
// (RLIMIT_RTTIME), so that a thread gone wrong cannot freeze the machine.
//
// The window thread receives the keys and times a playback, so it too must not wait behind
// busy processes; but it also lays out and paints, which may run long, so it gets a high
// priority among normal threads (a negative nice level) rather than real time: under the
// real-time CPU limit a long layout would end the program.
#pragma once

#include <sys/types.h>

namespace platform {

// The real-time priority asked for: below the sound servers' own (PulseAudio 5, PipeWire
// higher), above every thread of normal priority.
inline constexpr int SoundThreadPriority = 4;
// What a real-time thread may run without blocking before the kernel stops it.
inline constexpr long RealtimeCpuLimitMicroseconds = 200'000;

// Sets the process's RLIMIT_RTTIME to the limit above, unless a lower one is set.
void LimitRealtimeCpuTime();

// Makes the calling thread round-robin real-time at `priority`, lowered to what
// RLIMIT_RTPRIO allows; false where the kernel refuses (then nothing changed).
bool MakeCallingThreadRealtime(int priority);

// The nice level asked for the window thread: that of the sound servers' own high-priority
// threads, and within what RealtimeKit grants by default (-15).
inline constexpr int WindowThreadNice = -11;

// Gives the calling thread the nice level `nice` where the kernel allows it (RLIMIT_NICE,
// or the right to raise priority); false where it refuses. Either way threads started from
// the calling thread later start at normal priority: only the thread asked for is raised.
bool RaiseCallingThreadNice(int nice);

// The nice level of the calling thread.
int CallingThreadNice();

// The calling thread's kernel id, for a RealtimeKit request.
pid_t CallingThreadId();

} // namespace platform
