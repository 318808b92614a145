// SPDX-License-Identifier: MIT
// Arbitrary settings, slots included, rendered with and without the envelope. Durations are
// kept short so that each run stays fast; the arithmetic does not depend on the length.
#include "platform/SoundService.h"
#include "tonegen/ToneGen.h"

#include <algorithm>
#include <cstring>

using namespace tonegen;

namespace {
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    template <typename T> T Get() {
        T value{};
        const std::size_t n = std::min(sizeof(T), size);
        std::memcpy(&value, data, n);
        data += n;
        size -= n;
        return value;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    platform::SilentSoundService silent; // renders only, never sounds
    TToneGen tone(silent.Output());
    tone.SetFrequency(in.Get<std::int32_t>());
    tone.SetDuration(10 + in.Get<std::uint8_t>() % 60);
    tone.SetWaveform(static_cast<TTGWave>(in.Get<std::uint8_t>()));
    tone.SetResolution(static_cast<TTGResolution>(in.Get<std::uint8_t>() & 1));
    tone.SetQuality(static_cast<TTGQuality>(in.Get<std::uint8_t>() & 1));
    tone.SetStereo(in.Get<std::uint8_t>() & 1);
    tone.SetAMUseMultiplier(in.Get<std::uint8_t>() & 1);
    tone.SetAttack(in.Get<std::int32_t>());
    tone.SetHold(in.Get<std::int32_t>());
    tone.SetDecay(in.Get<std::int32_t>());
    tone.SetSustain(in.Get<std::int32_t>());
    tone.SetRelease(in.Get<std::int32_t>());
    for (int i = 0; i < 8; ++i)
        tone.SetAMParameter(static_cast<TTGAMLevel>(i), in.Get<std::int16_t>(), in.Get<float>(),
                            static_cast<TTGWave>(in.Get<std::uint8_t>()));
    tone.Render(false);
    tone.Render(true);
    return 0;
}
