// SPDX-License-Identifier: MIT
#include "platform/RealtimeThread.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace platform;

TEST(ThreadPriority, RaisesTheCallingThreadAloneAndNotThreadsItStartsLater) {
    const int before = CallingThreadNice();
    int raised = 0, sibling = 0, startedLater = 0;
    bool allowed = false;
    std::thread window([&] {
        allowed = RaiseCallingThreadNice(WindowThreadNice);
        raised = CallingThreadNice();
        std::thread([&] { startedLater = CallingThreadNice(); }).join();
    });
    window.join();
    std::thread([&] { sibling = CallingThreadNice(); }).join();
    if (!allowed) GTEST_SKIP() << "this user may not raise a thread's priority";
    EXPECT_EQ(raised, WindowThreadNice);
    EXPECT_EQ(startedLater, before) << "a thread started by the raised one inherited its level";
    EXPECT_EQ(sibling, before);
    EXPECT_EQ(CallingThreadNice(), before);
}

// An ordinary user: raised where RLIMIT_NICE allows the level, refused (and left as it
// was) where it does not. Run in a child that gives up root, so the test needs root.
TEST(ThreadPriority, AnOrdinaryUserIsRaisedOnlyAsFarAsRlimitNiceAllows) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become an ordinary user";
    struct Case {
        rlim_t rlimitNice; // the kernel allows nice levels down to 20 - this
        bool raised;
    };
    for (const Case c : {Case{0, false}, Case{20 - WindowThreadNice, true}}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit limit{c.rlimitNice, c.rlimitNice};
            // Raising the hard limit takes a right a container may not grant.
            if (::setrlimit(RLIMIT_NICE, &limit) != 0) ::_exit(4);
            if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
                ::_exit(3);
            const int before = CallingThreadNice();
            const bool raised = RaiseCallingThreadNice(WindowThreadNice);
            const int after = CallingThreadNice();
            if (raised != c.raised) ::_exit(1);
            ::_exit(after == (raised ? WindowThreadNice : before) ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 4) {
            std::printf("RLIMIT_NICE %ju cannot be set here: not tried\n",
                        static_cast<std::uintmax_t>(c.rlimitNice));
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << "RLIMIT_NICE " << c.rlimitNice << ": 1 wrong answer, 2 wrong level, 3 no user";
    }
}
