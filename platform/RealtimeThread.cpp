// SPDX-License-Identifier: MIT
#include "platform/RealtimeThread.h"

#include <algorithm>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

void LimitRealtimeCpuTime() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_RTTIME, &limit) != 0) return;
    const auto wanted = static_cast<rlim_t>(RealtimeCpuLimitMicroseconds);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= wanted) return;
    limit.rlim_cur = wanted;
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > wanted) limit.rlim_max = wanted;
    ::setrlimit(RLIMIT_RTTIME, &limit);
}

bool MakeCallingThreadRealtime(int priority) {
    rlimit allowed{};
    if (::geteuid() != 0 && ::getrlimit(RLIMIT_RTPRIO, &allowed) == 0 &&
        allowed.rlim_cur != RLIM_INFINITY)
        priority = std::min(priority, static_cast<int>(allowed.rlim_cur));
    if (priority <= 0) return false;
    LimitRealtimeCpuTime();
    sched_param param{};
    param.sched_priority = priority;
    // Threads and processes started from it get normal scheduling again.
    return ::pthread_setschedparam(::pthread_self(), SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0;
}

namespace {
// Keeps threads started from the calling thread from inheriting its raised priority. Keeps
// the thread's policy and nice level; only marks it. Anyone may set the mark.
void ResetPriorityOfThreadsStartedLater() {
    const sched_param param{};
    ::sched_setscheduler(CallingThreadId(), SCHED_OTHER | SCHED_RESET_ON_FORK, &param);
}
} // namespace

bool RaiseCallingThreadNice(int nice) {
    ResetPriorityOfThreadsStartedLater();
    // On Linux PRIO_PROCESS with a thread id sets that thread alone.
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(CallingThreadId()), nice) == 0;
}

int CallingThreadNice() {
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(CallingThreadId()));
}

pid_t CallingThreadId() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

} // namespace platform
