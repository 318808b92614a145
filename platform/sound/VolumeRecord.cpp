// SPDX-License-Identifier: MIT
#include "platform/sound/VolumeRecord.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

VolumeRecord::VolumeRecord(std::string folder, const std::string& applicationId)
    : path_(folder.empty() ? std::string() : folder + "/" + applicationId + ".volume") {}

VolumeRecord VolumeRecord::ForSession(const std::string& applicationId) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return VolumeRecord(runtime && *runtime == '/' ? runtime : "", applicationId);
}

std::optional<std::uint32_t> VolumeRecord::Read() const {
    if (path_.empty()) return std::nullopt;
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    char text[16];
    const ssize_t length = ::read(fd, text, sizeof text);
    ::close(fd);
    if (length <= 0) return std::nullopt;
    std::uint32_t word = 0;
    const char* end = text + length;
    if (end[-1] == '\n') --end;
    const auto parsed = std::from_chars(text, end, word, 16);
    if (parsed.ec != std::errc() || parsed.ptr != end) return std::nullopt;
    return word;
}

std::uint32_t VolumeRecord::KeepFirst(std::uint32_t found) const {
    if (path_.empty()) return found;
    if (const std::optional<std::uint32_t> recorded = Read()) return *recorded;
    // Written whole under a temporary name, then linked to the record's name, which fails
    // if another instance was first: no reader ever sees half a record.
    const std::string temporary = path_ + "." + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return found;
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%08x\n", found);
    const bool written = ::write(fd, text, static_cast<std::size_t>(length)) == length;
    ::close(fd);
    if (written && ::link(temporary.c_str(), path_.c_str()) == 0) {
        ::unlink(temporary.c_str());
        return found;
    }
    if (const std::optional<std::uint32_t> recorded = Read()) {
        ::unlink(temporary.c_str());
        return *recorded;
    }
    // What holds the name is no record of ours: ours takes its place.
    if (!written || ::rename(temporary.c_str(), path_.c_str()) != 0) ::unlink(temporary.c_str());
    return found;
}

void VolumeRecord::Remove() const {
    if (!path_.empty()) ::unlink(path_.c_str());
}

} // namespace platform
