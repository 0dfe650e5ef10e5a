#pragma once

// Buffered byte reader over a stream, the one way the reader's lexers pull
// bytes: a block at a time, with a running absolute offset and one byte of
// pushback. Bytes already in memory are read in place instead, without any
// copy.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/byte_stream.h"
#include "foundation/ref_counted.h"

namespace zorva {

class PdfByteReader {
public:
    static constexpr size_t kBlock = 4096;

    // Reads from the stream's current position on.
    explicit PdfByteReader(const IPtr<IPdfStream>& stream);
    // Reads data[start..size) in place; offsets count from data. The bytes
    // must outlive the reader.
    PdfByteReader(const uint8_t* data, size_t size, size_t start);
    PdfByteReader(const PdfByteReader&) = delete;
    PdfByteReader& operator=(const PdfByteReader&) = delete;

    bool TryReadByte(uint8_t& b) {
        if (hasPushback_) {
            hasPushback_ = false;
            b = pushback_;
        } else {
            if (pos_ == len_ && !Fill()) return false;
            b = data_[pos_++];
        }
        ++offset;
        return true;
    }
    bool PeekByte(uint8_t& b) {
        if (hasPushback_) {
            b = pushback_;
            return true;
        }
        if (pos_ == len_ && !Fill()) return false;
        b = data_[pos_];
        return true;
    }
    void UnreadByte(uint8_t b) {
        if (!hasPushback_) --offset;
        pushback_ = b;
        hasPushback_ = true;
    }
    // Appends up to count bytes to out; returns how many arrived (fewer at
    // the end of the data). Memory grows with the bytes read, not with count.
    int64_t ReadInto(std::string& out, int64_t count);

    // True once a read or peek found no more bytes.
    bool RanOut() const { return ranOut_; }

    // Moves to an absolute offset (as offset counts); false when the
    // stream cannot seek there.
    bool Reposition(int64_t to);
    // Reads on at offset after someone else has moved the stream (an
    // object resolved in the middle of a read); false when it cannot seek.
    bool Resync();

    // Bytes pulled from streams by all readers of the process so far: the
    // work of lexing, which tests compare with the size of the input.
    static int64_t BytesPulled();

    // Absolute stream offset of the next byte delivered.
    int64_t offset = 0;

private:
    bool Fill();

    IPtr<IPdfStream> stream_;
    uint8_t buf_[kBlock];
    const uint8_t* data_ = buf_;  // buf_, or the caller's bytes in place
    size_t pos_ = 0;
    size_t len_ = 0;
    bool hasPushback_ = false;
    bool ranOut_ = false;
    uint8_t pushback_ = 0;
};

}  // namespace zorva
