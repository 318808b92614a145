// SPDX-License-Identifier: MIT
#include "platform/qt/ComboChoice.h"

#include "platform/qt/Announce.h"

#include <QAbstractItemView>
#include <QComboBox>

namespace platform {

void SpeakComboChoices(QWidget& window) {
    for (QComboBox* combo : window.findChildren<QComboBox*>()) {
        combo->setAccessibleDescription(combo->currentText());
        QObject::connect(combo, &QComboBox::currentTextChanged, combo,
                         [combo](const QString& text) {
                             combo->setAccessibleDescription(text);
                             // A change of description is not spoken: the choice made
                             // from the keyboard is said as it is made.
                             if (combo->hasFocus() && !combo->view()->isVisible())
                                 Announce(combo, text);
                         });
    }
}

} // namespace platform
