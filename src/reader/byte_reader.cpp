#include "reader/byte_reader.h"

#include <algorithm>

namespace zorva {

PdfByteReader::PdfByteReader(const IPtr<IPdfStream>& stream) : stream_(stream) {
    offset = stream_ ? stream_->Tell() : 0;
}

bool PdfByteReader::Fill() {
    pos_ = 0;
    len_ = stream_ ? stream_->Read(buf_, kBlock) : 0;
    return len_ > 0;
}

int64_t PdfByteReader::ReadInto(std::string& out, int64_t count) {
    int64_t got = 0;
    uint8_t b = 0;
    if (count > 0 && hasPushback_ && TryReadByte(b)) {
        out.push_back(static_cast<char>(b));
        ++got;
    }
    while (got < count) {
        if (pos_ == len_ && !Fill()) break;
        const size_t take =
            static_cast<size_t>(std::min<int64_t>(count - got, static_cast<int64_t>(len_ - pos_)));
        out.append(reinterpret_cast<const char*>(buf_ + pos_), take);
        pos_ += take;
        got += static_cast<int64_t>(take);
        offset += static_cast<int64_t>(take);
    }
    return got;
}

}  // namespace zorva
