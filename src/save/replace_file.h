#pragma once

// Replacing a file without risking it: the new bytes go into a file beside
// it, which takes its place only once every byte is stored. Until then the
// old file is untouched, and a replacement that fails leaves nothing behind.

#include <string>
#include <string_view>

#include "foundation/byte_stream.h"

namespace zorva {

// A target refused before a byte is written. The text names the path and
// ends in "!"; there is no system reason (Error() is 0).
class ReplaceRefused : public StreamError {
public:
    explicit ReplaceRefused(const std::string& reason) : StreamError(reason) {}
};

// The file a replacement of path writes. A link is followed and the file it
// names is replaced, so that the link stays a link. Anything that exists but
// is not a regular file (a directory, FIFO, device or socket) is refused,
// since renaming over it would remove it: throws ReplaceRefused.
std::string ReplacementTarget(const std::string& path);

// The new file beside the target of a path, made afresh under a name no
// other replacement uses, with the target's permissions.
class FileReplacement {
public:
    // Messages name shownPath. Throws ReplaceRefused, or StreamError with
    // the system's reason when the new file cannot be made.
    explicit FileReplacement(const std::string& shownPath);
    // A replacement not committed removes its new file.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Where the bytes go. A write the file cannot store throws StreamError
    // with the system's reason, so that nothing is written on into a full disk.
    const IPtr<IPdfStream>& Stream() const { return stream_; }
    // Stores every byte and puts the new file in the target's place.
    // Throws StreamError with the system's reason.
    void Commit();

private:
    std::string shown_;
    std::string target_;
    std::string temp_;
    IPtr<IPdfStream> stream_;
};

// bytes replace the file at path as above. Throws ReplaceRefused or StreamError.
void ReplaceFileWith(const std::string& path, std::string_view bytes);

}  // namespace zorva
