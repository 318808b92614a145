// SPDX-License-Identifier: MIT
// What one key costs in a 100 KiB text field of the main window: the release that changes
// the text (translate and lay out the Morse field again) and the release that changes
// nothing (Shift, an arrow: translate, find the Morse field unchanged, move its caret).
// The baseline in the same run is the translation alone, so each ratio is the window's
// share on top of the engine.
#include "app/MainWindow.h"
#include "morse/Morse.h"
#include "platform/SoundService.h"
#include "platform/qt/EngineText.h"

#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>

using namespace tonegen;
using namespace morse;

namespace {

constexpr std::size_t KiB100 = 100 * 1024;

std::string Text() {
    const std::string unit = "The quick brown fox jumps over the lazy dog 0123456789. ";
    std::string s;
    while (s.size() < KiB100)
        s += unit;
    s.resize(KiB100);
    return s;
}

struct Window {
    platform::VirtualClock clock;
    platform::SilentSoundService silent;
    TForm1 form{silent.Output(), clock};
    Window() { form.etexto->setText(QString::fromLatin1(Text())); }
};

void TranslationAlone(benchmark::State& state) {
    const std::string text = Text();
    for (auto _ : state)
        benchmark::DoNotOptimize(TextToMorse(text));
}

void KeyThatChangesNothing(benchmark::State& state) {
    Window w;
    w.form.etextoKeyUp();
    for (auto _ : state)
        w.form.etextoKeyUp();
}

void KeyThatTypesACharacter(benchmark::State& state) {
    Window w;
    bool odd = false;
    for (auto _ : state) {
        // Alternately one character more and one less, so that every key changes the text.
        if ((odd = !odd))
            w.form.etexto->insert(QStringLiteral("e"));
        else
            w.form.etexto->backspace();
        w.form.etextoKeyUp();
    }
}

BENCHMARK(TranslationAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(KeyThatChangesNothing)->Unit(benchmark::kMillisecond);
BENCHMARK(KeyThatTypesACharacter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
