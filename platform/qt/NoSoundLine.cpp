// SPDX-License-Identifier: MIT
#include "platform/qt/NoSoundLine.h"

#include "platform/qt/Announce.h"

namespace platform {

// Keeps one label in step with the sound state: a loss puts the fixed text up and announces it, a
// return hides the label. A caller's own text takes the same path.
QString NoSoundLine::Text() {
    return QStringLiteral("Sem som: nenhum servidor de som responde.");
}

NoSoundLine::NoSoundLine(QWidget* parent) : QLabel(parent) {
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(false);
    hide();
}

void NoSoundLine::ShowSoundAvailable(bool available) {
    const bool changed = available_ != available;
    available_ = available;
    if (available) {
        hide();
        return;
    }
    // A repeated loss leaves a visible line alone, so it is not announced twice.
    if (!changed && isVisible()) return;
    SayNothingSounds(Text());
}

void NoSoundLine::SayNothingSounds(const QString& text) {
    setText(text);
    show();
    Announce(this, text);
}

} // namespace platform
