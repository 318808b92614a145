// SPDX-License-Identifier: MIT
// Playback, output volume and export: the tone generator's outward face.
#include "tonegen/ToneGen.h"

#include "platform/SoundService.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A channel percent (0..100) as a channel value of the volume word.
std::uint32_t ChannelValue(std::int16_t percent) {
    return static_cast<std::uint32_t>(percent) * 0xFFFFu / 100u;
}
} // namespace

void TToneGen::Stop() {
    output_.sound.PlaySound(nullptr, platform::SND_SYNC);
    FIdle = true;
}

void TToneGen::PlayData() {
    Stop();
    ApplyVolume();
    std::uint32_t flags = platform::SND_MEMORY;
    if (FLoop)
        flags |= platform::SND_LOOP | platform::SND_ASYNC;
    else if (FAsync)
        flags |= platform::SND_ASYNC;
    if (FData) output_.sound.PlaySound(FData.get(), flags);
}

void TToneGen::Play() {
    if (FDirty || FPlainStale) Render(false);
    PlayData();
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
    std::uint32_t word = ChannelValue(FLeftVolume) | (ChannelValue(FRightVolume) << 16);
    output_.volume.SetVolume(FDeviceID, word);
}

std::uint32_t TToneGen::GetDeviceVolume() const {
    platform::IWaveOutVolume& device = output_.volume;
    // A device whose capabilities cannot be read is taken to have one mono level.
    std::uint32_t support = 0;
    if (!device.GetDevCaps(FDeviceID, support)) support = 0;
    std::uint32_t word = 0;
    if (!device.GetVolume(FDeviceID, word)) word = 0;
    if (!(support & platform::WAVECAPS_LRVOLUME)) word = (word & 0xFFFFu) | (word << 16);
    return word;
}

namespace {

// Writes every byte, or reports failure: a write that takes nothing (a full device) is a
// failure too, not a short success.
bool WriteAll(int fd, const std::uint8_t* p, std::size_t left) {
    while (left > 0) {
        const ssize_t written = ::write(fd, p, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        p += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// The mode a new file gets from the process's file-creation mask.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0644 & ~mask;
}

} // namespace

// The image goes to a temporary file beside the target, reaches the disk, and only then
// takes the target's name: a failed export leaves an earlier file whole and no partial file
// behind.
bool TToneGen::ExportFile(const std::string& fileName) const {
    if (!FData) return false;
    std::string target = fileName;
    struct stat existing{};
    const bool exists = ::stat(fileName.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) return false; // a directory, a device
    if (char* resolved = ::realpath(fileName.c_str(), nullptr)) { // write through a link
        target = resolved;
        std::free(resolved);
    }
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0                 ? "/"
                                                            : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = folder + "/." + base + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, exists ? existing.st_mode & 07777 : NewFileMode()) == 0;
    ok = ok && WriteAll(fd, FData.get(), static_cast<std::size_t>(FDataSize));
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The new name reaches the disk with the folder.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
