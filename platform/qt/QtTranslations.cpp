// SPDX-License-Identifier: MIT
#include "platform/qt/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform {

// Loads Qt's qtbase texts from Qt's own translations folder and installs them in the application,
// which owns the translator.
bool InstallQtTranslations(QCoreApplication& application) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&application);
    const QLocale system = QLocale::system();
    // On an English system the first load is skipped, as it would look for English texts; on a
    // Portuguese one the second runs only if the first fails.
    const bool loaded =
        (system.language() == QLocale::Portuguese &&
         translator->load(system, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) ||
        translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                         QStringLiteral("_"), folder);
    if (!loaded) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace platform
