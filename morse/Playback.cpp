#include "morse/Playback.h"

bool MorsePlaying = false;

std::uint32_t ElementLength(std::int32_t U) { return U < 0 ? 0u : static_cast<std::uint32_t>(U); }

void PlayMorseChar(char Ch, std::int32_t U, const MorseOutput& out) {
    const std::uint32_t unit = ElementLength(U);
    switch (Ch) {
    case '.':
        out.ToneGen.Play();
        out.Clock.Sleep(unit);
        out.ToneGen.Stop();
        out.Clock.Sleep(unit);
        break;
    case '_':
        out.ToneGen.Play();
        out.Clock.Sleep(3 * unit);
        out.ToneGen.Stop();
        out.Clock.Sleep(unit);
        break;
    case ' ':
        out.Clock.Sleep(2 * unit);
        out.Clock.Sleep(unit);
        break;
    default:
        out.Clock.Sleep(unit);
        break;
    }
}

void SomClick(const SomContext& context) {
    MorsePlaying = !MorsePlaying;
    const std::int32_t U = context.ReadElementLength();
    const std::string M = context.ReadMorse();
    for (char Ch : M) {
        context.PumpMessages();
        if (!MorsePlaying) return;
        PlayMorseChar(Ch, U, context.Output);
    }
    MorsePlaying = false;
}
