// SPDX-License-Identifier: MIT
// Sounds a text's elements through the tone generator, each start and stop handed to the
// sound service with the exact moment it is for.
//
// The window thread is not blocked: a precise timer wakes it a little before each event,
// and the event carries its scheduled moment, so the service places it to the frame
// however late the wake-up (within the service's rhythm slack). A wake-up later than that
// moves the rest of the text by as much: a longer gap, never a shorter one.
#pragma once

#include "curso/Timing.h"
#include "tonegen/ToneGen.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <vector>

namespace curso {

class CoursePlayer : public QObject {
    Q_OBJECT
public:
    explicit CoursePlayer(tonegen::TToneGen& tone, QObject* parent = nullptr);

    void Play(const std::vector<Element>& elements);
    void Stop();
    bool Playing() const { return !events_.empty(); }

signals:
    void finished();

private:
    using Steady = std::chrono::steady_clock;
    struct Event {
        Steady::time_point at;
        bool start;
    };
    void Next();

    tonegen::TToneGen& tone_;
    QTimer timer_;
    std::vector<Event> events_;
    std::size_t next_ = 0;
};

} // namespace curso
