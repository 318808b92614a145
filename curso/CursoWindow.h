// SPDX-License-Identifier: MIT
// QUIVEL Curso's window: copying (Receber), sending (Transmitir) and the learner's history
// (Progresso) in three tabs.
//
// What the learner chooses and scores is saved as it happens (a moment after a setting
// changes, at once after a round is corrected) and merged with what other windows saved,
// so no window's close or crash loses another's work. A save that fails is said in a line
// over the tabs, with a retry and a save elsewhere; closing with unsaved work asks first.
#pragma once

#include "curso/BackgroundSave.h"
#include "curso/Content.h"
#include "curso/CoursePlayer.h"
#include "curso/Koch.h"
#include "curso/Progress.h"
#include "platform/Clock.h"
#include "platform/SoundService.h"
#include "tonegen/ToneGen.h"

#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTextBrowser;
class QTimer;

namespace platform {
class NoSoundLine;
}

namespace curso {

class ConditionsBox;
class PileupPanel;
class ProgressView;

class CursoWindow : public QWidget {
    Q_OBJECT
public:
    // `progressPath`: where the progress is kept; none keeps it for this session only.
    CursoWindow(platform::SoundOutput sound, platform::IClock& clock,
                std::optional<std::string> progressPath, QWidget* parent = nullptr);
    ~CursoWindow() override;

    // What the copying round sends, once started (for the export and for tests).
    const std::string& RoundText() const { return roundText_; }
    // Whether a sound server answers: without one a line says so, and a round or the
    // lesson's characters asked for say that nothing would sound instead of starting.
    void ShowSoundAvailable(bool available);
    // The program is ending on a signal: closing makes one more try to save and asks
    // nothing. Whatever way the window goes, what could not be saved is said on standard
    // error, in the file's own form.
    void EndNow();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildCopyTab(QWidget* tab);
    void ShowLoadNotice(const LoadedProgress& loaded);
    void ApplyProgress();
    void TakeSettings();
    // Starts a save on its own thread; one asked for while another runs follows it.
    void Save();
    void SaveSoon();
    void KeepRound(const Round& round);
    // The history as the window shows it: the saved one and the rounds not saved yet.
    Progress Shown() const;
    void ShowHistory();
    // Applies a save's outcome; `goOn` runs a save asked for meanwhile.
    void TakeSaveResult(SaveResult result, bool goOn);
    // The save under way finished and, with something still unsaved, one more try that
    // waits for a lock only a moment; true when nothing is left unsaved.
    bool SaveBeforeEnding();
    void SayWhatIsNotSaved();
    void SaveElsewhere();
    void ShowNotice(const QString& text, bool offerRetry, bool offerElsewhere);
    void ShowTimeLeft();
    void ListenToLesson();
    void ListenToNextCharacter();
    Timing CurrentTiming() const;
    std::string NewRoundText();
    void StartOrStopRound();
    // True with sound; without, says that nothing would sound.
    bool SoundAvailable();
    void RoundEnded();
    void Correct();
    void NextLesson();
    void Export();

    platform::IClock& clock_;
    std::unique_ptr<tonegen::TToneGen> tone_;
    CoursePlayer* player_;
    std::optional<std::string> progressPath_;
    bool saveAllowed_ = true;
    bool dirty_ = false;           // settings or rounds not yet in the file
    bool applying_ = false;        // the boxes are being set from the progress
    bool ending_ = false;          // a signal ends the program: ask nothing
    bool endTried_ = false;        // the last try was made
    unsigned changes_ = 0;         // settings chosen and rounds kept, counted
    unsigned savingChanges_ = 0;   // ... when the save under way began
    std::size_t savingRounds_ = 0; // the pending rounds it takes
    bool saveAgain_ = false;       // asked for while a save was under way
    bool lockWaitSaid_ = false;    // the notice says the lock is held elsewhere
    bool distrustSaid_ = false;    // an untrusted lock was said once
    QString savedElsewhere_;       // said once the save to the chosen place is done
    BackgroundSave saver_;
    Progress progress_;                // this window's settings and the saved history it knows
    std::vector<Round> pendingRounds_; // scored here, not yet in the file
    std::string carryHistoryFrom_;     // a new place to save takes the history kept here
    QTimer* saveTimer_;
    std::mt19937 random_;
    ContentKind roundKind_ = ContentKind::Groups; // what the last round played
    QString roundNotice_; // why it played other than what was chosen; empty when it did not
    // The lesson and speeds the last round was played at: its score and pass are for them,
    // whatever the boxes show by the time it is corrected.
    struct RoundSettings {
        int lesson = FirstLesson;
        int wordsPerMinute = 0;
        int effectiveWordsPerMinute = 0;
    };
    RoundSettings roundSettings_;
    // The round's score, made once at its first Corrigir: a later Corrigir shows it again,
    // so that copying the answer from the sheet cannot make a second, better score.
    std::optional<CopyScore> roundScore_;
    std::string scoredCopy_; // the copy that score was made from
    std::string roundText_;

    QTabWidget* tabs_;
    QWidget* noticeBar_;
    QLabel* notice_;
    platform::NoSoundLine* noSound_;
    QPushButton* retrySave_;
    QPushButton* saveElsewhere_;
    QSpinBox* lesson_;
    QLabel* lessonCharacters_;
    QSpinBox* wpm_;
    QSpinBox* effectiveWpm_;
    QSpinBox* frequency_;
    QSpinBox* minutes_;
    QComboBox* content_;
    ConditionsBox* conditions_;
    QPushButton* start_;
    QPushButton* listen_;
    QLabel* timeLeft_;
    QTimer* timeLeftTimer_;
    std::chrono::steady_clock::time_point roundEnds_;
    QPlainTextEdit* copy_;
    QPushButton* correct_;
    QTextBrowser* copyResult_;
    QLabel* listening_;
    std::string listenQueue_;
    QPushButton* nextLesson_;
    QPushButton* export_;
    PileupPanel* pileup_;
    ProgressView* progressView_;
};

} // namespace curso
