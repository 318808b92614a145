// SPDX-License-Identifier: MIT
#include "platform/qt/WindowThreadPriority.h"

#include "platform/RealtimeThread.h"
#include "platform/qt/RealtimeKit.h"

namespace platform {

// Tries the kernel first and turns to RealtimeKit only when that is refused, reporting which one
// granted the priority. It acts on the calling thread, so the window thread must make the call
// itself.
WindowPriority RaiseWindowThread() {
    if (RaiseCallingThreadNice(WindowThreadNice)) return WindowPriority::ByKernel;
    if (AskRealtimeKitHighPriority(CallingThreadId(), WindowThreadNice))
        return WindowPriority::ByRealtimeKit;
    return WindowPriority::Normal;
}

const char* Name(WindowPriority priority) {
    switch (priority) {
    case WindowPriority::ByKernel:
        return "kernel";
    case WindowPriority::ByRealtimeKit:
        return "realtimekit";
    case WindowPriority::Normal:
        break;
    }
    return "normal";
}

} // namespace platform
