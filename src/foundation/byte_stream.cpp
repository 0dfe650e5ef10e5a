/*
 * Provides byte streams over memory, files and a caller's string, and the factories that create
 * them. The memory streams share ReadBytesAt and SeekPosition, so their position may stand outside
 * the bytes, where a read gives 0. The file stream wraps a C FILE, tracks position and size itself
 * to save calls, and holds the first write failure until Close throws it. Code that writes a file
 * must therefore call Close to learn whether its bytes were stored, since the destructor reports
 * nothing.
 */
#include "foundation/byte_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "foundation/unicode_text.h"
#include "foundation/utf8_files.h"

namespace zorva {

namespace {

// a + b, held at the int64 limits instead of overflowing.
int64_t SaturatingAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // A sum overflows only when both operands have the same sign, so the sign of b tells which
    // limit was passed.
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// 0x0040 is read-only and 0x0042 opens for update; 0xFF00 is not read-only although its low four
// bits are 0, because the high byte decides first.
bool IsReadOnlyMode(uint16_t mode) { return (mode >> 8) != 0xFF && (mode & 0x0F) == 0; }

const char* FileModeText(uint16_t mode) {
    if ((mode >> 8) == 0xFF) return "w+b";
    return "r+b";
}

int SeekWhence(SeekOrigin origin) {
    switch (origin) {
        case SeekOrigin::Begin:
            return SEEK_SET;
        case SeekOrigin::Current:
            return SEEK_CUR;
        case SeekOrigin::End:
            return SEEK_END;
    }
    return -1;
}

// Copies from bytes[pos..] and advances pos; nothing outside the bytes.
size_t ReadBytesAt(const uint8_t* bytes, size_t size, int64_t& pos, void* dst, size_t n) {
    if (!dst || n == 0 || pos < 0 || static_cast<uint64_t>(pos) >= size) return 0;
    // pos is below size here, so the subtraction cannot wrap: with size 10, pos 7 and n 5, 3 bytes
    // are copied and pos becomes 10.
    const size_t count = std::min(n, size - static_cast<size_t>(pos));
    std::memcpy(dst, bytes + pos, count);
    pos += static_cast<int64_t>(count);
    return count;
}

// The result is not held to the stream's bounds: with size 10, an offset of -3 from the end gives
// 7 and one of 4 gives 14. An unknown origin leaves the position alone.
int64_t SeekPosition(int64_t pos, int64_t size, int64_t offset, SeekOrigin origin) {
    switch (origin) {
        case SeekOrigin::Begin:
            return offset;
        case SeekOrigin::Current:
            return SaturatingAdd(pos, offset);
        case SeekOrigin::End:
            return SaturatingAdd(size, offset);
    }
    return pos;
}

// Bytes read once into a buffer of its own, then only read.
class ReadOnlyBytesStream final : public IPdfStream {
public:
    ReadOnlyBytesStream(std::unique_ptr<uint8_t[]> bytes, size_t size)
        : bytes_(std::move(bytes)), size_(size) {}

    size_t Read(void* dst, size_t n) override { return ReadBytesAt(bytes_.get(), size_, pos_, dst, n); }
    size_t Write(const void*, size_t) override { return 0; }
    int64_t Seek(int64_t offset, SeekOrigin origin) override {
        pos_ = SeekPosition(pos_, Size(), offset, origin);
        return pos_;
    }
    int64_t Tell() override { return pos_; }
    int64_t Size() override { return static_cast<int64_t>(size_); }
    const uint8_t* InPlaceBytes() override { return bytes_.get(); }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_;
    int64_t pos_ = 0;
};

}  // namespace

std::string StreamError::WithReason() const {
    std::string text = what();
    if (error_ != 0) text.append(": ").append(std::strerror(error_));
    return text;
}

MemoryPdfStream::MemoryPdfStream(const void* bytes, size_t n) {
    if (bytes && n > 0) {
        const auto* p = static_cast<const uint8_t*>(bytes);
        bytes_.assign(p, p + n);
    }
}

size_t MemoryPdfStream::Read(void* dst, size_t n) {
    return ReadBytesAt(bytes_.data(), bytes_.size(), pos_, dst, n);
}

size_t MemoryPdfStream::Write(const void* src, size_t n) {
    if (!src || n == 0 || pos_ < 0) return 0;
    // Testing n first keeps the cast and the subtraction in range. At 4 bytes below kMaxSize a
    // write of 4 passes and one of 5 throws, with the bytes and the position unchanged.
    if (n > static_cast<uint64_t>(kMaxSize) || pos_ > kMaxSize - static_cast<int64_t>(n))
        throw StreamError("MemoryPdfStream: write beyond the size limit");
    const auto* p = static_cast<const uint8_t*>(src);
    const size_t at = static_cast<size_t>(pos_);
    // An append copies straight in; resize would first zero bytes that are about to be
    // overwritten.
    if (at == bytes_.size()) {
        bytes_.insert(bytes_.end(), p, p + n);
    } else {
        // With 10 bytes held, a write of 4 at position 14 grows the vector to 18 and leaves bytes
        // 10 to 13 zero.
        if (at + n > bytes_.size()) bytes_.resize(at + n);
        std::memcpy(bytes_.data() + at, p, n);
    }
    pos_ += static_cast<int64_t>(n);
    return n;
}

int64_t MemoryPdfStream::Seek(int64_t offset, SeekOrigin origin) {
    pos_ = SeekPosition(pos_, Size(), offset, origin);
    return pos_;
}

size_t MemoryViewStream::Read(void* dst, size_t n) { return ReadBytesAt(bytes_, size_, pos_, dst, n); }

int64_t MemoryViewStream::Seek(int64_t offset, SeekOrigin origin) {
    pos_ = SeekPosition(pos_, Size(), offset, origin);
    return pos_;
}

FilePdfStream::FilePdfStream(const std::string& utf8Path, uint16_t mode) : path_(utf8Path) {
    // Cleared so that a failure that sets no errno is not reported with a stale reason.
    errno = 0;
    if (IsReadOnlyMode(mode)) {
        // Only a regular file has a size and an end to seek to; anything
        // else would block on open or give bytes without end.
        FileReadStatus status = FileReadStatus::kOk;
        file_ = OpenRegularFileForRead(utf8Path, status);
        if (status == FileReadStatus::kNotRegular)
            throw StreamError("FilePdfStream: " + FileReadReason(status, utf8Path));
    } else {
        file_ = std::fopen(utf8Path.c_str(), FileModeText(mode));
    }
    if (!file_) throw StreamError("FilePdfStream: cannot open " + utf8Path, errno);
}

FilePdfStream::FilePdfStream(std::FILE* file, const std::string& shownPath, bool syncOnClose)
    : file_(file), path_(shownPath), prefix_(""), syncOnClose_(syncOnClose) {}

// Only a stream abandoned after a failure gets here with its file open: the
// failure has been reported, and a destructor has no one to tell more.
FilePdfStream::~FilePdfStream() {
    if (file_) std::fclose(file_);
}

// Close throws only when writeError_ is not 0, so a failure must never be stored as 0. Later
// failures do not replace the first.
void FilePdfStream::NoteWriteFailure(int error) {
    // Some devices fail without setting errno; the reason must still be one.
    if (writeError_ == 0) writeError_ = error != 0 ? error : EIO;
}

void FilePdfStream::Close() {
    if (!file_) return;
    errno = 0;
    // The flush must come before the sync, since fsync covers only what the C library has already
    // handed to the system.
    if (std::fflush(file_) != 0) NoteWriteFailure(errno);
    errno = 0;
    if (syncOnClose_ && writeError_ == 0 && fsync(fileno(file_)) != 0) NoteWriteFailure(errno);
    errno = 0;
    if (std::fclose(file_) != 0) NoteWriteFailure(errno);
    // Cleared before the throw: the FILE is gone even when fclose fails, so neither the destructor
    // nor a second Close may touch it again.
    file_ = nullptr;
    if (writeError_ != 0) throw StreamError(prefix_ + ("cannot write " + path_), writeError_);
}

// The C library needs a positioning call between a write and a following
// read (and the reverse) on an update stream.
void FilePdfStream::SwitchTo(LastOp op) {
    // A seek by 0 satisfies the library without moving the file. None means that nothing has been
    // read or written since the last seek, so no call is needed.
    if (last_ != LastOp::None && last_ != op) fseeko(file_, 0, SEEK_CUR);
    last_ = op;
}

size_t FilePdfStream::Read(void* dst, size_t n) {
    if (!dst || n == 0 || !file_) return 0;
    SwitchTo(LastOp::Read);
    const size_t got = std::fread(dst, 1, n, file_);
    // Only a known position is advanced. Adding 100 bytes to the unknown mark -1 would give 99,
    // which would pass for a real position.
    if (got < n)
        pos_ = -1;  // the end or an error: the library knows where that left it
    else if (pos_ >= 0)
        pos_ += static_cast<int64_t>(got);
    return got;
}

size_t FilePdfStream::Write(const void* src, size_t n) {
    if (!src || n == 0 || !file_) return 0;
    SwitchTo(LastOp::Write);
    // The write may lengthen the file, so the next Size has to measure again.
    cachedSize_ = -1;
    errno = 0;
    const size_t written = std::fwrite(src, 1, n, file_);
    if (written != n) {
        NoteWriteFailure(errno);
        pos_ = -1;  // where a short write leaves the file is the library's to say
    } else if (pos_ >= 0) {
        pos_ += static_cast<int64_t>(written);
    }
    return written;
}

int64_t FilePdfStream::Seek(int64_t offset, SeekOrigin origin) {
    if (!file_) return -1;
    const int whence = SeekWhence(origin);
    // A successful seek is itself the positioning call SwitchTo would make. After a failed one
    // last_ stays, and Tell asks the library where the file stands.
    if (whence >= 0 && fseeko(file_, static_cast<off_t>(offset), whence) == 0) last_ = LastOp::None;
    pos_ = -1;
    return Tell();
}

int64_t FilePdfStream::Tell() {
    if (!file_) return -1;
    if (pos_ < 0) pos_ = static_cast<int64_t>(ftello(file_));
    return pos_;
}

int64_t FilePdfStream::Size() {
    if (cachedSize_ >= 0) return cachedSize_;
    if (!file_) return -1;
    // Measures by going to the end and back, so a known pos_ stays right. The seeks also count as
    // the positioning call between a read and a write, hence the reset of last_.
    const off_t pos = ftello(file_);
    if (fseeko(file_, 0, SEEK_END) != 0) return -1;
    const off_t end = ftello(file_);
    fseeko(file_, pos, SEEK_SET);
    last_ = LastOp::None;
    cachedSize_ = static_cast<int64_t>(end);
    return cachedSize_;
}

IPtr<IPdfStream> NewMemoryStream() { return IPtr<IPdfStream>(new MemoryPdfStream()); }

std::string StreamContents(const IPtr<IPdfStream>& stream) {
    stream->Seek(0, SeekOrigin::Begin);
    std::string bytes(static_cast<size_t>(stream->Size()), '\0');
    // Cuts the string to what the single Read gave, so a short read leaves no filler zeros at the
    // end.
    bytes.resize(stream->Read(bytes.data(), bytes.size()));
    return bytes;
}

// A stream may deliver in pieces, so only a Read of 0 ends the loop. When it returns false, bytes
// keeps its size and the part not reached is as the caller left it.
bool ReadFromStart(IPdfStream& stream, std::string& bytes) {
    stream.Seek(0, SeekOrigin::Begin);
    size_t got = 0;
    while (got < bytes.size()) {
        const size_t n = stream.Read(bytes.data() + got, bytes.size() - got);
        if (n == 0) break;
        got += n;
    }
    return got == bytes.size();
}

namespace {

// Writes go to the end of the string whatever Seek was asked for. Text already there counts: with
// 20 bytes present, a write of 5 moves Tell from 20 to 25.
class AppendStream final : public IPdfStream {
public:
    explicit AppendStream(std::string& text) : text_(text) {}
    size_t Read(void*, size_t) override { return 0; }
    size_t Write(const void* src, size_t n) override {
        text_.append(static_cast<const char*>(src), n);
        return n;
    }
    int64_t Seek(int64_t, SeekOrigin) override { return Tell(); }
    int64_t Tell() override { return static_cast<int64_t>(text_.size()); }
    int64_t Size() override { return Tell(); }

private:
    std::string& text_;
};

}  // namespace

IPtr<IPdfStream> NewAppendStream(std::string& text) { return IPtr<IPdfStream>(new AppendStream(text)); }

IPtr<IPdfStream> NewMemoryStreamFrom(const void* bytes, size_t n) {
    return IPtr<IPdfStream>(new MemoryPdfStream(bytes, n));
}

IPtr<IPdfStream> NewMemoryStreamReading(IPdfStream& source, size_t size) {
    // Left uninitialised: every byte is read over before anyone sees it.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size == 0 ? 1 : size]);
    source.Seek(0, SeekOrigin::Begin);
    size_t got = 0;
    while (got < size) {
        const size_t n = source.Read(bytes.get() + got, size - got);
        // Returning here frees the partly filled buffer; source stays where its reading stopped.
        if (n == 0) return {};
        got += n;
    }
    return IPtr<IPdfStream>(new ReadOnlyBytesStream(std::move(bytes), size));
}

IPtr<IPdfStream> NewFileStream(const std::string& utf8Path, uint16_t mode) {
    return IPtr<IPdfStream>(new FilePdfStream(utf8Path, mode));
}

IPtr<IPdfStream> NewFileStreamW(const std::u16string& path, uint16_t mode) {
    return NewFileStream(utf8_from_u16(path), mode);
}

IPtr<IPdfStream> NewExclusiveFileStream(const std::string& path, const std::string& shownPath, int perms) {
    errno = 0;
    // O_EXCL makes the existence check and the creation one step, so a file already at path is
    // never opened or truncated.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) throw StreamError("cannot open " + shownPath, errno);
    // The umask cuts the mode given to open but not the one given to fchmod: under umask 022,
    // perms 0666 gives exactly 0666, where open alone gives 0644.
    if (perms >= 0 && fchmod(fd, static_cast<mode_t>(perms)) != 0) {
        // Saved first because close and unlink may change errno. The unlink removes the file just
        // created, so a second try does not fail with EEXIST.
        const int error = errno;
        close(fd);
        unlink(path.c_str());
        throw StreamError("cannot open " + shownPath, error);
    }
    std::FILE* file = fdopen(fd, "w+b");
    if (!file) {
        const int error = errno;
        close(fd);
        unlink(path.c_str());
        throw StreamError("cannot open " + shownPath, error);
    }
    // The FILE now owns fd, so closing it closes both. A stream destroyed without Close leaves the
    // file at path, unsynced; removing it is up to the caller.
    return IPtr<IPdfStream>(new FilePdfStream(file, shownPath, true));
}

}  // namespace zorva
