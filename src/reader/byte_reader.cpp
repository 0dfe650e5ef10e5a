#include "reader/byte_reader.h"

#include <algorithm>
#include <atomic>

namespace zorva {

namespace {
std::atomic<int64_t> gBytesPulled{0};
}  // namespace

PdfByteReader::PdfByteReader(const IPtr<IPdfStream>& stream) : stream_(stream) {
    offset = stream_ ? stream_->Tell() : 0;
}

PdfByteReader::PdfByteReader(const uint8_t* data, size_t size, size_t start)
    : data_(data), pos_(std::min(start, size)), len_(size) {
    offset = static_cast<int64_t>(pos_);
}

bool PdfByteReader::Reposition(int64_t to) {
    if (to < 0) return false;
    if (hasPushback_) ++offset;  // offset counted the pushed-back byte as unread
    hasPushback_ = false;
    const int64_t windowStart = offset - static_cast<int64_t>(pos_);
    if (data_ == buf_ && to >= windowStart && to <= windowStart + static_cast<int64_t>(len_)) {
        pos_ = static_cast<size_t>(to - windowStart);  // still in the block read last
    } else if (data_ != buf_) {
        if (to > static_cast<int64_t>(len_)) return false;
        pos_ = static_cast<size_t>(to);
    } else {
        if (!stream_ || stream_->Seek(to, SeekOrigin::Begin) != to) return false;
        pos_ = len_ = 0;
    }
    offset = to;
    return true;
}

bool PdfByteReader::Resync() {
    if (data_ != buf_) return true;
    // A pushed-back byte came from the stream at offset: it is read again.
    hasPushback_ = false;
    pos_ = len_ = 0;
    return stream_ && stream_->Seek(offset, SeekOrigin::Begin) == offset;
}

int64_t PdfByteReader::BytesPulled() { return gBytesPulled.load(std::memory_order_relaxed); }

bool PdfByteReader::Fill() {
    if (data_ != buf_) {  // bytes in place have no more behind them
        ranOut_ = true;
        return false;
    }
    pos_ = 0;
    len_ = stream_ ? stream_->Read(buf_, kBlock) : 0;
    gBytesPulled.fetch_add(static_cast<int64_t>(len_), std::memory_order_relaxed);
    ranOut_ = len_ == 0;
    return len_ > 0;
}

int64_t PdfByteReader::ReadInto(std::string& out, int64_t count) {
    int64_t got = 0;
    uint8_t b = 0;
    // Room for what can still arrive, not for what count claims: a large
    // body is then read without the copies of a growing buffer.
    int64_t available = static_cast<int64_t>(len_ - pos_) + (hasPushback_ ? 1 : 0);
    if (data_ == buf_ && stream_) available += std::max<int64_t>(0, stream_->Size() - stream_->Tell());
    const int64_t room = std::min(count, available);
    if (room > 0) out.reserve(out.size() + static_cast<size_t>(room));
    if (count > 0 && hasPushback_ && TryReadByte(b)) {
        out.push_back(static_cast<char>(b));
        ++got;
    }
    while (got < count) {
        if (pos_ == len_ && !Fill()) break;
        const size_t take =
            static_cast<size_t>(std::min<int64_t>(count - got, static_cast<int64_t>(len_ - pos_)));
        out.append(reinterpret_cast<const char*>(data_ + pos_), take);
        pos_ += take;
        got += static_cast<int64_t>(take);
        offset += static_cast<int64_t>(take);
    }
    return got;
}

}  // namespace zorva
