// SPDX-License-Identifier: MIT
// The pile-up in the copying tab: several stations call at once, each its own pitch, speed
// and strength, through the noise; the learner types the call of one of them and presses
// Enter. The station answered leaves and another joins; one left unanswered gives up after
// a few calls. The pile-up ends after the calls chosen or when the learner stops it, and
// its score (right, wrong, missed, and the speed of the calls copied) is shown verdict
// first and kept in the history.
#pragma once

#include "curso/CoursePlayer.h"
#include "curso/Pileup.h"
#include "curso/Progress.h"

#include <QGroupBox>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTextBrowser;

namespace curso {

class PileupPanel : public QGroupBox {
    Q_OBJECT
public:
    // What the pile-up takes from the copying tab's settings when it starts.
    struct Settings {
        int frequency = 700;        // the receiver's pitch; callers lie around it
        int wordsPerMinute = 20;    // callers send near this speed
        std::optional<int> noiseDb; // the noise under the strongest caller; none: the usual
        int lesson = 1;             // kept with the round
    };

    // The pile-up sounds through `tone` and `sound`; its score is shown in `result`.
    // `settings` gives none when the pile-up cannot be heard now (it says why itself).
    PileupPanel(tonegen::TToneGen& tone, platform::ISoundService& sound,
                std::function<std::optional<Settings>()> settings, QTextBrowser* result,
                QWidget* parent = nullptr);

    bool Running() const { return pileup_.has_value(); }
    // Starts a pile-up, or ends the one running (and scores it).
    void StartOrStop();
    // Ends the pile-up running, if any, and scores it.
    void Stop();
    // The stations calling now (none when no pile-up runs).
    std::vector<PileupCaller> Calling() const;

signals:
    void started();                  // the copying round must be silent meanwhile
    void scored(const Round& round); // a pile-up with answers ended: keep it

private:
    using Steady = std::chrono::steady_clock;
    void NextCall();
    void CallEnded();
    void Answer();
    void ShowStatus();
    void ShowScore();

    std::function<std::optional<Settings>()> settings_;
    QTextBrowser* result_;
    CoursePlayer* player_;
    std::optional<Pileup> pileup_;
    Settings running_;
    std::uint64_t seed_;
    int call_ = 0;                    // the call sounding now, from 1
    std::vector<std::string> right_;  // calls answered right, in order
    std::vector<std::string> wrong_;  // answers that no station had
    std::vector<std::string> gaveUp_; // stations that gave up unanswered

    QPushButton* start_;
    QSpinBox* stations_;
    QSpinBox* calls_;
    QLineEdit* answer_;
    QLabel* status_;
};

} // namespace curso
