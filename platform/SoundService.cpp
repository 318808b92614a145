// SPDX-License-Identifier: MIT
#include "platform/SoundService.h"

namespace platform {

namespace {
// Hands out the process's sound service and wave-output volume: each the installed object, or
// while none is installed, one shared silent object.
SilentSoundService& Silent() {
    static SilentSoundService silent;
    return silent;
}
ISoundService* installedService = nullptr;
IWaveOutVolume* installedVolume = nullptr;
} // namespace

ISoundService& SoundService() { return installedService ? *installedService : Silent(); }
IWaveOutVolume& WaveOutVolume() { return installedVolume ? *installedVolume : Silent(); }
// Keeps only the pointer, so the caller still owns the service; nullptr brings the silent one
// back.
void InstallSoundService(ISoundService* service) { installedService = service; }
void InstallWaveOutVolume(IWaveOutVolume* volume) { installedVolume = volume; }

} // namespace platform
