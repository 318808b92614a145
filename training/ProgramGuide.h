// SPDX-License-Identifier: MIT
// How to use QUIVEL, as the help window (F1) of its two windows shows it.
#pragma once

#include <QString>

namespace training {

// Rich text in Portuguese: the controls, the training and the shortcuts.
QString ProgramGuideHtml();

} // namespace training
