// SPDX-License-Identifier: MIT
// Writing a whole file over whatever holds its name, as the user would expect of a plain
// write, but without leaving a half-written file where that can be avoided.
//
// The bytes go to a temporary file in the same folder, reach the disk, and take the name
// by a rename inside that folder (platform/FileReplacement.h): a failed write leaves an
// earlier file whole and no file of ours behind, and a symbolic link that someone else
// planted at the name is replaced, never written through. A rename is not a write,
// though: it would replace a file the user protected, give the file a new owner and split
// a hard link. So the file is first opened as a plain write would open it; the new file
// takes the earlier one's owner, mode, access control list and extended attributes; and
// where a rename cannot keep the file's owner, attributes or links, or the folder takes
// no new file, the bytes are written into the file itself, but only once the room for all
// of them is reserved and within the file-size limit: a failure leaves the earlier file
// whole there too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Writes `size` bytes to the file `fileName`, creating it or replacing its contents.
// Returns false, and leaves no temporary file, when the file cannot be written by this
// user, is not a regular file, or any step fails (a full disk, a file-size limit, which
// does not end the process). The user's own symbolic links, in a folder not everybody may
// write to, are written through (a dangling one creates the file it names, a loop fails);
// any other link at the name is replaced by the file.
bool WriteWholeFile(const std::string& fileName, const std::uint8_t* data, std::size_t size);

} // namespace platform
