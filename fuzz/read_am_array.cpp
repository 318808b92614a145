// SPDX-License-Identifier: MIT
// Arbitrary bytes as a stored AMArrayData value.
#include "platform/Component.h"
#include "platform/SoundService.h"
#include "tonegen/ToneGen.h"

using namespace tonegen;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::SilentSoundService silent; // renders only, never sounds
    TToneGen tone(silent.Output());
    platform::TMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
    try {
        tone.ReadAMArray(stream);
    } catch (const platform::EReadError&) {
    }
    tone.SetDuration(10);
    tone.SetQuality(tgLoQ);
    tone.Render(true); // whatever the slots now hold must render safely
    return 0;
}
