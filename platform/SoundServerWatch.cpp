// SPDX-License-Identifier: MIT
#include "platform/SoundServerWatch.h"

#include <pulse/pulseaudio.h>

#include <optional>

namespace platform {

struct SoundServerWatch::Impl {
    std::string name;
    std::function<void(bool)> changed;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_time_event* timer = nullptr; // the next try, or the deadline of the present one
    std::optional<bool> told;

    pa_mainloop_api* Api() const { return pa_threaded_mainloop_get_api(loop); }

    void Tell(bool available) {
        if (told == available) return;
        told = available;
        changed(available);
    }

    void DropContext() {
        if (!context) return;
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }

    // Arms the one timer: a retry without a server, a deadline while one is asked.
    void ArmTimer(std::chrono::microseconds after) {
        timeval when{};
        pa_gettimeofday(&when);
        pa_timeval_add(&when, static_cast<pa_usec_t>(after.count()));
        if (timer)
            Api()->time_restart(timer, &when);
        else
            timer = Api()->time_new(Api(), &when, &Impl::OnTimer, this);
    }
    void DisarmTimer() {
        if (timer) Api()->time_restart(timer, nullptr);
    }

    // On the loop's thread (or under its lock).
    void Connect() {
        DropContext();
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, name.c_str());
        context = pa_context_new_with_proplist(Api(), name.c_str(), properties);
        pa_proplist_free(properties);
        if (!context) return Absent();
        pa_context_set_state_callback(context, &Impl::OnState, this);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return Absent();
        ArmTimer(AnswerLimit);
    }

    void Absent() {
        DropContext();
        Tell(false);
        ArmTimer(ReconnectInterval);
    }

    static void OnState(pa_context* c, void* self) {
        auto* d = static_cast<Impl*>(self);
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY:
            d->DisarmTimer(); // a server that answers closes the link when it goes: no polling
            d->Tell(true);
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            // Not dropped inside its own callback: the timer does it, at once.
            d->Tell(false);
            d->ArmTimer(std::chrono::microseconds(0));
            break;
        default:
            break;
        }
    }

    static void OnTimer(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
        auto* d = static_cast<Impl*>(self);
        d->DisarmTimer();
        if (!d->context) return d->Connect();
        const pa_context_state_t state = pa_context_get_state(d->context);
        if (state == PA_CONTEXT_READY) return;
        if (PA_CONTEXT_IS_GOOD(state)) {
            // Still being set up past the limit: a server that stands still is no sound.
            // The link stays asked for; its answer, if it comes, says sound is back.
            d->Tell(false);
            return d->ArmTimer(ReconnectInterval);
        }
        // The link failed: the next try after the interval, not in a loop.
        d->DropContext();
        d->ArmTimer(ReconnectInterval);
    }
};

SoundServerWatch::SoundServerWatch(std::string applicationName, std::function<void(bool)> changed)
    : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.name = std::move(applicationName);
    d.changed = std::move(changed);
    d.loop = pa_threaded_mainloop_new();
    if (!d.loop) return;
    pa_threaded_mainloop_set_name(d.loop, "sound-watch");
    pa_threaded_mainloop_lock(d.loop);
    d.Connect();
    pa_threaded_mainloop_unlock(d.loop);
    if (pa_threaded_mainloop_start(d.loop) < 0) {
        d.DropContext();
        d.changed(false);
    }
}

SoundServerWatch::~SoundServerWatch() {
    Impl& d = *impl_;
    if (!d.loop) return;
    pa_threaded_mainloop_stop(d.loop);
    d.DropContext();
    if (d.timer) d.Api()->time_free(d.timer);
    pa_threaded_mainloop_free(d.loop);
}

} // namespace platform
