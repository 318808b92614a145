// Playback, output volume and export: the tone generator's outward face.
#include "tonegen/ToneGen.h"

#include "platform/SoundService.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
// A channel percent (0..100) as a channel value of the volume word.
std::uint32_t ChannelValue(std::int16_t percent) {
    // Multiplies first to keep precision: 50 gives 32767 and 100 gives 0xFFFF. The largest
    // product, 6553500, fits in 32 bits.
    return static_cast<std::uint32_t>(percent) * 0xFFFFu / 100u;
}
} // namespace

void TToneGen::Stop() {
    platform::SoundService().PlaySound(nullptr, platform::SND_SYNC);
    FIdle = true;
}

void TToneGen::PlayData() {
    Stop();
    ApplyVolume();
    std::uint32_t flags = platform::SND_MEMORY;
    // A looping sound does not end by itself, so it is played asynchronously whatever FAsync says;
    // otherwise the call would not return.
    if (FLoop)
        flags |= platform::SND_LOOP | platform::SND_ASYNC;
    else if (FAsync)
        flags |= platform::SND_ASYNC;
    // FData is null when the image could not be allocated, and then nothing is played.
    if (FData) platform::SoundService().PlaySound(FData.get(), flags);
}

void TToneGen::Play() {
    // FPlainStale is set when the envelope has been applied to the image, which overwrites the
    // plain samples.
    if (FDirty || FPlainStale) Render(false);
    PlayData();
    // Set after PlayData(), whose Stop() sets it to true. A synchronous sound is already over
    // here, so only asynchronous and looping ones count as busy.
    FIdle = !FAsync && !FLoop;
}

void TToneGen::PlayADSR() {
    if (FDirty || FADSRStale) Render(true);
    PlayData();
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

void TToneGen::PresetVolume() { ApplyVolume(); }

void TToneGen::ApplyVolume() const {
    // The left channel is the low half of the word, the right one the high half.
    std::uint32_t word = ChannelValue(FLeftVolume) | (ChannelValue(FRightVolume) << 16);
    platform::WaveOutVolume().SetVolume(FDeviceID, word);
}

std::uint32_t TToneGen::GetDeviceVolume() const {
    platform::IWaveOutVolume& device = platform::WaveOutVolume();
    // A device whose capabilities cannot be read is taken to have one mono level.
    std::uint32_t support = 0;
    if (!device.GetDevCaps(FDeviceID, support)) support = 0;
    std::uint32_t word = 0;
    if (!device.GetVolume(FDeviceID, word)) word = 0;
    // With a single level only the low half counts, so it is copied up: 0x00008000 becomes
    // 0x80008000.
    if (!(support & platform::WAVECAPS_LRVOLUME)) word = (word & 0xFFFFu) | (word << 16);
    return word;
}

bool TToneGen::ExportFile(const std::string& fileName) const {
    if (!FData) return false;
    int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::uint8_t* p = FData.get();
    std::size_t left = static_cast<std::size_t>(FDataSize);
    bool ok = true;
    while (left > 0) {
        // A write may take only part of the data, so the loop moves on by what was taken and
        // repeats an interrupted call.
        ssize_t written = ::write(fd, p, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (written == 0) break; // the device takes no more: what was written stands
        p += written;
        left -= static_cast<std::size_t>(written);
    }
    // Some write errors are reported only on closing, so a failed close fails the export too.
    if (::close(fd) != 0) ok = false;
    return ok;
}
