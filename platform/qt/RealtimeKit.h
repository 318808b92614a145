// SPDX-License-Identifier: MIT
// Real-time scheduling and high priority granted by the desktop's RealtimeKit
// (org.freedesktop.RealtimeKit1 on the system bus), for a user whom the kernel does not
// allow them directly: the way PulseAudio and PipeWire clients get them on a desktop.
#pragma once

#include <sys/types.h>

namespace platform {

// Asks RealtimeKit to make a thread of this process real-time at `priority` (lowered to
// RealtimeKit's maximum). False, quietly, where there is no RealtimeKit or it refuses; the
// answer is awaited for at most half a second.
bool AskRealtimeKit(pid_t thread, int priority);

// Asks RealtimeKit to give a thread of this process the nice level `nice` (raised to
// RealtimeKit's least). False, quietly, as above.
bool AskRealtimeKitHighPriority(pid_t thread, int nice);

} // namespace platform
