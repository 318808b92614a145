// SPDX-License-Identifier: MIT
// A screen reader says a combo box's choice, not only its caption. Orca reads the choice
// from a selection the Qt of Debian 12 does not publish, so each combo box carries its
// current choice as its accessible description as well, kept in step with the choice,
// and a choice changed with the keys while it has the focus is announced.
#pragma once

class QWidget;

namespace platform {

// Every combo box inside `window`, now and as its choice changes.
void SpeakComboChoices(QWidget& window);

} // namespace platform
