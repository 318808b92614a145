// SPDX-License-Identifier: MIT
// The one link to the sound server: a PulseAudio context on a threaded main loop.
//
// Callbacks run on the loop's thread; everything else takes the loop's lock (lock() and
// unlock(), for std::lock_guard) before touching the context. Every wait on the server
// has a deadline: a server that stopped answering (stopped, swapped out, hung) costs at
// most that long, after which the link counts as lost and the caller goes on silently.
// A lost or absent server is a state, not an error: the next use after a pause connects
// again.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_operation;

namespace platform {

class PulseContext {
public:
    enum class Link {
        Unconnected, // not tried yet
        Ready,       // connected and answering
        GivenUp,     // refused, absent or silent at the last try: silence until a later use
    };
    // How a wait for something the server sets up (the link, a stream) ended.
    enum class Setup {
        Ready,
        Refused, // the server said no
        Silent,  // no answer in time: the link has been dropped
    };

    static constexpr auto WaitLimit = std::chrono::milliseconds(250);
    static constexpr const char* NoAnswer = "the sound server does not answer";
    // How soon a connection is tried again after a failed one (on the sound service's setup
    // thread, never the window's). Not shorter: a server that has only just come back may
    // still be finding its pace (a null sink renders its first seconds in one block), and a
    // stream opened then has its timeline thrown off in the middle of a rhythm.
    static constexpr auto ReconnectInterval = std::chrono::seconds(1);

    // The server shows our streams under the application's name, with the icon named by
    // its id (the desktop entry's name).
    PulseContext(std::string applicationName, std::string applicationId);
    ~PulseContext();
    PulseContext(const PulseContext&) = delete;
    PulseContext& operator=(const PulseContext&) = delete;

    // The loop's thread: its kernel id, and whether it runs with real-time scheduling.
    pid_t LoopThread() const { return loopThread_; }
    bool LoopRealtime() const { return loopRealtime_; }
    void SetLoopRealtime() { loopRealtime_ = true; }
    void lock();
    void unlock();

    // Runs `work` on the loop's thread with the lock held, and returns when it is done.
    // Call without the lock. Without a running loop, nothing runs.
    void RunOnLoopThread(const std::function<void()>& work);

    // --- with the lock held ---

    Link State() const;
    pa_context* Context() const;
    pa_threaded_mainloop* Loop() const;
    // Connects when not connected and the last try is a while ago. True when ready.
    bool EnsureReady();
    // Connects when not connected, however recent the last try: for the program's end,
    // which has no later use to wait for. True when ready.
    bool ConnectNow();
    // Drops the link (the caller has dropped its streams first); says why once. A link that
    // was up stays open until the server answers a new one, or to the end (see the .cpp).
    void Drop(const char* why);
    // Waits until done() holds, or the deadline passes (false then).
    bool WaitUntil(const std::function<bool()>& done);
    // Waits until something the server sets up is ready or has failed. A server silent
    // past the deadline is dropped, after `dropStreams` (which must drop the caller's
    // streams on this link).
    Setup AwaitSetup(
        const std::function<bool()>& ready, const std::function<bool()>& failed,
        const std::function<void()>& dropStreams = [] {});
    // Waits for an operation (taking it over); false when it did not finish in time.
    bool Finish(pa_operation* operation);
    // Wakes the waiter: for callbacks.
    static void Signal(void* self);
    // PulseAudio takes back samples it has mixed when they are rewritten; PipeWire's
    // server does not.
    bool ServerRewinds() const { return !pipeWire_; }
    // PipeWire's session manager gives a new stream the volume it remembers for the
    // program, whatever the stream asked for when it connected.
    bool SessionOverridesStreamVolume() const { return pipeWire_; }
    const std::string& ApplicationId() const { return id_; }

private:
    struct Handles;
    bool Connect();
    void ReportSilence(const char* why);

    std::string name_;
    std::string id_;
    std::unique_ptr<Handles> handles_;
    std::chrono::steady_clock::time_point lastAttempt_{};
    bool reportedSilence_ = false;
    bool pipeWire_ = false;
    pid_t loopThread_ = 0;
    bool loopRealtime_ = false;
};

} // namespace platform
