// SPDX-License-Identifier: MIT
#include "platform/PulseContext.h"

#include "platform/RealtimeThread.h"

#include <pulse/pulseaudio.h>

#include <cerrno> // program_invocation_short_name: the messages name whichever program runs
#include <cstdio>

namespace platform {

namespace {
using Steady = std::chrono::steady_clock;

struct MainloopDeleter {
    void operator()(pa_threaded_mainloop* m) const { pa_threaded_mainloop_free(m); }
};
struct ContextDeleter {
    void operator()(pa_context* c) const {
        pa_context_set_state_callback(c, nullptr, nullptr);
        pa_context_disconnect(c);
        pa_context_unref(c);
    }
};
struct OperationDeleter {
    void operator()(pa_operation* o) const { pa_operation_unref(o); }
};
struct ProplistDeleter {
    void operator()(pa_proplist* p) const { pa_proplist_free(p); }
};
} // namespace

struct PulseContext::Handles {
    std::unique_ptr<pa_threaded_mainloop, MainloopDeleter> loop;
    std::unique_ptr<pa_context, ContextDeleter> context;
    // A link given up while the server did not answer. Closing it then would leave the
    // server, once it runs again, to take in our queued samples and the closing in one
    // go, and PulseAudio 16 can abort on that (a race over the shared memory the samples
    // came in). So it stays open, its stream closed, until the server answers a new link.
    std::unique_ptr<pa_context, ContextDeleter> givenUp;
    // Work handed to the loop's thread: one event made at the start and enabled for each
    // piece of work, so that the real-time thread frees nothing per piece (a new event
    // each time would be freed there).
    pa_defer_event* handOver = nullptr;
    const std::function<void()>* work = nullptr;
    bool workDone = false;
};

PulseContext::PulseContext(std::string applicationName, std::string applicationId)
    : name_(std::move(applicationName)), id_(std::move(applicationId)),
      handles_(std::make_unique<Handles>()) {
    handles_->loop.reset(pa_threaded_mainloop_new());
    if (!handles_->loop || pa_threaded_mainloop_start(handles_->loop.get()) < 0) {
        handles_->loop.reset();
        ReportSilence("cannot start the sound thread");
        return;
    }
    lock();
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(handles_->loop.get());
    handles_->handOver = api->defer_new(
        api,
        [](pa_mainloop_api* a, pa_defer_event* e, void* self) {
            // On the loop's thread, with the lock held.
            auto* h = static_cast<PulseContext*>(self)->handles_.get();
            a->defer_enable(e, 0);
            (*h->work)();
            h->workDone = true;
            Signal(self);
        },
        this);
    if (handles_->handOver) api->defer_enable(handles_->handOver, 0);
    unlock();
    // The loop's thread refills the server's queue: it asks for real-time scheduling
    // itself, and names itself for whoever grants it otherwise (see RealtimeThread.h).
    RunOnLoopThread([this] {
        loopThread_ = CallingThreadId();
        loopRealtime_ = MakeCallingThreadRealtime(SoundThreadPriority);
    });
}

void PulseContext::RunOnLoopThread(const std::function<void()>& work) {
    if (!handles_->loop || !handles_->handOver) return;
    lock();
    handles_->work = &work;
    handles_->workDone = false;
    pa_threaded_mainloop_get_api(handles_->loop.get())->defer_enable(handles_->handOver, 1);
    // Our own thread runs it next, whatever the server does; the wait lets go of the lock.
    while (!handles_->workDone)
        pa_threaded_mainloop_wait(handles_->loop.get());
    handles_->work = nullptr;
    unlock();
}

PulseContext::~PulseContext() {
    if (!handles_->loop) return;
    lock();
    handles_->context.reset();
    handles_->givenUp.reset();
    if (handles_->handOver)
        pa_threaded_mainloop_get_api(handles_->loop.get())->defer_free(handles_->handOver);
    unlock();
    pa_threaded_mainloop_stop(handles_->loop.get());
}

void PulseContext::lock() {
    if (handles_->loop) pa_threaded_mainloop_lock(handles_->loop.get());
}
void PulseContext::unlock() {
    if (handles_->loop) pa_threaded_mainloop_unlock(handles_->loop.get());
}

pa_context* PulseContext::Context() const {
    return handles_->context.get();
}
pa_threaded_mainloop* PulseContext::Loop() const {
    return handles_->loop.get();
}

PulseContext::Link PulseContext::State() const {
    if (handles_->context && pa_context_get_state(handles_->context.get()) == PA_CONTEXT_READY)
        return Link::Ready;
    return lastAttempt_ == Steady::time_point{} ? Link::Unconnected : Link::GivenUp;
}

void PulseContext::Signal(void* self) {
    pa_threaded_mainloop_signal(static_cast<PulseContext*>(self)->Loop(), 0);
}

void PulseContext::ReportSilence(const char* why) {
    if (reportedSilence_) return;
    reportedSilence_ = true;
    std::fprintf(stderr, "%s: no sound server (%s); going on without sound\n",
                 program_invocation_short_name, why);
}

bool PulseContext::WaitUntil(const std::function<bool()>& done) {
    if (!handles_->loop || !handles_->context) return done();
    // One deadline: the loop's own timer, which wakes this wait whatever the server does.
    // (A second clock for the same deadline could read "not yet" after the timer fired,
    // and nothing would wake the wait again.)
    struct Deadline {
        PulseContext* self;
        bool passed = false;
    } deadline{this};
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(handles_->loop.get());
    pa_time_event* timer = pa_context_rttime_new(
        handles_->context.get(),
        pa_rtclock_now() + static_cast<pa_usec_t>(std::chrono::microseconds(WaitLimit).count()),
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* userdata) {
            auto* d = static_cast<Deadline*>(userdata);
            d->passed = true;
            Signal(d->self);
        },
        &deadline);
    if (!timer) return done(); // no way to bound the wait: do not begin it
    bool finished = true;
    while (!done()) {
        if (deadline.passed) {
            finished = false;
            break;
        }
        pa_threaded_mainloop_wait(handles_->loop.get());
    }
    api->time_free(timer);
    return finished;
}

PulseContext::Setup PulseContext::AwaitSetup(const std::function<bool()>& ready,
                                             const std::function<bool()>& failed,
                                             const std::function<void()>& dropStreams) {
    if (!WaitUntil([&] { return ready() || failed(); })) {
        dropStreams();
        Drop(NoAnswer);
        return Setup::Silent;
    }
    return ready() ? Setup::Ready : Setup::Refused;
}

bool PulseContext::Finish(pa_operation* operation) {
    std::unique_ptr<pa_operation, OperationDeleter> op(operation);
    if (!op) return false;
    const bool finished = WaitUntil([&] {
        return pa_operation_get_state(op.get()) != PA_OPERATION_RUNNING || State() != Link::Ready;
    });
    if (!finished) pa_operation_cancel(op.get());
    return finished && pa_operation_get_state(op.get()) == PA_OPERATION_DONE;
}

void PulseContext::Drop(const char* why) {
    // Only a link that was up has samples on the way; one that never came up goes at once.
    if (State() == Link::Ready && !handles_->givenUp)
        handles_->givenUp = std::move(handles_->context);
    handles_->context.reset();
    lastAttempt_ = Steady::now();
    ReportSilence(why);
}

bool PulseContext::EnsureReady() {
    if (State() == Link::Ready) return true;
    if (!handles_->loop) return false;
    if (lastAttempt_ != Steady::time_point{} && Steady::now() - lastAttempt_ < ReconnectInterval)
        return false;
    return Connect();
}

bool PulseContext::ConnectNow() {
    if (State() == Link::Ready) return true;
    return handles_->loop && Connect();
}

bool PulseContext::Connect() {
    lastAttempt_ = Steady::now();
    handles_->context.reset();
    std::unique_ptr<pa_proplist, ProplistDeleter> properties(pa_proplist_new());
    pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_NAME, name_.c_str());
    pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_ID, id_.c_str());
    pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_ICON_NAME, id_.c_str());
    handles_->context.reset(pa_context_new_with_proplist(
        pa_threaded_mainloop_get_api(handles_->loop.get()), name_.c_str(), properties.get()));
    pa_context* context = handles_->context.get();
    if (!context) return false;
    pa_context_set_state_callback(
        context, [](pa_context*, void* self) { Signal(self); }, this);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        Drop(pa_strerror(pa_context_errno(context)));
        return false;
    }
    const Setup setup =
        AwaitSetup([&] { return pa_context_get_state(context) == PA_CONTEXT_READY; },
                   [&] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)); });
    if (setup == Setup::Refused) Drop(pa_strerror(pa_context_errno(context)));
    if (setup != Setup::Ready) return false;
    // Which server: PipeWire's does not rewind, so tones there start past what it took,
    // and its session manager overrides a stream's volume (see sound/VolumeRecord.h).
    // A cancelled operation never calls back, so the answer may live on this stack.
    struct Answer {
        PulseContext* self;
        std::string server;
    } answer{this, {}};
    // A server that does not say in time which it is counts as silent, like one that does
    // not take the link: taken for PulseAudio, a PipeWire server would get the program's
    // volume only as streams connect, which its session manager overrides, and the user's
    // would go unrecorded.
    if (!Finish(pa_context_get_server_info(
            context,
            [](pa_context*, const pa_server_info* info, void* userdata) {
                auto* a = static_cast<Answer*>(userdata);
                if (info && info->server_name) a->server = info->server_name;
                Signal(a->self);
            },
            &answer))) {
        Drop(NoAnswer);
        return false;
    }
    pipeWire_ = answer.server.find("PipeWire") != std::string::npos;
    handles_->givenUp.reset(); // the server answers again: the old link can close safely
    if (reportedSilence_)
        std::fprintf(stderr, "%s: sound server found; sound is back\n",
                     program_invocation_short_name);
    reportedSilence_ = false;
    return true;
}

} // namespace platform
