// SPDX-License-Identifier: MIT
// How to use the course, as the help window (F1) shows it.
#pragma once

#include <QString>

namespace curso {

// Rich text in Portuguese: the tabs, their controls and the shortcuts.
QString CursoGuideHtml();

} // namespace curso
