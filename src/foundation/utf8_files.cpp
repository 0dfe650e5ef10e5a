/*
 * Reads and writes whole files, and apart from the plain fopen wrapper accepts only regular files,
 * judged on the open descriptor. ReadRegularFile reports by status and sets its output only on
 * success. A writer goes through Open, any number of Write calls and Finish. An error on that way
 * ends in Fail, which records the reason and drops the partial file, and a writer destroyed before
 * Finish deletes its file too.
 */
#include "foundation/utf8_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace zorva {

namespace {

// Lets FilePtr close the stream on each early return.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

std::FILE* OpenRegularFileForRead(const std::string& path, FileReadStatus& status) {
    // Set ahead, so the returns below report this status unless they set another.
    status = FileReadStatus::kCannotOpen;
    if (path.empty()) return nullptr;
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before its type could
    // be checked.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        status = FileReadStatus::kNotRegular;
        return nullptr;
    }
    // A regular file never blocks, but reads should not report EAGAIN
    // should the file live on a system that honours the flag.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    // On success the stream owns the descriptor and fclose closes it; on failure it must still be
    // closed by hand.
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    status = FileReadStatus::kOk;
    return file;
}

FileReadStatus ReadRegularFile(const std::string& path, std::string& out, uint64_t maxBytes) {
    FileReadStatus status = FileReadStatus::kOk;
    // A failure without a failed system call, such as an empty path, then leaves errno at 0, for
    // which FileReadReason adds no cause.
    errno = 0;
    FilePtr file(OpenRegularFileForRead(path, status));
    if (!file) return status;
    struct stat info {};
    if (::fstat(::fileno(file.get()), &info) == 0 && static_cast<uint64_t>(info.st_size) > maxBytes)
        return FileReadStatus::kTooLarge;
    // The size from fstat sizes the first read, so a large file is neither
    // copied through a small buffer nor moved at every doubling of the
    // result. Reading goes on to the end: the file may grow or shrink while
    // it is read. The limit holds either way.
    std::string data;
    if (info.st_size > 0) {
        data.resize(static_cast<size_t>(info.st_size));
        data.resize(std::fread(data.data(), 1, data.size(), file.get()));
    }
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        // Written as a subtraction so that no sum can overflow; the first test keeps it from
        // wrapping. With a limit of 100, 90 bytes held and 20 read, 90 > 80 ends the read.
        if (got > maxBytes || data.size() > maxBytes - got) return FileReadStatus::kTooLarge;
        data.append(chunk, got);
    }
    if (std::ferror(file.get())) {
        // Closing the stream may change errno, so the cause of the read error is carried across
        // it.
        const int error = errno;
        file.reset();
        errno = error;
        return FileReadStatus::kReadFailed;
    }
    out = std::move(data);
    return FileReadStatus::kOk;
}

std::string FileReadReason(FileReadStatus status, const std::string& path, uint64_t maxBytes, int error) {
    const std::string why = error != 0 ? std::string(": ") + std::strerror(error) : std::string();
    switch (status) {
        case FileReadStatus::kOk:
            return {};
        case FileReadStatus::kCannotOpen:
            return "cannot open " + path + why;
        case FileReadStatus::kNotRegular:
            return path + " is not a regular file";
        case FileReadStatus::kTooLarge:
            return path + " is larger than " + std::to_string(maxBytes) + " bytes";
        case FileReadStatus::kReadFailed:
            return "cannot read " + path + why;
    }
    return {};
}

std::FILE* RptFOpenUtf8(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

// Opens the file to find out, so a directory or a file that this process may not read counts as
// missing.
bool RptFileExistsUtf8(const std::string& path) {
    FileReadStatus status = FileReadStatus::kOk;
    return FilePtr(OpenRegularFileForRead(path, status)) != nullptr;
}

bool RptReadFileUtf8Path(const std::string& path, std::string& out) {
    // Unlike with ReadRegularFile, a failure leaves out empty instead of unchanged.
    out.clear();
    return ReadRegularFile(path, out) == FileReadStatus::kOk;
}

bool RptWriteFileUtf8Path(const std::string& path, std::string_view bytes, std::string* reason) {
    Utf8FileWriter writer;
    // The first step that fails stops the chain and has by then removed the partial file.
    const bool ok = writer.Open(path) && writer.Write(bytes) && writer.Finish();
    if (!ok && reason) *reason = writer.Reason();
    return ok;
}

namespace {

// Big enough that a large export makes few system calls, small enough
// that streaming exporters stay near the size of what they hold.
constexpr size_t kWriterBuffer = size_t{1} << 20;
constexpr const char* kNotRegular = "not a regular file";

}  // namespace

Utf8FileWriter::~Utf8FileWriter() { Discard(); }

bool Utf8FileWriter::Open(const std::string& path) {
    // Must run before path_ changes, because it unlinks path_: an unfinished earlier file is the
    // one to go.
    Discard();
    reason_.clear();
    why_.clear();
    path_ = path;
    if (path.empty()) return Fail("cannot create", "empty file name");
    struct stat info {};
    // A failing stat, as for a new file, is no error here; the open below decides.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return Fail("cannot write", kNotRegular);
    // Non-blocking so that a FIFO put in place after the check cannot hold
    // the open; its type is checked again on the descriptor.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return Fail("cannot create", std::strerror(errno));
    // fd_ is not set yet, so Fail closes and unlinks nothing and what stands at the path stays.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Fail("cannot write", kNotRegular);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const std::string why = std::strerror(errno);
        // Handed over first so that Discard, called by Fail, closes the descriptor and removes the
        // file.
        fd_ = fd;
        return Fail("cannot create", why);
    }
    fd_ = fd;
    return true;
}

bool Utf8FileWriter::Write(std::string_view bytes) {
    if (fd_ < 0) return false;
    if (buffer_.size() + bytes.size() <= kWriterBuffer) {
        buffer_.append(bytes);
        return true;
    }
    // With 1000000 bytes held and 100000 coming, the sum passes 1048576: the held bytes go out and
    // the new ones start an empty buffer.
    if (!Flush()) return false;
    if (bytes.size() <= kWriterBuffer) {
        buffer_.append(bytes);
        return true;
    }
    // A piece above the limit is written at once, behind the bytes just flushed, so the order
    // holds.
    buffer_.assign(bytes);
    return Flush();
}

bool Utf8FileWriter::Flush() {
    const char* data = buffer_.data();
    size_t left = buffer_.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, left);
        if (n < 0) {
            // Interrupted before anything was written, so the same range is tried again.
            if (errno == EINTR) continue;
            return Fail("cannot write", std::strerror(errno));
        }
        // A write that takes nothing sets no errno and would repeat forever, so it is reported as
        // a full disk.
        if (n == 0) return Fail("cannot write", std::strerror(ENOSPC));
        // write may take only part of the range; the loop goes on with the rest.
        data += n;
        left -= static_cast<size_t>(n);
    }
    buffer_.clear();
    return true;
}

bool Utf8FileWriter::Finish() {
    if (fd_ < 0) return false;
    if (!Flush()) return false;
    const int fd = fd_;
    // Cleared before the close so that the descriptor is not closed twice. Discard then does
    // nothing, which is why the failure branch unlinks the file itself.
    fd_ = -1;
    if (::close(fd) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(path_.c_str());
        return Fail("cannot write", why);
    }
    return true;
}

void Utf8FileWriter::Discard() {
    // After Finish fd_ is -1, so the destructor leaves a finished file in place.
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(path_.c_str());
    buffer_.clear();
    buffer_.shrink_to_fit();
}

bool Utf8FileWriter::Fail(const char* what, const std::string& why) {
    // Only the first cause is kept, until the next Open clears it.
    if (why_.empty()) {
        why_ = why;
        reason_ = std::string(what) + " " + path_ + ": " + why;
    }
    Discard();
    return false;
}

}  // namespace zorva
