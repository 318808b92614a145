// SPDX-License-Identifier: MIT
// The window's export: a dialog for the file, its format and options, then the export
// itself on a worker thread under a progress dialog with Cancel, so the window stays alive.
#pragma once

#include <QString>
#include <string>

class QWidget;

namespace curso {

struct RoundToExport {
    std::string text; // as the round sounds it
    int lesson = 1;
    int wordsPerMinute = 20;
    int effectiveWordsPerMinute = 20;
    int frequency = 700;
};

// Asks, exports and returns the sentence to show the user: where the round went, why it
// could not, or that it was cancelled; empty when the user closed the dialog.
QString ExportRoundWithDialog(QWidget* parent, const RoundToExport& round);

} // namespace curso
