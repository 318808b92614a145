// SPDX-License-Identifier: MIT
#include "curso/CoursePlayer.h"

#include "platform/Schedule.h"

#include <algorithm>
#include <random>

namespace curso {

namespace {
using std::chrono::milliseconds;
// The first tone starts this long after Play: the window has answered the click by then.
constexpr milliseconds FirstDelay(50);
// How long before its start an element is handed over: the longest the window thread may
// be held up without a tone moving.
constexpr milliseconds HandAhead(150);

std::chrono::steady_clock::duration Seconds(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(s));
}
} // namespace

CoursePlayer::CoursePlayer(tonegen::TToneGen& tone, platform::ISoundService& sound, QObject* parent)
    : QObject(parent), tone_(tone), sound_(sound), seed_(std::random_device{}()) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &CoursePlayer::HandOver);
}

void CoursePlayer::Play(const std::vector<Element>& elements) {
    Stop();
    ++plays_;
    tones_.clear();
    Steady::time_point at = Steady::now() + FirstDelay;
    for (const Element& e : elements) {
        tones_.push_back({at, Seconds(e.tone)});
        at += Seconds(e.tone + e.gapAfter);
    }
    next_ = started_ = 0;
    playing_ = true;
    HandOver();
}

void CoursePlayer::PlayOnAir(std::string_view text, const Timing& timing, int frequency,
                             const BandConditions& conditions) {
    Stop();
    image_ = MakeRoundImage(text, timing, frequency, conditions, seed_++);
    // The service reads a large image before it can place it: it starts as late as a tone
    // handed over ahead would.
    const Steady::time_point start = Steady::now() + HandAhead;
    tones_.clear();
    Steady::time_point at = start + Seconds(image_.lead);
    for (const Element& e : Rhythm(text, timing)) {
        tones_.push_back({at, Seconds(e.tone)});
        at += Seconds(e.tone + e.gapAfter);
    }
    next_ = tones_.size(); // all handed over with the image
    PlayImageAt(start);
}

void CoursePlayer::PlayImage(RoundImage image) {
    Stop();
    image_ = std::move(image);
    tones_.clear();
    next_ = 0;
    PlayImageAt(Steady::now() + HandAhead);
}

void CoursePlayer::PlayImageAt(Steady::time_point start) {
    imageStart_ = start;
    started_ = 0;
    playing_ = true;
    const unsigned play = ++plays_;
    tone_.PresetVolume(); // the generator's volume, as its own tones have
    sound_.PlaySound(image_.bytes.data(), platform::SND_ASYNC | platform::SND_MEMORY,
                     platform::Schedule::Moment{start, true, false});
    const Steady::time_point end = start + Seconds(image_.seconds);
    QTimer::singleShot(std::chrono::ceil<milliseconds>(end - Steady::now()), Qt::PreciseTimer, this,
                       [this, play] {
                           if (playing_ && plays_ == play) Finish();
                       });
}

void CoursePlayer::Stop() {
    if (!playing_) return;
    timer_.stop();
    playing_ = false;
    tone_.Stop(std::nullopt);
    ReleaseImage();
    const Steady::time_point now = Steady::now();
    started_ = static_cast<std::size_t>(
        std::count_if(tones_.begin(), tones_.begin() + static_cast<std::ptrdiff_t>(next_),
                      [&](const Tone& t) { return t.start <= now; }));
}

void CoursePlayer::HandOver() {
    using platform::Schedule;
    const Steady::time_point now = Steady::now();
    while (next_ < tones_.size() && tones_[next_].start - HandAhead <= now) {
        Tone& tone = tones_[next_];
        bool continues = next_ > 0;
        if (now - tone.start >= Schedule::RhythmSlack) {
            // Handed over too late for its place: the rest moves with this tone.
            const Steady::duration late = now - tone.start;
            for (std::size_t i = next_; i < tones_.size(); ++i)
                tones_[i].start += late;
            continues = false;
        }
        tone_.Play(Schedule::Moment{tone.start, true, continues});
        tone_.Stop(Schedule::Moment{tone.start + tone.length, true, true});
        ++next_;
    }
    if (next_ < tones_.size()) {
        timer_.start(std::chrono::ceil<milliseconds>(tones_[next_].start - HandAhead - now));
        return;
    }
    // Finished once the last tone has ended.
    const Steady::time_point end =
        tones_.empty() ? now : tones_.back().start + tones_.back().length;
    if (end > now) {
        QTimer::singleShot(std::chrono::ceil<milliseconds>(end - now), Qt::PreciseTimer, this,
                           [this, end] {
                               if (playing_ && !tones_.empty() &&
                                   tones_.back().start + tones_.back().length == end)
                                   Finish();
                           });
        return;
    }
    Finish();
}

void CoursePlayer::Finish() {
    playing_ = false;
    started_ = tones_.size();
    ReleaseImage();
    emit finished();
}

void CoursePlayer::ReleaseImage() {
    // A round's image is tens of megabytes; the service made its own samples of it when it
    // was handed over, so nothing reads it once the round has stopped or ended.
    image_ = RoundImage{};
}

} // namespace curso
