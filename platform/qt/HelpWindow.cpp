// SPDX-License-Identifier: MIT
#include "platform/qt/HelpWindow.h"

#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

namespace platform {
namespace {

// Builds the help window when F1 is pressed and keeps track of the one that is open. AddHelpKey
// installs the shortcut, whose handler either raises the open window or calls OpenHelp, which puts
// the guide and the HTML made here into one text browser.
QString AboutHtml(const QString& programName) {
    return QStringLiteral("<h2>Sobre</h2><p><b>%1</b>, versão %2.</p>"
                          "<p>Licença MIT: pode usar, copiar, modificar e distribuir o "
                          "programa à vontade, desde que mantenha o aviso de copyright e a "
                          "licença; ele vem sem garantia de qualquer tipo.</p>")
        .arg(programName.toHtmlEscaped(), ProgramVersion());
}

QWidget* OpenHelp(QWidget& window, const QString& programName, const QString& guideHtml) {
    auto* help = new QWidget(&window, Qt::Window);
    help->setObjectName(QStringLiteral("help"));
    // Closing deletes the window, which empties the QPointer held by AddHelpKey, so the next F1
    // builds a new one.
    help->setAttribute(Qt::WA_DeleteOnClose);
    help->setWindowTitle(QStringLiteral("Ajuda - %1").arg(programName));
    auto* text = new QTextBrowser(help);
    text->setObjectName(QStringLiteral("helpText"));
    text->setAccessibleName(QStringLiteral("Ajuda"));
    text->setOpenExternalLinks(false);
    // The guide goes in as markup, while AboutHtml escapes the program name.
    text->setHtml(guideHtml + AboutHtml(programName));
    auto* layout = new QVBoxLayout(help);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text);
    // Esc closes it, as it closes the program's dialogs.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), help);
    QObject::connect(close, &QShortcut::activated, help, &QWidget::close);
    help->resize(560, 480);
    help->show();
    text->setFocus();
    return help;
}

} // namespace

QString ProgramVersion() {
    // QStringLiteral needs a string literal, so the build must define QUIVEL_VERSION with its
    // quotes.
    return QStringLiteral(QUIVEL_VERSION);
}

void AddHelpKey(QWidget& window, const QString& programName, const QString& guideHtml) {
    auto* key = new QShortcut(QKeySequence::HelpContents, &window);
    key->setContext(Qt::WindowShortcut);
    // Shared because a lambda's captured copies are const: the handler can still assign the
    // QPointer that this points to.
    auto open = std::make_shared<QPointer<QWidget>>();
    // With `window` as the context object the connection ends when it is destroyed, so the
    // captured reference is not used after that.
    QObject::connect(key, &QShortcut::activated, &window, [&window, programName, guideHtml, open] {
        if (*open) {
            (*open)->raise();
            (*open)->activateWindow();
            return;
        }
        *open = OpenHelp(window, programName, guideHtml);
    });
}

} // namespace platform
