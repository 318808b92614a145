// SPDX-License-Identifier: MIT
#include "curso/CursoWindow.h"

#include "curso/ConditionsBox.h"
#include "curso/Content.h"
#include "curso/ControlTips.h"
#include "curso/CursoGuide.h"
#include "curso/Export.h"
#include "curso/ExportDialog.h"
#include "curso/Groups.h"
#include "curso/History.h"
#include "curso/Koch.h"
#include "curso/PileupPanel.h"
#include "curso/ProgressView.h"
#include "curso/Score.h"
#include "curso/ScoreSheet.h"
#include "curso/ScrollingPage.h"
#include "curso/SendTab.h"
#include "platform/qt/Announce.h"
#include "platform/qt/ComboChoice.h"
#include "platform/qt/HelpWindow.h"
#include "platform/qt/NoSoundLine.h"
#include "platform/qt/WindowStyle.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace curso {

namespace {

// The content box's items, in order.
constexpr ContentKind ContentKinds[] = {ContentKind::Groups, ContentKind::Words,
                                        ContentKind::CallSigns, ContentKind::Qso};

// The clamp keeps any index within the array: the -1 a combo box gives when nothing is selected
// becomes Groups, and one past the end becomes Qso.
ContentKind KindAt(int index) {
    return ContentKinds[std::clamp(index, 0, static_cast<int>(std::size(ContentKinds)) - 1)];
}

// A setting chosen is saved this long after, so that a spin box run up and down is one save.
constexpr std::chrono::milliseconds SaveDelay(1000);
// At the end, the last try waits this long for a lock another program holds.
constexpr std::chrono::milliseconds FinalLockWait(500);

// "KMR" becomes "K M R". The spaces also give the word-wrapped lesson label places to break its
// line. Each byte is taken as one Latin-1 character, so the input has to be single-byte text.
QString Spaced(std::string_view characters) {
    QString out;
    for (const char c : characters) {
        if (!out.isEmpty()) out += QLatin1Char(' ');
        out += QLatin1Char(c);
    }
    return out;
}

// Columns of the score sheet that fit the result box in its monospaced font.
std::size_t SheetColumns(const QWidget& box) {
    // The box's width less 40 pixels, divided by the width of an M: 640 pixels with an 8 pixel
    // letter give (640 - 40) / 8 = 75 columns. A very narrow box still gets 10, and a font
    // reporting no width cannot cause a division by zero.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const int width = QFontMetrics(mono).horizontalAdvance(QLatin1Char('M'));
    return static_cast<std::size_t>(std::max(10, (box.width() - 40) / std::max(1, width)));
}

// One decimal, written as the default locale does: 7.5 reads "7,5" where the comma is the decimal
// mark.
QString Number(double value) {
    return QLocale().toString(value, 'f', 1);
}

// The box has no parent until a layout takes it. Its range also binds setValue(), which moves a
// value outside it to the nearest limit. The name serves screen readers and is the key by which
// AddControlTips() finds the tip.
QSpinBox* SpinBox(int least, int most, const QString& name) {
    auto* box = new QSpinBox;
    box->setRange(least, most);
    box->setAccessibleName(name);
    return box;
}

} // namespace

// The order here matters. The tone generator comes before the player and the tabs that refer to
// it, the widgets before the progress is loaded, since the load may need the notice bar, and the
// progress before the boxes, the history and the first sending text, which are filled from it.
// Tips, spoken choices and the help key come last, when the children they look for exist.
CursoWindow::CursoWindow(platform::SoundOutput sound, platform::IClock& clock,
                         std::optional<std::string> progressPath, QWidget* parent)
    : QWidget(parent), clock_(clock), tone_(std::make_unique<tonegen::TToneGen>(sound)),
      progressPath_(std::move(progressPath)), random_(std::random_device{}()) {
    setWindowTitle(QStringLiteral("QUIVEL Curso"));
    platform::ShowFocusAlways();
    // CoursePlayer ends each tone with a Stop of its own, handed over together with the Play, so
    // the generator is set to loop rather than to fix the length of a tone itself.
    tone_->SetDuration(1000);
    tone_->SetLoop(true);
    tone_->SetAMAmplitude(0);
    player_ = new CoursePlayer(*tone_, sound.sound, this);
    connect(player_, &CoursePlayer::finished, this, &CursoWindow::RoundEnded);

    saveTimer_ = new QTimer(this);
    saveTimer_->setSingleShot(true);
    saveTimer_->setInterval(SaveDelay);
    connect(saveTimer_, &QTimer::timeout, this, [this] { Save(); });

    auto* layout = new QVBoxLayout(this);
    noSound_ = new platform::NoSoundLine;
    layout->addWidget(noSound_);
    noticeBar_ = new QWidget;
    auto* noticeRow = new QHBoxLayout(noticeBar_);
    noticeRow->setContentsMargins(0, 0, 0, 0);
    notice_ = new QLabel;
    notice_->setWordWrap(true);
    // Selectable by keyboard and reachable with Tab, so that a path or an error in the notice can
    // be read again and copied without a mouse.
    notice_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    notice_->setFocusPolicy(Qt::TabFocus);
    retrySave_ = new QPushButton(QStringLiteral("Tentar de novo"));
    saveElsewhere_ = new QPushButton(QStringLiteral("Guardar em outro l&ugar…"));
    noticeRow->addWidget(notice_, 1);
    noticeRow->addWidget(retrySave_);
    noticeRow->addWidget(saveElsewhere_);
    noticeBar_->hide();
    layout->addWidget(noticeBar_);
    connect(retrySave_, &QPushButton::clicked, this, [this] { Save(); });
    connect(saveElsewhere_, &QPushButton::clicked, this, &CursoWindow::SaveElsewhere);
    tabs_ = new QTabWidget;
    tabs_->setAccessibleName(QStringLiteral("Modo de estudo"));
    auto* copyTab = new QWidget;
    // The sending tab gets functions instead of values: the first reads the lesson and speeds from
    // progress_ at each call, so it follows the boxes of the copying tab, and the second puts its
    // rounds through the same KeepRound() as copied ones.
    auto* sendTab = new SendTab(
        *tone_, clock_,
        [this] {
            return SendTab::Lesson{progress_.lesson, progress_.wordsPerMinute,
                                   progress_.effectiveWordsPerMinute};
        },
        [this](const Round& round) { KeepRound(round); });
    progressView_ = new ProgressView;
    // AddControlTips() gives the tabs their tips by position, so these three lines keep the order
    // of its list.
    tabs_->addTab(new ScrollingPage(copyTab), QStringLiteral("&Receber"));
    tabs_->addTab(new ScrollingPage(sendTab), QStringLiteral("&Transmitir"));
    tabs_->addTab(new ScrollingPage(progressView_), QStringLiteral("Pro&gresso"));
    layout->addWidget(tabs_);
    BuildCopyTab(copyTab);

    if (progressPath_) {
        const LoadedProgress loaded = LoadProgress(*progressPath_);
        progress_ = loaded.progress;
        ShowLoadNotice(loaded);
        // After either of these outcomes the file on disk stays untouched: Save() and
        // SaveBeforeEnding() both check this flag, until SaveElsewhere() sets it again. A damaged
        // file that could be set aside does not forbid saving, since its place is free.
        saveAllowed_ = loaded.found != LoadedProgress::Found::Unmovable &&
                       loaded.found != LoadedProgress::Found::Unreadable;
        // The notice bar holds one message at a time. Asking about the folder only when saving is
        // allowed keeps the notice about an unreadable or unmovable file on the screen.
        if (saveAllowed_) {
            if (const std::optional<std::string> problem = ProgressFolderProblem(*progressPath_))
                ShowNotice(QStringLiteral("Não é possível guardar o progresso em %1 (%2): o que "
                                          "você fizer nesta sessão não será guardado, a não ser "
                                          "que escolha onde guardar.")
                               .arg(QString::fromStdString(*progressPath_),
                                    QString::fromStdString(*problem)),
                           false, true);
        }
    } else {
        // Without a path Save() returns at once and what is done stays marked as unsaved, so
        // closing the window still asks where to keep it.
        ShowNotice(QStringLiteral("Não há pasta para guardar o progresso (HOME e XDG_DATA_HOME "
                                  "não estão definidos): o que você fizer nesta sessão não "
                                  "será guardado, a não ser que escolha onde guardar."),
                   false, true);
    }
    // Needed even when nothing could be loaded: the boxes, the tone and the history then show the
    // initial values. The sending text below is drawn afterwards because it depends on the lesson.
    ApplyProgress();
    ShowHistory();
    sendTab->NewText();
    AddControlTips(*this);
    platform::SpeakComboChoices(*this);
    platform::AddHelpKey(*this, QStringLiteral("QUIVEL Curso"), CursoGuideHtml());
    // Opens whole where the screen has room, and no taller than the screen where it has not
    // (the pages scroll then).
    if (const QScreen* shown = screen())
        resize(sizeHint().boundedTo(shown->availableGeometry().size()));
}

CursoWindow::~CursoWindow() {
    // The player is a child object, which the base class destroys after this class's members,
    // tone_ among them, are gone. It is stopped here, while the generator it refers to still
    // exists.
    player_->Stop();
    tone_->Stop();
    // Ended without a close (the session ending): one more try, and what could not be
    // saved is said on standard error.
    ending_ = true;
    // endTried_ keeps a close that has already made its last try from waiting for the same lock a
    // second time. Where the learner chose to discard, dirty_ is false and nothing is tried or
    // printed.
    if (dirty_ && !endTried_) SaveBeforeEnding();
    if (dirty_) SayWhatIsNotSaved();
    // The saver's callbacks post to this window, so a save still running has to end before the
    // window does.
    saver_.Finish();
}

// Only sets the flag; the window is closed elsewhere. closeEvent() reads it before asking and
// again when its question returns, so a question already open does not start another round of
// asking.
void CursoWindow::EndNow() {
    ending_ = true;
}

void CursoWindow::closeEvent(QCloseEvent* event) {
    // A pile-up is scored call by call: closing ends it and keeps what was answered.
    pileup_->Stop();
    // The delayed save is dropped because SaveBeforeEnding() writes the same changes now. The
    // pile-up is stopped first so that a round it scores on stopping has reached KeepRound() by
    // then.
    saveTimer_->stop();
    // Ended by a signal, nobody is there to answer a question: one more try, and what
    // could not be saved goes to standard error as the window goes.
    while (!SaveBeforeEnding() && !ending_) {
        QMessageBox ask(QMessageBox::Warning, QStringLiteral("QUIVEL Curso"),
                        QStringLiteral("O progresso desta sessão não foi guardado."),
                        QMessageBox::NoButton, this);
        // The notice bar holds the reason for the last failure, so the question can give it
        // without keeping a copy.
        ask.setInformativeText(notice_->text());
        QPushButton* retry =
            ask.addButton(QStringLiteral("Tentar de novo"), QMessageBox::AcceptRole);
        QPushButton* elsewhere =
            ask.addButton(QStringLiteral("Guardar em outro lugar…"), QMessageBox::ActionRole);
        QPushButton* discard =
            ask.addButton(QStringLiteral("Fechar sem guardar"), QMessageBox::DestructiveRole);
        ask.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
        ask.setDefaultButton(retry);
        ask.exec();
        if (ending_) break; // a signal came while asking
        // Clearing dirty_ is what makes the choice hold: the destructor would otherwise try to
        // save again and print the progress.
        if (ask.clickedButton() == discard) {
            dirty_ = false;
            break;
        }
        // SaveElsewhere() starts its save in the background; going back to the loop's condition
        // waits for it and takes its result. If the file dialog was cancelled, the earlier place
        // is tried again and the question returns.
        if (ask.clickedButton() == elsewhere) {
            SaveElsewhere();
            continue;
        }
        // Anything else, the cancel button or Esc, keeps the window open. Only the retry falls
        // through to the loop's condition, which makes the new try.
        if (ask.clickedButton() != retry) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

// Makes the widgets first and connects them last. The values come later, from ApplyProgress(),
// which keeps the signals connected here from being taken as choices. A control that others are
// handed or read, such as the result box the pile-up panel writes to, has to be made before them.
void CursoWindow::BuildCopyTab(QWidget* tab) {
    auto* form = new QFormLayout;
    lesson_ = SpinBox(FirstLesson, LastLesson, QStringLiteral("Lição"));
    lessonCharacters_ = new QLabel;
    lessonCharacters_->setWordWrap(true); // the last lessons hold some forty characters
    auto* lessonRow = new QHBoxLayout;
    lessonRow->addWidget(lesson_);
    lessonRow->addWidget(lessonCharacters_, 1);
    form->addRow(QStringLiteral("&Lição:"), lessonRow);
    // A form row whose field is a layout gets no buddy of its own, so without this line Alt+L
    // would not reach the lesson box.
    static_cast<QLabel*>(form->labelForField(lessonRow))->setBuddy(lesson_);
    wpm_ = SpinBox(MinWordsPerMinute, MaxWordsPerMinute, QStringLiteral("Velocidade (PPM)"));
    form->addRow(QStringLiteral("&Velocidade (PPM):"), wpm_);
    effectiveWpm_ =
        SpinBox(MinWordsPerMinute, MaxWordsPerMinute, QStringLiteral("Velocidade efetiva (PPM)"));
    form->addRow(QStringLiteral("Velocidade &efetiva (PPM):"), effectiveWpm_);
    frequency_ = SpinBox(MinFrequency, MaxFrequency, QStringLiteral("Tom (Hz)"));
    form->addRow(QStringLiteral("Tom (&Hz):"), frequency_);
    minutes_ = SpinBox(1, 30, QStringLiteral("Duração (min)"));
    form->addRow(QStringLiteral("&Duração (min):"), minutes_);
    content_ = new QComboBox;
    // The positions stand for the kinds: KindAt() and ApplyProgress() look them up in ContentKinds
    // by index, so a new item goes in the same place in both lists.
    content_->addItems({QStringLiteral("Grupos de cinco da lição"), QStringLiteral("Palavras"),
                        QStringLiteral("Indicativos de chamada"), QStringLiteral("QSO")});
    content_->setAccessibleName(QStringLiteral("Conteúdo"));
    form->addRow(QStringLiteral("Co&nteúdo:"), content_);

    start_ = new QPushButton(QStringLiteral("&Começar"));
    listen_ = new QPushButton(QStringLiteral("Ouv&ir a lição"));
    // Set here, so AddControlTips() finds a tip already present and leaves it.
    listen_->setToolTip(QStringLiteral("Toca cada caractere da lição três vezes, mostrando-o"));
    export_ = new QPushButton(QStringLiteral("E&xportar áudio…"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(start_);
    buttons->addWidget(listen_);
    buttons->addWidget(export_);
    buttons->addStretch();
    timeLeft_ = new QLabel;
    timeLeft_->setAccessibleName(QStringLiteral("Tempo restante da rodada"));
    timeLeftTimer_ = new QTimer(this);
    timeLeftTimer_->setInterval(std::chrono::seconds(1)); // runs only during a round
    connect(timeLeftTimer_, &QTimer::timeout, this, &CursoWindow::ShowTimeLeft);
    listening_ = new QLabel;
    QFont big = listening_->font();
    big.setPointSizeF(big.pointSizeF() * 3);
    listening_->setFont(big);
    listening_->setAlignment(Qt::AlignCenter);
    listening_->hide();

    copy_ = new QPlainTextEdit;
    copy_->setAccessibleName(QStringLiteral("Sua cópia (digite o que ouvir)"));
    // Tab moves to the next control instead of entering a tab in the copy, so the keyboard can
    // leave the box.
    copy_->setTabChangesFocus(true);
    auto* copyLabel = new QLabel(QStringLiteral("&Sua cópia (digite o que ouvir):"));
    copyLabel->setBuddy(copy_);
    correct_ = new QPushButton(QStringLiteral("C&orrigir"));
    nextLesson_ = new QPushButton(QStringLiteral("&Próxima lição"));
    nextLesson_->hide();
    copyResult_ = new QTextBrowser;
    copyResult_->setOpenLinks(false);
    copyResult_->setTabChangesFocus(true);
    copyResult_->setAccessibleName(QStringLiteral("Resultado da cópia"));
    auto* resultButtons = new QHBoxLayout;
    resultButtons->addWidget(correct_);
    resultButtons->addWidget(nextLesson_);
    resultButtons->addStretch();

    // The settings beside the copy and its score, so the score has the window's height.
    copy_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Four lines of the box's own font and 12 pixels more: a line spacing of 20 gives 92. The
    // result box below takes the height that is left.
    copy_->setFixedHeight(copy_->fontMetrics().lineSpacing() * 4 + 12);
    auto* settings = new QVBoxLayout;
    settings->addLayout(form);
    conditions_ = new ConditionsBox;
    settings->addWidget(conditions_);
    settings->addLayout(buttons);
    // The settings are read when the panel asks for them, not now, so a pile-up takes the tone,
    // speed, noise and lesson chosen at that moment. With no sound the panel gets no settings, and
    // SoundAvailable() has already told the learner why.
    pileup_ = new PileupPanel(
        *tone_, player_->Sound(),
        [this]() -> std::optional<PileupPanel::Settings> {
            if (!SoundAvailable()) return std::nullopt;
            const BandConditions conditions = conditions_->Conditions();
            return PileupPanel::Settings{progress_.frequency, progress_.wordsPerMinute,
                                         conditions.noiseDb, progress_.lesson};
        },
        copyResult_);
    settings->addWidget(pileup_);
    settings->addWidget(timeLeft_);
    settings->addWidget(listening_);
    settings->addStretch();
    auto* work = new QVBoxLayout;
    work->addWidget(copyLabel);
    work->addWidget(copy_);
    work->addLayout(resultButtons);
    work->addWidget(copyResult_, 1);
    auto* row = new QHBoxLayout(tab);
    row->addLayout(settings);
    row->addLayout(work, 1);

    connect(lesson_, &QSpinBox::valueChanged, this, [this] {
        lessonCharacters_->setText(Spaced(LessonCharacters(lesson_->value())));
        TakeSettings();
    });
    // The effective speed may not exceed the character speed. With 20 and 18 set, choosing 15
    // lowers the maximum, which moves the effective box to 15 and sends its own signal first: that
    // nested TakeSettings() already reads both new speeds and stamps both. The call that follows
    // finds nothing changed.
    connect(wpm_, &QSpinBox::valueChanged, this, [this] {
        effectiveWpm_->setMaximum(wpm_->value());
        TakeSettings();
    });
    for (QSpinBox* box : {effectiveWpm_, frequency_, minutes_})
        connect(box, &QSpinBox::valueChanged, this, &CursoWindow::TakeSettings);
    connect(content_, &QComboBox::currentIndexChanged, this, &CursoWindow::TakeSettings);
    connect(start_, &QPushButton::clicked, this, &CursoWindow::StartOrStopRound);
    connect(listen_, &QPushButton::clicked, this, &CursoWindow::ListenToLesson);
    connect(correct_, &QPushButton::clicked, this, &CursoWindow::Correct);
    connect(nextLesson_, &QPushButton::clicked, this, &CursoWindow::NextLesson);
    connect(export_, &QPushButton::clicked, this, &CursoWindow::Export);
    // A copying round and a pile-up share the tone generator and the sound service, so one stops
    // the other. While the player is playing, StartOrStopRound() takes its stopping path, and it
    // stops the pile-up in turn when a round starts.
    connect(pileup_, &PileupPanel::started, this, [this] {
        if (player_->Playing()) StartOrStopRound();
    });
    connect(pileup_, &PileupPanel::scored, this, &CursoWindow::KeepRound);
}

// Each notice replaces the one before. The two flags decide which buttons go with it, and those
// buttons are also read as state: TakeSaveResult() takes a visible retry button as a failed save
// to be cleared, and NewRoundText() leaves a notice with either button in place.
void CursoWindow::ShowNotice(const QString& text, bool offerRetry, bool offerElsewhere) {
    notice_->setText(text);
    notice_->setAccessibleName(text);
    retrySave_->setVisible(offerRetry);
    saveElsewhere_->setVisible(offerElsewhere);
    noticeBar_->show();
    // The text goes in as an argument and not as the format, so a percent sign in a path or
    // message is printed as it is. The converted bytes live until the call is over.
    std::fprintf(stderr, "quivel-curso: %s\n", text.toLocal8Bit().constData());
    // Said to a screen reader as it appears, wherever the focus is.
    QAccessibleEvent alert(notice_, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

// Speaks for three outcomes and stays silent for the others. A file set aside offers no button,
// since saving goes on in the usual place; the other two offer another place, because the
// constructor stops saving to this one.
void CursoWindow::ShowLoadNotice(const LoadedProgress& loaded) {
    using Found = LoadedProgress::Found;
    const QString path = QString::fromStdString(progressPath_.value_or(""));
    const QString why = QString::fromStdString(loaded.why);
    if (loaded.found == Found::SetAside) {
        ShowNotice(QStringLiteral("O arquivo de progresso estava danificado ou não é do "
                                  "QUIVEL Curso; foi guardado como %1 e o curso "
                                  "recomeça da primeira lição.")
                       .arg(QString::fromStdString(loaded.setAsideTo)),
                   false, false);
    } else if (loaded.found == Found::Unmovable) {
        // Giving both values to one arg() call fills them in a single pass, so a path that itself
        // contains "%2" stays as written. Chained calls would substitute inside it.
        ShowNotice(QStringLiteral("O arquivo de progresso %1 está danificado e não pôde ser "
                                  "posto de lado (%2); ele fica como está e o progresso desta "
                                  "sessão não será guardado nele.")
                       .arg(path, why),
                   false, true);
    } else if (loaded.found == Found::Unreadable) {
        ShowNotice(QStringLiteral("Não foi possível ler o progresso em %1 (%2). O arquivo fica "
                                  "como está e nada será gravado nele nesta sessão; o curso "
                                  "usa os valores iniciais.")
                       .arg(path, why),
                   false, true);
    }
}

void CursoWindow::ApplyProgress() {
    // The boxes' signals would take each value as the learner's choice, stamped now, while
    // the boxes not yet set still show their earlier values: nothing here is a choice.
    const Progress p = progress_;
    // The earlier value is put back at the end rather than false, so a call made while another is
    // applying would not end the outer one's protection.
    const bool applying = applying_;
    applying_ = true;
    lesson_->setValue(p.lesson);
    // Set here as well as in the box's signal, because a box that already shows this lesson sends
    // none.
    lessonCharacters_->setText(Spaced(LessonCharacters(p.lesson)));
    wpm_->setValue(p.wordsPerMinute);
    // The limit goes before the value: with a limit of 15 left from before, a stored effective
    // speed of 18 would be cut to 15 by setValue().
    effectiveWpm_->setMaximum(p.wordsPerMinute);
    effectiveWpm_->setValue(p.effectiveWordsPerMinute);
    frequency_->setValue(p.frequency);
    minutes_->setValue(p.minutes);
    // A stored name that matches none of the kinds leaves the box on the item it already shows.
    for (int i = 0; i < content_->count(); ++i)
        if (p.content == ContentName(ContentKinds[i])) content_->setCurrentIndex(i);
    applying_ = applying;
    progress_ = p;
    tone_->SetFrequency(p.frequency); // also when the box already showed it and said nothing
}

// Reads all the boxes whichever one changed, then finds out what differs by comparing with the
// earlier progress. One change may therefore stamp two settings, as when lowering the speed pulls
// the effective speed down with it.
void CursoWindow::TakeSettings() {
    if (applying_) return;
    const Progress before = progress_;
    progress_.lesson = lesson_->value();
    progress_.wordsPerMinute = wpm_->value();
    progress_.effectiveWordsPerMinute = effectiveWpm_->value();
    progress_.frequency = frequency_->value();
    progress_.minutes = minutes_->value();
    progress_.content = ContentName(KindAt(content_->currentIndex()));
    // Each setting carries the moment it was chosen, so that of two windows the later
    // choice of the same setting wins and different settings both stay.
    const Stamp now = Now();
    const auto mark = [&](Setting setting, bool changed) {
        if (changed) progress_.changed[setting] = now;
    };
    mark(Setting::Lesson, before.lesson != progress_.lesson);
    mark(Setting::Wpm, before.wordsPerMinute != progress_.wordsPerMinute);
    mark(Setting::EffectiveWpm,
         before.effectiveWordsPerMinute != progress_.effectiveWordsPerMinute);
    mark(Setting::Frequency, before.frequency != progress_.frequency);
    mark(Setting::Minutes, before.minutes != progress_.minutes);
    mark(Setting::Content, before.content != progress_.content);
    tone_->SetFrequency(progress_.frequency);
    // A call that altered nothing adds no stamp and so starts no save.
    if (progress_.changed != before.changed) SaveSoon();
}

// changes_ counts what has happened since the window opened. A save notes the count when it
// starts, so that a change made while it runs is not taken as saved.
void CursoWindow::SaveSoon() {
    dirty_ = true;
    ++changes_;
    saveTimer_->start();
}

// progress_ holds the rounds known from the file and pendingRounds_ those not yet saved, kept
// apart so that a save adds each one once. Whoever needs the learner's full record, as the history
// and the weights of new groups do, uses this joined copy.
Progress CursoWindow::Shown() const {
    Progress shown = progress_;
    for (const Round& r : pendingRounds_)
        AddRound(shown, r);
    return shown;
}

// The function given to the view owns copies of the path and of the pending rounds, so it can run
// later without being changed by a save in between. KeepRound() and a finished save call this
// again to renew them.
void CursoWindow::ShowHistory() {
    // The CSV takes the whole history from the file, a part at a time, and the rounds not
    // saved yet after it.
    progressView_->Show(Shown(), [path = progressPath_, pending = pendingRounds_](
                                     const std::function<void(const Round&)>& each) {
        // When the file cannot be read the pending rounds are not passed on either, and false
        // tells the caller that the history is incomplete.
        if (path && !ForEachRound(*path, each)) return false;
        for (const Round& r : pending)
            each(r);
        return true;
    });
}

// The round joins the pending list before the history is drawn, so it shows even if the save
// fails. Unlike a changed setting it is saved without a delay, and settings still waiting for
// their timer go with it.
void CursoWindow::KeepRound(const Round& round) {
    pendingRounds_.push_back(round);
    ShowHistory();
    dirty_ = true;
    ++changes_;
    Save();
}

// Runs in the background, one save at a time, and the result comes back through TakeSaveResult().
// Without a path, without permission or with nothing changed it does nothing, so callers need not
// check first.
void CursoWindow::Save() {
    saveTimer_->stop();
    if (!progressPath_ || !saveAllowed_ || !dirty_) return;
    if (saver_.Busy()) {
        saveAgain_ = true; // when the one under way is done, with what came since
        return;
    }
    saveAgain_ = false;
    // What this save covers. If changes_ is 5 here and a setting is altered meanwhile, it is 6
    // when the result arrives, and the window stays marked as unsaved.
    savingChanges_ = changes_;
    savingRounds_ = pendingRounds_.size();
    const QString path = QString::fromStdString(*progressPath_);
    saver_.Start(*progressPath_, progress_, pendingRounds_,
                 {[this, path] {
                      // Both callbacks only post a queued call to this window, so the notices and
                      // the result are handled on the window's own thread, and calls still queued
                      // when the window is destroyed are dropped.
                      QMetaObject::invokeMethod(
                          this,
                          [this, path] {
                              if (!saver_.Busy()) return; // done meanwhile
                              ShowNotice(QStringLiteral("Outro programa está com o progresso "
                                                        "travado (%1.lock); ele será guardado "
                                                        "assim que for liberado.")
                                             .arg(path),
                                         false, false);
                              // Lets TakeSaveResult() take the waiting notice away once the save
                              // has gone through.
                              lockWaitSaid_ = true;
                          },
                          Qt::QueuedConnection);
                  },
                  [this] {
                      QMetaObject::invokeMethod(
                          this,
                          [this] {
                              // There may be nothing to take: SaveBeforeEnding() or
                              // SaveElsewhere() may have finished this save and taken its result
                              // before the queued call ran.
                              if (std::optional<SaveResult> result = saver_.TakeResult())
                                  TakeSaveResult(std::move(*result), true);
                          },
                          Qt::QueuedConnection);
                  }},
                 carryHistoryFrom_);
}

// goOn is true for a save made in the course of the session. It is false when the window is ending
// or moving to another file: then no further save is started from here, and a lock held elsewhere
// is reported instead of passed over.
void CursoWindow::TakeSaveResult(SaveResult result, bool goOn) {
    // Said once for each window, since the same lock file would bring the same words after each
    // save.
    if (!result.distrust.empty() && !distrustSaid_) {
        distrustSaid_ = true;
        ShowNotice(QStringLiteral("O arquivo de trava %1.lock %2: não é usado (a pasta é "
                                  "travada no lugar dele) e fica como está; apague-o para "
                                  "que ele volte a ser usado.")
                       .arg(QString::fromStdString(progressPath_.value_or("")),
                            QString::fromStdString(result.distrust)),
                   false, false);
    }
    // A failure clears nothing: the pending rounds, the dirty mark and the file whose history is
    // to be carried all stay, so the next save takes them again.
    if (!result.saved) {
        if (!result.lockBusy || !goOn)
            ShowNotice(QStringLiteral("Não foi possível guardar o progresso em %1: %2. Nada foi "
                                      "perdido ainda: tente de novo ou guarde em outro lugar.")
                           .arg(QString::fromStdString(progressPath_.value_or("")),
                                QString::fromStdString(result.why)),
                       true, true);
        if (goOn && saveAgain_ && result.lockBusy) Save();
        return;
    }
    // New rounds are added at the end, so the first savingRounds_ are the ones this save was
    // given. With two handed over and a third scored meanwhile, the third stays and keeps the
    // window dirty.
    pendingRounds_.erase(pendingRounds_.begin(),
                         pendingRounds_.begin() + static_cast<std::ptrdiff_t>(savingRounds_));
    dirty_ = changes_ != savingChanges_ || !pendingRounds_.empty();
    // The old history is carried by the first save that succeeds in the new place; carrying it
    // again would have no purpose once that file holds it.
    carryHistoryFrom_.clear();
    // Rounds other windows saved meanwhile join this one's history, before those scored
    // here since the save began.
    const bool newHistory =
        result.merged.rounds != progress_.rounds || result.merged.counts != progress_.counts;
    // newHistory is worked out before this move, which empties the source. Only the history is
    // taken from the merged progress: settings are left alone, so the boxes go on agreeing with
    // progress_.
    progress_.rounds = std::move(result.merged.rounds);
    progress_.counts = result.merged.counts;
    progress_.historyEnd = result.merged.historyEnd;
    if (newHistory || savingRounds_ > 0) ShowHistory();
    if (retrySave_->isVisible() || lockWaitSaid_) {
        noticeBar_->hide();
        retrySave_->hide();
        lockWaitSaid_ = false;
    }
    // Comes after the earlier notice is hidden, or this confirmation would vanish with it. It is
    // said here and not in SaveElsewhere(), because only now is the file written.
    if (!savedElsewhere_.isEmpty()) {
        ShowNotice(QStringLiteral("O progresso está guardado em %1.").arg(savedElsewhere_), false,
                   false);
        savedElsewhere_.clear();
    }
    if (goOn && saveAgain_) Save();
}

// Saves without leaving the caller until it is done, and returns whether nothing is left unsaved.
// With changes but no path, or with saving not allowed, it returns false without trying.
bool CursoWindow::SaveBeforeEnding() {
    saveTimer_->stop();
    if (saver_.Busy()) {
        // The running save is settled first, so that the rounds it has written leave the pending
        // list and are not handed over a second time below.
        saver_.Finish();
        if (std::optional<SaveResult> result = saver_.TakeResult())
            TakeSaveResult(std::move(*result), false);
    }
    if (!dirty_) return true;
    endTried_ = true;
    if (progressPath_ && saveAllowed_) {
        // One more try, waiting for a lock held elsewhere only a moment.
        const auto until = std::chrono::steady_clock::now() + FinalLockWait;
        // Noted as in Save(), since TakeSaveResult() uses both to tell what was written.
        savingChanges_ = changes_;
        savingRounds_ = pendingRounds_.size();
        TakeSaveResult(
            SaveProgress(*progressPath_, progress_, pendingRounds_,
                         {[until] { return std::chrono::steady_clock::now() < until; }, {}},
                         carryHistoryFrom_),
            false);
    }
    return !dirty_;
}

void CursoWindow::SayWhatIsNotSaved() {
    // In the file's own form, so that it can be put back by hand.
    Progress unsaved = progress_;
    // Only the rounds that never reached the file; those saved earlier are there already.
    unsaved.rounds = pendingRounds_;
    std::fprintf(stderr,
                 "quivel-curso: o progresso desta sessão não foi guardado (%s); eis o que "
                 "faltou, na forma do arquivo de progresso:\n%s",
                 notice_->text().toLocal8Bit().constData(), ProgressText(unsaved).c_str());
}

void CursoWindow::SaveElsewhere() {
    const QString folder =
        progressPath_ ? QString::fromStdString(*progressPath_) : QStringLiteral("curso.txt");
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Guardar o progresso em"), folder,
                                     QStringLiteral("Progresso do QUIVEL Curso (*.txt)"));
    // Cancelled: the path, the notice and the unsaved changes stay as they were.
    if (path.isEmpty()) return;
    // A save to the earlier place that is under way ends first, so that what it took
    // is known.
    if (saver_.Busy()) {
        // The result is taken with goOn false, so that it does not start one more save to the
        // earlier place just before the path changes.
        saver_.Finish();
        if (std::optional<SaveResult> result = saver_.TakeResult())
            TakeSaveResult(std::move(*result), false);
    }
    std::error_code error;
    // A new file takes the whole history; an existing one keeps its own, this window's
    // rounds not saved yet joining it. Either way it is read again from its start.
    if (progressPath_ && !std::filesystem::exists(path.toStdString(), error))
        carryHistoryFrom_ = *progressPath_;
    progress_.historyEnd = HistoryNotRead;
    progressPath_ = path.toStdString();
    // Lifts the ban set after a failed load; with it still in force Save() would return at once.
    saveAllowed_ = true;
    // Everything this window holds is new to that file.
    for (const Setting s : AllSettings)
        if (!progress_.changed.count(s)) progress_.changed[s] = Now();
    // Marked as changed even if nothing was, because Save() skips a clean window and the chosen
    // file would not be written.
    dirty_ = true;
    ++changes_;
    savedElsewhere_ = path;
    Save();
}

Timing CursoWindow::CurrentTiming() const {
    return TimingFor(progress_.wordsPerMinute, progress_.effectiveWordsPerMinute);
}

// Makes the text and records with it what Correct() will need: the kind, the notice and the
// settings it was made for. The group weights come from Shown(), so rounds not saved yet count
// too.
std::string CursoWindow::NewRoundText() {
    const RoundContent round =
        NewRoundContent(KindAt(content_->currentIndex()), progress_.lesson, CurrentTiming(),
                        60.0 * progress_.minutes, RecentTallies(Shown().rounds), random_);
    // The kind played, not the one chosen: a round of words that fell back to groups is scored as
    // groups and can pass the lesson.
    roundKind_ = round.played;
    roundNotice_ = QString::fromStdString(round.notice);
    // Copied because the boxes may be changed before the round is corrected, and the score belongs
    // to the lesson and speeds that were sounded.
    roundSettings_ = {progress_.lesson, progress_.wordsPerMinute,
                      progress_.effectiveWordsPerMinute};
    roundScore_.reset();
    if (!round.notice.empty())
        ShowNotice(QString::fromStdString(round.notice), false, false);
    else if (!retrySave_->isVisible() && !saveElsewhere_->isVisible())
        noticeBar_->hide(); // an earlier round's notice is no longer true
    return round.text;
}

// One button with three uses: it ends the listening, ends a round or starts one. The player does
// not send finished when it is stopped by hand, so both stopping paths call RoundEnded()
// themselves.
void CursoWindow::StartOrStopRound() {
    if (player_->Playing()) {
        // Asks whether the label was hidden, not whether it can be seen: isVisible() is also false
        // when another tab is in front.
        const bool listening = !listening_->isHidden();
        player_->Stop();
        if (listening) {
            // Emptied before RoundEnded(), which would otherwise go on to the next character.
            listenQueue_.clear();
            RoundEnded();
            return;
        }
        // Stopped early: what was sounded is what the copy is scored against.
        roundText_ = std::string(SoundedPart(roundText_, player_->TonesStarted()));
        RoundEnded();
        return;
    }
    // Checked before anything is replaced, so without sound the previous round, its copy and its
    // result stay as they are.
    if (!SoundAvailable()) return;
    pileup_->Stop();
    roundText_ = NewRoundText();
    copy_->clear();
    copyResult_->clear();
    nextLesson_->hide();
    start_->setText(QStringLiteral("&Parar"));
    listen_->setEnabled(false);
    copy_->setFocus();
    const std::vector<Element> elements = Rhythm(roundText_, CurrentTiming());
    // The sum of all tones and gaps feeds the countdown and nothing else. The round ends by the
    // player's finished signal, which may come a little later.
    double seconds = 0;
    for (const Element& e : elements)
        seconds += e.tone + e.gapAfter;
    roundEnds_ = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                     std::chrono::duration<double>(seconds));
    ShowTimeLeft();
    timeLeftTimer_->start();
    if (const BandConditions conditions = conditions_->Conditions(); conditions.Any())
        player_->PlayOnAir(roundText_, CurrentTiming(), progress_.frequency, conditions);
    else
        player_->Play(elements);
}

void CursoWindow::ShowTimeLeft() {
    const auto left =
        std::chrono::ceil<std::chrono::seconds>(roundEnds_ - std::chrono::steady_clock::now());
    // Rounded up and held at zero: 61.2 seconds left show as 1:02, and a round that outlasts the
    // estimate shows 0:00 instead of a negative time.
    const long long total = std::max<long long>(0, left.count());
    timeLeft_->setText(
        QStringLiteral("Faltam %1:%2").arg(total / 60).arg(total % 60, 2, 10, QLatin1Char('0')));
}

// Reached through the player's finished signal and also called directly after a stop. While
// listening it serves as the step from one character to the next, until the queue is empty; the
// closing words are for a copying round alone.
void CursoWindow::RoundEnded() {
    timeLeftTimer_->stop(); // nothing ticks at rest
    timeLeft_->clear();
    start_->setText(QStringLiteral("&Começar"));
    listen_->setEnabled(true);
    if (!listening_->isHidden()) {
        if (!listenQueue_.empty()) return ListenToNextCharacter();
        listening_->hide();
        return;
    }
    copyResult_->setPlainText(
        QStringLiteral("Fim da rodada. Termine de digitar e escolha Corrigir (Alt+O)."));
}

void CursoWindow::ListenToLesson() {
    if (player_->Playing() || !SoundAvailable()) return;
    pileup_->Stop();
    listenQueue_ = std::string(LessonCharacters(progress_.lesson));
    // The newest character first: it is the one being learnt.
    std::reverse(listenQueue_.begin(), listenQueue_.end());
    // The visible label is what tells StartOrStopRound() and RoundEnded() that the lesson is being
    // listened to, so it is shown before the first character plays.
    listening_->show();
    start_->setText(QStringLiteral("&Parar"));
    listen_->setEnabled(false);
    ListenToNextCharacter();
}

// Needs a queue that is not empty: RoundEnded() checks it, and ListenToLesson() has just filled
// it. Each call plays one character and the finished signal brings the next.
void CursoWindow::ListenToNextCharacter() {
    constexpr int Times = 3; // as the button's tip, the help and the manual say
    const char c = listenQueue_.front();
    listenQueue_.erase(listenQueue_.begin());
    listening_->setText(QString(QLatin1Char(c)));
    listening_->setAccessibleName(QStringLiteral("Tocando %1").arg(QLatin1Char(c)));
    std::string text;
    for (int i = 0; i < Times; ++i)
        text += std::string(i ? " " : "") + c;
    text += "  "; // a word's pause before the next character
    std::vector<Element> elements = Rhythm(text, CurrentTiming());
    // For K the text is "K K K" and two spaces. The gap after the last tone is set outright to a
    // word's gap, which delays the finished signal and so the next character by that much.
    if (!elements.empty()) elements.back().gapAfter = CurrentTiming().wordGap;
    // RoundEnded() puts the start button and the listening button back to rest between characters,
    // so both are set again here.
    start_->setText(QStringLiteral("&Parar"));
    listen_->setEnabled(false);
    player_->Play(elements);
}

void CursoWindow::Correct() {
    if (roundText_.empty()) {
        copyResult_->setPlainText(QStringLiteral("Comece uma rodada primeiro (Alt+C)."));
        return;
    }
    if (player_->Playing()) {
        player_->Stop();
        roundText_ = std::string(SoundedPart(roundText_, player_->TonesStarted()));
        RoundEnded();
    }
    const std::string copy = copy_->toPlainText().toStdString();
    // The first correction fixes the score. Pressing again shows that same score and records
    // nothing more, so a copy mended after seeing the sheet cannot raise it.
    const bool first = !roundScore_;
    if (first) {
        roundScore_ = ScoreCopy(roundText_, copy);
        scoredCopy_ = copy;
    }
    const CopyScore& score = *roundScore_;
    std::optional<Round> round = RoundFrom(score, Now());
    const bool groups = roundKind_ == ContentKind::Groups;
    // Passing a lesson takes a round that counts, groups as the kind played and a sufficient
    // score. Words, call signs and contacts are recorded but do not pass it.
    const bool passed = round && groups && Passes(score.Fraction());
    const int lesson = roundSettings_.lesson;

    // The verdict first, then the count, then the sheet of what was sent and copied.
    QString verdict;
    if (!round) {
        verdict = score.sent ? QStringLiteral("Nada foi copiado: esta rodada não conta como nota.")
                             : QStringLiteral("Nada foi enviado ainda: esta rodada não conta.");
    } else if (passed && lesson < LastLesson) {
        // Lesson 1 holds the first two characters, indexes 0 and 1, so lesson n ends at index n
        // and the next one adds index n + 1: passing lesson 1 announces KochOrder[2].
        verdict = QStringLiteral("Aprovado! A lição %1 acrescenta %2.")
                      .arg(lesson + 1)
                      .arg(QLatin1Char(KochOrder[static_cast<std::size_t>(lesson) + 1]));
        if (progress_.lesson <= lesson) nextLesson_->show(); // not moved on past it yet
    } else if (passed) {
        verdict = QStringLiteral("Aprovado na última lição: o curso está completo!");
    } else if (Passes(score.Fraction())) {
        verdict = QStringLiteral("Acima de 90 %. Só os grupos de cinco passam de lição.");
    } else {
        // The distance to the pass mark in percentage points: a score of 0.825 against 0.90 gives
        // 7.5.
        verdict = QStringLiteral("Faltam %1 pontos para 90 %.")
                      .arg(Number(100 * (PassingScore - score.Fraction())));
    }
    // A round that fell back to groups says why with its score, as it did when it began.
    if (round && !roundNotice_.isEmpty()) verdict += QLatin1Char(' ') + roundNotice_;
    if (!first && copy != scoredCopy_)
        verdict += QStringLiteral(" A cópia mudou depois da correção: a nota é a da primeira "
                                  "correção.");
    const ScoreSheet sheet = BuildScoreSheet(roundText_, score);
    QStringList errors;
    // Lists the characters with at least one error: 8 sent and 6 right read "2 de 8 errados".
    for (const auto& [character, tally] : score.byCharacter)
        if (tally.right < tally.sent)
            errors << QStringLiteral("%1: %2 de %3 errados")
                          .arg(QLatin1Char(character))
                          .arg(tally.sent - tally.right)
                          .arg(tally.sent);
    const QString byCharacter =
        errors.isEmpty() ? QString() : QStringLiteral("Erros por caractere: ") + errors.join(u"; ");
    // The plain texts are escaped because the box reads HTML; the sheet goes in as it is, being
    // markup already. All five are filled in one pass, so a "%" and digit in the text sent are not
    // taken as a place to fill.
    copyResult_->setHtml(
        QStringLiteral("<p><b>%1</b></p><p>%2</p>%3<p>%4</p><p><small>%5</small></p>")
            .arg(verdict.toHtmlEscaped(),
                 QString::fromStdString(ScoreSummary(score)).toHtmlEscaped(),
                 QString::fromStdString(ScoreSheetHtml(sheet, SheetColumns(*copyResult_))),
                 byCharacter.toHtmlEscaped(),
                 QString::fromStdString(std::string(ScoreSheetLegend)).toHtmlEscaped()));
    // A screen reader gets the sheet in its spoken form, since the aligned lines of the visual one
    // make little sense when read out. The event below tells it that the description has changed.
    copyResult_->setAccessibleDescription(verdict + QLatin1Char(' ') +
                                          QString::fromStdString(ScoreSheetSpoken(sheet)));
    QAccessibleEvent changed(copyResult_, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
    platform::Announce(this,
                       verdict + QLatin1Char(' ') + QString::fromStdString(ScoreSummary(score)));
    if (!round || !first) return;
    // The settings noted when the round was made, not those in the boxes now.
    round->lesson = lesson;
    round->wordsPerMinute = roundSettings_.wordsPerMinute;
    round->effectiveWordsPerMinute = roundSettings_.effectiveWordsPerMinute;
    round->content = ContentName(roundKind_);
    KeepRound(*round);
}

void CursoWindow::NextLesson() {
    nextLesson_->hide();
    // Moves one past the lesson of the round, without pulling back a learner already further on:
    // after passing 5, a box at 5 goes to 6 and one at 8 stays at 8. The box's signal runs
    // TakeSettings() during this call, so the change is marked by the time Save() runs.
    lesson_->setValue(std::min(LastLesson, std::max(progress_.lesson, roundSettings_.lesson + 1)));
    Save(); // at once: a lesson passed is worth more than a spin box's second
    start_->setFocus();
}

void CursoWindow::Export() {
    // A round already made is exported with its own text, cut short if it was stopped early. One
    // made here becomes the current round, as if it had been started.
    if (roundText_.empty()) roundText_ = NewRoundText();
    const QString said =
        ExportRoundWithDialog(this, {roundText_, progress_.lesson, progress_.wordsPerMinute,
                                     progress_.effectiveWordsPerMinute, progress_.frequency});
    if (!said.isEmpty()) copyResult_->setPlainText(said);
}

void CursoWindow::ShowSoundAvailable(bool available) {
    noSound_->ShowSoundAvailable(available);
}

// More than a question: when there is no sound it also tells the learner so, which is why its
// callers simply return.
bool CursoWindow::SoundAvailable() {
    if (noSound_->SoundAvailable()) return true;
    noSound_->SayNothingSounds(
        QStringLiteral("Sem som: nenhum servidor de som responde, e a rodada não foi tocada."));
    return false;
}

} // namespace curso
