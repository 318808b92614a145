// SPDX-License-Identifier: MIT
// The user's own volume for the program, kept in a small file for the length of a login
// session ($XDG_RUNTIME_DIR), where the sound server's session manager would otherwise
// lose it.
//
// PipeWire's session manager (WirePlumber) gives every new stream the volume it last saw
// on a stream of the same program, and saves any volume set on a running stream, the
// program's own full volume included. So on PipeWire the program must set its full volume
// on the running stream, and the user's volume is what the first instance found: it is
// recorded here, so that a second instance, or the next start after a crash or a kill,
// gives the user's volume back rather than the full one it finds. The last instance to end
// cleanly removes the record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

class VolumeRecord {
public:
    // The record of one program, in `folder` (none: no record is kept).
    VolumeRecord(std::string folder, const std::string& applicationId);
    // The record in $XDG_RUNTIME_DIR, where the login session keeps such files.
    static VolumeRecord ForSession(const std::string& applicationId);

    // The recorded volume word, or none.
    std::optional<std::uint32_t> Read() const;
    // Records `found` unless a record exists already (another instance, or a run that did
    // not end cleanly, made it first); returns the recorded word.
    std::uint32_t KeepFirst(std::uint32_t found) const;
    void Remove() const;

private:
    std::string path_;
};

} // namespace platform
