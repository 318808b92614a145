// SPDX-License-Identifier: MIT
// The user's own volume for the program, kept in a small file where the sound server's
// session manager would otherwise lose it.
//
// PipeWire's session manager (WirePlumber) gives every new stream the volume it last saw
// on a stream of the same program, and saves any volume set on a running stream, the
// program's own full volume included. So on PipeWire the program must set its full volume
// on the running stream, and the user's volume is what the first instance found: it is
// recorded here, so that a second instance, or the next start after a crash or a kill,
// gives the user's volume back rather than the full one it finds. The last instance to end
// cleanly removes the record.
//
// The record lives in the login session's runtime folder ($XDG_RUNTIME_DIR), else in the
// user's state folder ($XDG_STATE_HOME, else ~/.local/state, in a folder "quivel" of its
// own). A folder is used only when it belongs to the user running the program and is closed
// to everyone else, and every file in it is reached through the opened folder, never
// through a link: a folder someone else can write to (another user's, after "su" without
// "-") could otherwise make the program write where that someone chooses. What holds the
// record's name and is not a regular file of this user's (a link, a pipe, a device, a
// folder) is left alone, with one line on standard error, and never opened in a way that
// can block; a record that is not exactly the program's own format is not trusted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class VolumeRecord {
public:
    // The record of one program in the first of `folders` that takes it (none: no record
    // is kept).
    VolumeRecord(std::vector<std::string> folders, const std::string& applicationId);
    VolumeRecord(std::string folder, const std::string& applicationId);
    // The record in the runtime folder, else in the state folder.
    static VolumeRecord ForSession(const std::string& applicationId);

    // The recorded volume word, or none.
    std::optional<std::uint32_t> Read() const;
    // Records `found` unless a record exists already (another instance, or a run that did
    // not end cleanly, made it first); returns the recorded word. Where no folder takes
    // the record, says once on standard error that a crash cannot give the volume back.
    std::uint32_t KeepFirst(std::uint32_t found) const;
    void Remove() const;

private:
    std::vector<std::string> folders_;
    std::string name_;
    bool makeLast_ = false; // the last folder is the state folder, made when first needed
    mutable bool warned_ = false;
};

} // namespace platform
