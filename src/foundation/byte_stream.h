#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/ref_counted.h"

namespace zorva {

// Thrown by the stream factories and by writes that cannot be carried out.
// A failure the system gave a reason for keeps its errno value, for the
// caller that reports it.
class StreamError : public std::runtime_error {
public:
    explicit StreamError(const std::string& what, int error = 0) : std::runtime_error(what), error_(error) {}
    // The errno value behind the failure; 0 when there is none.
    int Error() const { return error_; }
    // The text followed by ": " and the system's reason, when there is one.
    std::string WithReason() const;

private:
    int error_;
};

enum class SeekOrigin : int32_t { Begin = 0, Current = 1, End = 2 };

// Every PDF byte the engine writes or reads passes through this interface.
// Read, Write and Seek report trouble only through short counts.
class IPdfStream : public RefCounted {
public:
    // Copies up to n bytes from the current position; returns the count copied.
    virtual size_t Read(void* dst, size_t n) = 0;
    // Writes n bytes at the current position; returns the count written.
    virtual size_t Write(const void* src, size_t n) = 0;
    // Moves the position and returns the new one.
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual int64_t Tell() = 0;
    virtual int64_t Size() = 0;
    virtual bool Eof() { return Tell() >= Size(); }
    // All Size() bytes at once when the stream keeps them in memory of its
    // own, so that a reader can parse them where they lie instead of copying
    // them out; null for streams that must be read. Valid until the next
    // write or until the stream is released.
    virtual const uint8_t* InPlaceBytes() { return nullptr; }
    // Ends the stream's use: whatever is buffered is stored and the
    // resource released. Throws StreamError when bytes written earlier, or
    // now, could not be stored.
    virtual void Close() {}
};

// Growable byte vector with a position that may stand before the start or
// past the end; a write past the end zero-fills the gap. Writes that would
// make the stream larger than kMaxSize bytes (1 TiB, far beyond any document
// but small enough that a stray seek cannot request an absurd allocation)
// throw StreamError instead.
class MemoryPdfStream final : public IPdfStream {
public:
    static constexpr int64_t kMaxSize = int64_t{1} << 40;

    MemoryPdfStream() = default;
    MemoryPdfStream(const void* bytes, size_t n);

    size_t Read(void* dst, size_t n) override;
    size_t Write(const void* src, size_t n) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Tell() override { return pos_; }
    int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
    const uint8_t* InPlaceBytes() override { return bytes_.data(); }

private:
    std::vector<uint8_t> bytes_;
    int64_t pos_ = 0;
};

// A read-only stream over bytes it does not own; they must outlive it.
// Positions behave as in MemoryPdfStream.
class MemoryViewStream final : public IPdfStream {
public:
    MemoryViewStream(const void* bytes, size_t n) : bytes_(static_cast<const uint8_t*>(bytes)), size_(n) {}

    size_t Read(void* dst, size_t n) override;
    size_t Write(const void*, size_t) override { return 0; }
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Tell() override { return pos_; }
    int64_t Size() override { return static_cast<int64_t>(size_); }

private:
    const uint8_t* bytes_;
    size_t size_;
    int64_t pos_ = 0;
};

// Buffered binary file with 64-bit offsets. Mode word: high byte 0xFF creates
// or truncates the file for reading and writing; otherwise non-zero low four
// bits open an existing file for reading and writing; otherwise read-only,
// which takes regular files only. A failed write is remembered with the
// system's reason, which Close reports.
class FilePdfStream final : public IPdfStream {
public:
    // Throws StreamError "FilePdfStream: cannot open <path>" (with the
    // errno value) on failure, or "FilePdfStream: <path> is not a regular
    // file" when read-only mode names a directory, FIFO, socket or device.
    FilePdfStream(const std::string& utf8Path, uint16_t mode);
    // Takes over a file opened for update; messages name shownPath and no
    // class ("cannot write <shownPath>"), since they reach the host as they
    // are. With syncOnClose, Close forces the bytes to the disk before closing.
    FilePdfStream(std::FILE* file, const std::string& shownPath, bool syncOnClose);
    ~FilePdfStream() override;

    size_t Read(void* dst, size_t n) override;
    size_t Write(const void* src, size_t n) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Tell() override;
    int64_t Size() override;
    // Flushes (and syncs, when asked) and closes the file; throws
    // StreamError "FilePdfStream: cannot write <path>" (with the errno
    // value) when any write, the flush, the sync or the close failed. Only the first
    // failure's reason is kept. Reads and writes after it do nothing.
    void Close() override;

private:
    enum class LastOp { None, Read, Write };
    void SwitchTo(LastOp op);
    void NoteWriteFailure(int error);

    std::FILE* file_ = nullptr;
    std::string path_;
    const char* prefix_ = "FilePdfStream: ";  // before the messages' text
    int writeError_ = 0;                      // errno of the first failed write, 0 none
    bool syncOnClose_ = false;
    int64_t cachedSize_ = -1;
    // The position, kept as bytes go through: asking the C library costs a
    // system call each time, and a writer asks before every object. -1 until
    // it is first asked.
    int64_t pos_ = -1;
    LastOp last_ = LastOp::None;
};

// New empty memory stream.
IPtr<IPdfStream> NewMemoryStream();
// Every byte of the stream from its start; leaves it positioned at the end.
std::string StreamContents(const IPtr<IPdfStream>& stream);
// Fills bytes (sized by the caller) from the stream's start, reading until
// it is full or the stream gives nothing more; false when it is not full.
bool ReadFromStart(IPdfStream& stream, std::string& bytes);
// A write-only stream that appends to text, which must outlive it; its
// position and size are the length of text.
IPtr<IPdfStream> NewAppendStream(std::string& text);
// New memory stream holding a copy of n bytes (empty for null or 0), at position 0.
IPtr<IPdfStream> NewMemoryStreamFrom(const void* bytes, size_t n);
// A read-only memory stream holding the first size bytes of source, read
// straight into its buffer (no zero-fill, no second copy), at position 0;
// null when the source gives fewer bytes.
IPtr<IPdfStream> NewMemoryStreamReading(IPdfStream& source, size_t size);
// Opens a file stream (mode as for FilePdfStream); throws StreamError.
IPtr<IPdfStream> NewFileStream(const std::string& utf8Path, uint16_t mode);
// As NewFileStream, with the path converted from UTF-16 to UTF-8 first.
IPtr<IPdfStream> NewFileStreamW(const std::u16string& path, uint16_t mode);
// Creates the file at path, which must not exist yet, for reading and
// writing, with permissions 0666 less the umask, or perms when perms >= 0.
// Its Close syncs the bytes to the disk, so that the file can be renamed
// over another knowing they are stored. Messages name shownPath. Throws
// StreamError "cannot open <shownPath>" with the errno value (EEXIST when
// path exists).
IPtr<IPdfStream> NewExclusiveFileStream(const std::string& path, const std::string& shownPath, int perms);

}  // namespace zorva
