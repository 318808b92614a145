// SPDX-License-Identifier: MIT
#include "curso/CoursePlayer.h"

#include "platform/Schedule.h"

namespace curso {

namespace {
// The first tone starts this long after Play: the window has laid itself out by then.
constexpr auto FirstDelay = std::chrono::milliseconds(50);
} // namespace

CoursePlayer::CoursePlayer(tonegen::TToneGen& tone, QObject* parent)
    : QObject(parent), tone_(tone) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &CoursePlayer::Next);
}

void CoursePlayer::Play(const std::vector<Element>& elements) {
    Stop();
    Steady::time_point at = Steady::now() + FirstDelay;
    for (const Element& e : elements) {
        events_.push_back({at, true});
        at += std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(e.tone));
        events_.push_back({at, false});
        at +=
            std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(e.gapAfter));
    }
    next_ = 0;
    Next();
}

void CoursePlayer::Stop() {
    timer_.stop();
    if (events_.empty()) return;
    events_.clear();
    tone_.Stop(std::nullopt);
}

void CoursePlayer::Next() {
    using platform::Schedule;
    while (next_ < events_.size()) {
        const Steady::time_point now = Steady::now();
        Event& event = events_[next_];
        if (event.at > now) {
            timer_.start(std::chrono::ceil<std::chrono::milliseconds>(event.at - now));
            return;
        }
        bool continues = next_ > 0;
        if (now - event.at >= Schedule::RhythmSlack) {
            continues = false;
            // Woken too late for its place: the rest moves with this event.
            const Steady::duration late = now - event.at;
            for (std::size_t i = next_; i < events_.size(); ++i)
                events_[i].at += late;
        }
        const Schedule::Moment moment{event.at, true, continues};
        if (event.start)
            tone_.Play(moment);
        else
            tone_.Stop(moment);
        ++next_;
    }
    events_.clear();
    emit finished();
}

} // namespace curso
