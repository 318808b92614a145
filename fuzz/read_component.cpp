// SPDX-License-Identifier: MIT
// Arbitrary text as the tone generator's stored form: reading it never crashes, and what a
// component then writes reads back into a fresh one that writes the very same text.
#include "platform/Component.h"
#include "platform/SoundService.h"
#include "tonegen/ToneGen.h"

#include <cstdlib>
#include <string>

using namespace tonegen;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string stored(reinterpret_cast<const char*>(data), size);
    platform::SilentSoundService silent; // plays nothing
    TToneGen tone(silent.Output());
    tone.SetName("ToneGen1");
    try {
        platform::ReadComponent(tone, stored);
    } catch (const platform::EReadError&) {
        // the properties read before the fault stay applied: write those
    }
    const std::string written = platform::WriteComponent(tone);
    TToneGen again(silent.Output());
    again.SetName("ToneGen1");
    try {
        platform::ReadComponent(again, written);
    } catch (const platform::EReadError&) {
        std::abort(); // what was written must read back
    }
    if (platform::WriteComponent(again) != written) std::abort();
    return 0;
}
