// SPDX-License-Identifier: MIT
#include "curso/ExportDialog.h"

#include "curso/ExportJob.h"
#include "curso/MorseText.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <atomic>
#include <thread>

namespace curso {

namespace {

// Exports a practice round from a window: a modal form collects the path and sound settings, and
// the export then runs on a worker thread while a local event loop keeps the window alive. The two
// threads share three atomics: the worker stores its progress and its end, the window stores the
// wish to cancel. A timer on the window's side reads them, so the worker touches no widget. The
// outcome is read only after the worker is joined, and becomes the sentence returned to the
// caller.
constexpr AudioFormat Choices[] = {AudioFormat::Mp3, AudioFormat::Ogg, AudioFormat::Opus,
                                   AudioFormat::Flac, AudioFormat::Wav};
// The first entry is the one selected when the dialog opens, as with the formats above.
constexpr int Rates[] = {48000, 44100, 32000, 24000, 22050, 16000, 11025, 8000};

// Passes the length because a string_view need not end in a null. The name can stand beside the Qt
// namespace: lookup of a name before :: ignores functions, so Qt::WindowModal below still finds
// the namespace.
QString Qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The options the user chose, or nothing when the dialog was closed.
struct Choice {
    QString path;
    SoundFileSettings settings;
    int splitMinutes = 0;
};

// Fills `choice` only when it returns true, and leaves the title to the caller. The widgets are
// children of `dialog`, which deletes them when it goes out of scope; the handlers capture locals
// by reference, which holds because they run while those locals are alive.
bool AskOptions(QWidget* parent, const RoundToExport& round, Choice& choice) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Exportar a rodada"));
    auto* form = new QFormLayout(&dialog);

    auto* format = new QComboBox(&dialog);
    for (const AudioFormat f : Choices)
        format->addItem(Qt(LabelOf(f)), static_cast<int>(f));
    format->setAccessibleName(QStringLiteral("Formato"));
    form->addRow(QStringLiteral("&Formato:"), format);

    auto* path = new QLineEdit(&dialog);
    path->setAccessibleName(QStringLiteral("Arquivo"));
    auto* browse = new QPushButton(QStringLiteral("&Procurar..."), &dialog);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path, 1);
    pathRow->addWidget(browse);
    form->addRow(QStringLiteral("&Arquivo:"), pathRow);
    // Reads the format list's current entry, so the list has to be filled before the first call.
    const auto suggested = [&] {
        const auto f = static_cast<AudioFormat>(format->currentData().toInt());
        return QStringLiteral("licao-%1.%2").arg(round.lesson).arg(Qt(ExtensionOf(f)));
    };
    path->setText(suggested());
    // The extension follows the format, as long as the user keeps the suggested name's form.
    QObject::connect(format, &QComboBox::currentIndexChanged, &dialog, [&] {
        const auto f = static_cast<AudioFormat>(format->currentData().toInt());
        const QFileInfo info(path->text());
        // Whatever follows the last dot is replaced: "licao-3.mp3" becomes "licao-3.ogg", and
        // "aula.1.mp3" keeps its "aula.1". An empty field stays empty.
        if (!path->text().isEmpty())
            path->setText(info.dir().filePath(info.completeBaseName() + QLatin1Char('.') +
                                              Qt(ExtensionOf(f))));
    });
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
        const QString chosen = QFileDialog::getSaveFileName(
            &dialog, QStringLiteral("Exportar a rodada"), path->text(),
            QStringLiteral("Som %1 (*.%2)")
                .arg(format->currentText(),
                     Qt(ExtensionOf(static_cast<AudioFormat>(format->currentData().toInt())))));
        if (!chosen.isEmpty()) path->setText(chosen);
    });

    auto* quality = new QSpinBox(&dialog);
    quality->setRange(MinQuality, MaxQuality);
    quality->setValue(DefaultQuality);
    quality->setAccessibleName(QStringLiteral("Qualidade, de 0 a 10"));
    form->addRow(QStringLiteral("&Qualidade (0 a 10):"), quality);

    auto* rate = new QComboBox(&dialog);
    for (const int r : Rates)
        rate->addItem(QStringLiteral("%1 Hz").arg(r), r);
    rate->setAccessibleName(QStringLiteral("Taxa de amostragem"));
    form->addRow(QStringLiteral("&Taxa:"), rate);

    auto* split = new QSpinBox(&dialog);
    // Zero, the lowest value, is shown as the special text and means one file; the top is 1440
    // minutes, a day, as on the command line.
    split->setRange(0, 24 * 60);
    split->setSpecialValueText(QStringLiteral("não dividir"));
    split->setSuffix(QStringLiteral(" min"));
    split->setAccessibleName(QStringLiteral("Dividir em arquivos de minutos"));
    form->addRow(QStringLiteral("&Dividir a cada:"), split);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Exportar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);

    // A path of nothing but spaces is treated like a closed dialog.
    if (dialog.exec() != QDialog::Accepted || path->text().trimmed().isEmpty()) return false;
    choice.path = path->text().trimmed();
    // The format comes from the list, not from the extension typed in the path.
    choice.settings.format = static_cast<AudioFormat>(format->currentData().toInt());
    choice.settings.quality = quality->value();
    choice.settings.rate = static_cast<std::uint32_t>(rate->currentData().toInt());
    choice.splitMinutes = split->value();
    return true;
}

} // namespace

// Blocks until the export has ended, though the window goes on handling events. Returns an empty
// string when the user closed the options, and otherwise a sentence to show, for success,
// cancelling and failure alike.
QString ExportRoundWithDialog(QWidget* parent, const RoundToExport& round) {
    Choice choice;
    if (!AskOptions(parent, round, choice)) return {};

    ExportRequest request;
    request.path = choice.path.toStdString();
    request.settings = choice.settings;
    request.settings.title =
        "QUIVEL Curso: lição " + std::to_string(round.lesson) + ", " +
        std::to_string(round.wordsPerMinute) + " PPM" +
        (round.effectiveWordsPerMinute < round.wordsPerMinute
             ? ", efetiva " + std::to_string(round.effectiveWordsPerMinute) + " PPM"
             : std::string()) +
        ", " + std::to_string(round.frequency) + " Hz";
    request.timing = TimingFor(round.wordsPerMinute, round.effectiveWordsPerMinute);
    request.frequency = round.frequency;
    request.keys = KeyText(round.text).keys;
    request.splitMinutes = choice.splitMinutes;
    // Checked before the worker exists, so returning here leaves no thread to join.
    if (const std::string limit = ExportLimitProblem(request); !limit.empty())
        return QStringLiteral("Não foi possível exportar: %1.").arg(Qt(limit));

    // The export runs on a thread of its own; the window's loop goes on meanwhile and
    // reads how far it is.
    std::atomic<int> permille{0};
    // `outcome` is a plain object beside these atomics: the worker writes it before it sets
    // `finished`, and this thread leaves it alone until the join.
    std::atomic<bool> cancel{false}, finished{false};
    ExportOutcome outcome;
    std::thread worker([&] {
        outcome = RunExportJob(request, [&](double fraction) {
            // Thousandths, to match the progress dialog's range of 0 to 1000: a fraction of 0.25
            // is stored as 250. The return value carries the cancel wish back, false asking the
            // job to stop.
            permille = static_cast<int>(fraction * 1000);
            return !cancel.load();
        });
        finished = true;
    });
    QProgressDialog progress(QStringLiteral("Exportando a rodada..."), QStringLiteral("Cancelar"),
                             0, 1000, parent);
    progress.setWindowModality(Qt::WindowModal);
    // In milliseconds; a short export ends without the dialog flashing up.
    progress.setMinimumDuration(300);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // The loop ends on the worker's word, not on the progress reaching 1000, since a failed or
        // cancelled job may never get there.
        if (finished) {
            loop.quit();
            return;
        }
        progress.setValue(permille);
    });
    // Only raises the flag. The loop keeps running until the worker has seen it at its next
    // progress report and come to an end.
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] { cancel = true; });
    poll.start(50);
    loop.exec();
    // Has to come before `outcome` is read and before the locals the worker holds by reference go
    // away; destroying a thread that was not joined would end the program.
    worker.join();
    progress.reset();

    // The worker's result decides, not the cancel flag: a cancel pressed too late to be noticed
    // still reports the files as written.
    switch (outcome.result) {
    case ExportOutcome::Written:
        return outcome.files.size() == 1
                   ? QStringLiteral("Rodada exportada para %1.").arg(Qt(outcome.files[0]))
                   : QStringLiteral("Rodada exportada em %1 arquivos, de %2 a %3.")
                         .arg(outcome.files.size())
                         .arg(Qt(outcome.files.front()), Qt(outcome.files.back()));
    case ExportOutcome::Cancelled:
        return QStringLiteral("Exportação cancelada.");
    // Leaves the switch for the failure message at the end, which also serves as the return for
    // the compiler's sake of a value on every path.
    case ExportOutcome::NotWritten:
        break;
    }
    return QStringLiteral("Não foi possível exportar: %1.").arg(Qt(outcome.message));
}

} // namespace curso
