// SPDX-License-Identifier: MIT
// Qt's own texts (context menus, standard buttons) in the program's language, Portuguese.
#pragma once

class QCoreApplication;

namespace platform {

// Installs Qt's Portuguese translation: the system's own Portuguese variant when the
// desktop runs in one, else Brazilian Portuguese, the one that Qt ships. Returns false when
// no translation file is installed; Qt's texts then stay in English.
bool InstallQtTranslations(QCoreApplication& application);

} // namespace platform
