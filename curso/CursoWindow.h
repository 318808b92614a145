// SPDX-License-Identifier: MIT
// QUIVEL Curso's window: copying (Receber) and sending (Transmitir) in two tabs.
#pragma once

#include "curso/CoursePlayer.h"
#include "curso/KeyDecoder.h"
#include "curso/Progress.h"
#include "platform/Clock.h"
#include "platform/SoundService.h"
#include "tonegen/ToneGen.h"

#include <QWidget>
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

namespace curso {

class CursoWindow : public QWidget {
    Q_OBJECT
public:
    // `progressPath`: where the progress is kept; none keeps it for this session only.
    CursoWindow(platform::SoundOutput sound, platform::IClock& clock,
                std::optional<std::string> progressPath, QWidget* parent = nullptr);
    ~CursoWindow() override;

    // What the copying round sends, once started (for the export and for tests).
    const std::string& RoundText() const { return roundText_; }

private:
    void BuildCopyTab(QWidget* tab);
    void BuildSendTab(QWidget* tab);
    void ShowLoadNotice(const LoadedProgress& loaded);
    void ApplyProgress();
    void TakeSettings();
    void Save();
    Timing CurrentTiming() const;
    std::string NewRoundText();
    void StartOrStopRound();
    void RoundEnded();
    void Correct();
    void NextLesson();
    void Export();
    void NewSendGroup();
    void KeyPressed(unsigned long stamp);
    void KeyReleased(unsigned long stamp);
    void ShowReading(bool final);
    platform::When KeyMoment(unsigned long stamp, double& seconds);

    platform::IClock& clock_;
    std::unique_ptr<tonegen::TToneGen> tone_;
    CoursePlayer* player_;
    std::optional<std::string> progressPath_;
    bool saveAllowed_ = true;
    Progress progress_;
    std::mt19937 random_;
    std::vector<std::string> words_, callSigns_;
    std::string roundText_;

    QTabWidget* tabs_;
    QLabel* notice_;
    QSpinBox* lesson_;
    QLabel* lessonCharacters_;
    QSpinBox* wpm_;
    QSpinBox* effectiveWpm_;
    QSpinBox* frequency_;
    QSpinBox* minutes_;
    QComboBox* content_;
    QPushButton* start_;
    QPlainTextEdit* copy_;
    QPushButton* correct_;
    QPlainTextEdit* copyResult_;
    QPushButton* nextLesson_;
    QPushButton* export_;

    QLabel* sendGroup_;
    QLineEdit* keyField_;
    QPlainTextEdit* sendResult_;
    QPushButton* newGroup_;
    std::string sendText_;
    std::vector<Press> presses_;
    std::optional<double> downAt_;
};

} // namespace curso
