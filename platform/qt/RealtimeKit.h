// SPDX-License-Identifier: MIT
// Real-time scheduling granted by the desktop's RealtimeKit (org.freedesktop.RealtimeKit1
// on the system bus), for a user whom the kernel does not allow it directly: the way
// PulseAudio and PipeWire clients get it on a desktop.
#pragma once

#include <sys/types.h>

namespace platform {

// Asks RealtimeKit to make a thread of this process real-time at `priority` (lowered to
// RealtimeKit's maximum). False, quietly, where there is no RealtimeKit or it refuses; the
// answer is awaited for at most half a second.
bool AskRealtimeKit(pid_t thread, int priority);

} // namespace platform
