// SPDX-License-Identifier: MIT
// A high priority for the window thread, which receives the keys and times every rhythm:
// asked of the kernel, else of the desktop's RealtimeKit (see platform/RealtimeThread.h).
#pragma once

namespace platform {

// How the window thread's priority was raised, if at all.
enum class WindowPriority { Normal, ByKernel, ByRealtimeKit };

// Raises the calling thread to WindowThreadNice, where the kernel or RealtimeKit allows it;
// goes on quietly at normal priority where both refuse. Threads it starts later run at
// normal priority.
WindowPriority RaiseWindowThread();

// "normal", "kernel" or "realtimekit".
const char* Name(WindowPriority priority);

} // namespace platform
