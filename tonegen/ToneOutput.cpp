// SPDX-License-Identifier: MIT
// Playback, output volume and export: the tone generator's outward face.
#include "tonegen/ToneGen.h"

#include "platform/FileWrite.h"
#include "platform/SoundService.h"

namespace tonegen {

namespace {
// A channel percent (0..100) as a channel value of the volume word.
std::uint32_t ChannelValue(std::int16_t percent) {
    return static_cast<std::uint32_t>(percent) * platform::FullChannelVolume / 100u;
}
} // namespace

void TToneGen::Stop() {
    Stop(std::nullopt);
}

void TToneGen::Stop(const platform::When& when) {
    output_.sound.PlaySound(nullptr, platform::SND_SYNC, when);
    FIdle = true;
}

// The stop before the play is part of the same event: for the same moment.
void TToneGen::PlayData(const platform::When& when) {
    Stop(when);
    ApplyVolume();
    std::uint32_t flags = platform::SND_MEMORY;
    if (FLoop)
        flags |= platform::SND_LOOP | platform::SND_ASYNC;
    else if (FAsync)
        flags |= platform::SND_ASYNC;
    if (FData) output_.sound.PlaySound(FData.get(), flags, when);
}

void TToneGen::Play() {
    Play(std::nullopt);
}

void TToneGen::Play(const platform::When& when) {
    if (FDirty || FPlainStale) Render(false, when);
    PlayData(when);
    FIdle = !FAsync && !FLoop;
}

void TToneGen::PlayADSR() {
    if (FDirty || FADSRStale) Render(true);
    PlayData(std::nullopt);
    FIdle = !FAsync && !FLoop;
}

bool TToneGen::Prepare() {
    ApplyVolume();
    return Render(false);
}

bool TToneGen::PrepareADSR() {
    ApplyVolume();
    return Render(true);
}

void TToneGen::PresetVolume() {
    ApplyVolume();
}

void TToneGen::ApplyVolume() const {
    const std::uint32_t word =
        platform::VolumeWord(ChannelValue(FLeftVolume), ChannelValue(FRightVolume));
    output_.volume.SetVolume(FDeviceID, word);
}

std::uint32_t TToneGen::GetDeviceVolume() const {
    platform::IWaveOutVolume& device = output_.volume;
    // A device whose capabilities cannot be read is taken to have one mono level.
    std::uint32_t support = 0;
    if (!device.GetDevCaps(FDeviceID, support)) support = 0;
    std::uint32_t word = 0;
    if (!device.GetVolume(FDeviceID, word)) word = 0;
    if (!(support & platform::WAVECAPS_LRVOLUME))
        word = platform::VolumeWord(platform::LeftOfVolumeWord(word),
                                    platform::LeftOfVolumeWord(word));
    return word;
}

// The image goes out whole or not at all where the file system allows it; see
// platform/FileWrite.h for what is kept of an earlier file.
bool TToneGen::ExportFile(const std::string& fileName) const {
    if (!FData) return false;
    return platform::WriteWholeFile(fileName, FData.get(), static_cast<std::size_t>(FDataSize));
}

} // namespace tonegen
