#include "reader/stream_decode.h"

#include <atomic>

#include "foundation/filters.h"
#include "foundation/flate.h"
#include "foundation/lzw.h"

namespace zorva {

namespace {

constexpr size_t kDefaultCap = size_t{256} << 20;
std::atomic<size_t> gCap{kDefaultCap};

// ASCII85 and run-length output is bounded by the input's own size times a
// small factor except for "z" groups and runs, so they get the cap too.
std::string CapTo(std::string s) {
    if (s.size() > ReaderDecodeCap()) s.resize(ReaderDecodeCap());
    return s;
}

}  // namespace

size_t ReaderDecodeCap() { return gCap.load(std::memory_order_relaxed); }

void SetReaderDecodeCap(size_t cap) { gCap.store(cap == 0 ? kDefaultCap : cap, std::memory_order_relaxed); }

std::string InflateCapped(const std::string& data) {
    if (data.empty()) return {};
    return FlateDecompress(data, ReaderDecodeCap());
}

std::string DecodeOneContentFilter(const std::string& name, const std::string& data) {
    if (name == "FlateDecode" || name == "Fl") return InflateCapped(data);
    if (name == "LZWDecode" || name == "LZW") return LzwDecode(data, 1, ReaderDecodeCap());
    if (name == "ASCII85Decode" || name == "A85") return CapTo(Ascii85Decode(data));
    if (name == "ASCIIHexDecode" || name == "AHx") return AsciiHexDecode(data);
    if (name == "RunLengthDecode" || name == "RL") return CapTo(RunLengthDecode(data));
    return data;
}

}  // namespace zorva
