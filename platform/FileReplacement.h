// SPDX-License-Identifier: MIT
// Replacing the file a user named, without the name leading the writer anywhere else.
//
// The folder of the name is opened once; everything after happens inside that open folder:
// what holds the final name is looked at without following it, the new contents go to a
// temporary file there (platform/TemporaryFiles.h), and the final name is replaced by a
// rename inside the folder. A symbolic link at the final name is replaced, not followed:
// another user's link in a shared folder such as /tmp cannot turn an export into a write
// over a file of the user's. The user's own links are still written through, as a plain
// write would, where nobody else could have made them: the link is the user's, in a
// folder that not everybody may write to, and the file it leads to is the user's too
// (each further link by the same rule). Folders on the way to the named folder are
// resolved by the kernel, under its own guard against planted links.
//
// An earlier regular file is opened for writing first (a file the user may not write is
// not replaced, whatever the folder allows), and the new file takes its owner, group,
// mode, access control list and extended attributes: written as root, a user's file
// stays the user's. Where one of them cannot be carried over, `KeepsEarlier()` says so
// and the caller chooses (writing in place, through `EarlierFd()`, or going on).
#pragma once

#include "platform/TemporaryFiles.h"

#include <cstddef>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace platform {

class FileReplacement {
public:
    // Where a replacement could not start: the named folder (missing, not a folder, not
    // readable), what holds the name (a folder, not a regular file, not writable), or the
    // temporary file (the folder takes no new file). `error` is the errno.
    enum class Step { Folder, Name, Temporary };
    struct Failure {
        Step step = Step::Folder;
        int error = 0;
    };

    // Opens the folder of `path` and what holds its name. `newFileMode` is the mode a file
    // that replaces nothing gets, before the process's creation mask.
    static std::unique_ptr<FileReplacement> Open(const std::string& path, mode_t newFileMode,
                                                 Failure& failure);
    // Removes the temporary file unless it took the name.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Something held the name (a file, or a link that will be replaced).
    bool Existed() const { return existed_; }
    // The earlier regular file reached by the name, open for writing; -1 when none.
    int EarlierFd() const { return earlier_; }
    const struct stat& Earlier() const { return earlierFacts_; }

    // Makes the temporary file (first removing leftover temporaries of ours in the folder)
    // and gives it what it carries over. False, with `failure`, when it cannot be made.
    bool MakeTemporary(Failure& failure);
    int Fd() const { return temporary_.Fd(); }
    // The temporary carries the earlier file's owner, mode and attributes.
    bool KeepsEarlier() const { return keepsEarlier_; }

    // Puts the temporary's contents on the disk and gives it the final name. Returns 0 or
    // the errno of the step that failed (then the earlier file is as it was).
    int Commit();

    // Gives every replacement its final name, or none of them: when one rename fails the
    // earlier ones are undone, each earlier file back under its name. Returns 0, or the
    // errno and in `failed` the index of the replacement whose rename failed; `undone` is
    // false in the rare case where an earlier file could not be put back (a file system
    // that cannot swap two names), so the caller can say which names are new.
    struct Together {
        int error = 0;
        std::size_t failed = 0;
        bool undone = true;
    };
    static Together CommitTogether(const std::vector<FileReplacement*>& replacements);

private:
    FileReplacement() = default;
    int Sync();

    int folder_ = -1;
    std::string name_;
    bool existed_ = false;
    int earlier_ = -1;
    struct stat earlierFacts_ {};
    mode_t newFileMode_ = 0;
    LiveTemporary temporary_;
    bool keepsEarlier_ = true;
};

} // namespace platform
