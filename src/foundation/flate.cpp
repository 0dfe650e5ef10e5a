#include "foundation/flate.h"

#include <algorithm>
#include <limits>

#define ZLIB_CONST
#include <zlib.h>

namespace zorva {

namespace {

constexpr size_t kChunk = 64 * 1024;
// zlib counts output room in 32-bit units.
constexpr size_t kMaxStep = size_t{1} << 30;

// Owns a zlib stream so that every exit, including bad_alloc from a growing
// result, releases the codec state.
class ZStream {
public:
    explicit ZStream(bool deflating) : deflating_(deflating) {}
    ~ZStream() {
        if (!ready_) return;
        if (deflating_) {
            deflateEnd(&zs_);
        } else {
            inflateEnd(&zs_);
        }
    }
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;

    bool Init(int level) {
        ready_ = (deflating_ ? deflateInit(&zs_, level) : inflateInit(&zs_)) == Z_OK;
        return ready_;
    }
    z_stream& operator*() { return zs_; }

private:
    z_stream zs_{};
    bool deflating_;
    bool ready_ = false;
};

// zlib counts input in 32-bit units; hands it the next slice once the last is used.
void FeedInput(z_stream& zs, const std::string& data, size_t& fed) {
    if (zs.avail_in != 0 || fed >= data.size()) return;
    size_t n = std::min<size_t>(data.size() - fed, std::numeric_limits<uInt>::max());
    zs.next_in = reinterpret_cast<const Bytef*>(data.data() + fed);
    zs.avail_in = static_cast<uInt>(n);
    fed += n;
}

// Grows out by room bytes and points zlib's output at the new tail.
void OpenTail(z_stream& zs, std::string& out, size_t room) {
    size_t used = out.size();
    out.resize(used + room);
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + used);
    zs.avail_out = static_cast<uInt>(room);
}

// Cuts off the part of the tail that zlib left unwritten.
void CloseTail(const z_stream& zs, std::string& out) { out.resize(out.size() - zs.avail_out); }

FlateStatus Inflate(const std::string& data, size_t maxOutput, std::string& out) {
    if (data.empty()) return FlateStatus::kTruncated;
    ZStream stream(false);
    if (!stream.Init(0)) return FlateStatus::kFailed;
    z_stream& zs = *stream;
    // Page content inflates about fourfold; reserving that much spares most of
    // the copies of a growing result, and untouched reserve commits no memory.
    out.reserve(std::min(maxOutput, std::max(kChunk, data.size() / 2 * 8)));
    size_t fed = 0;
    for (;;) {
        FeedInput(zs, data, fed);
        // Steps start at 64 KiB and grow with the result: after every call that
        // does not finish the stream zlib copies its 32 KiB window, which would
        // cost a sixth of the time at a fixed 64 KiB.
        size_t room = std::min({std::max(kChunk, out.size()), maxOutput - out.size(), kMaxStep});
        // At the limit one probe byte tells a finished stream from one that would go on.
        Bytef probe = 0;
        if (room > 0) {
            OpenTail(zs, out, room);
        } else {
            zs.next_out = &probe;
            zs.avail_out = 1;
        }
        int ret = inflate(&zs, Z_NO_FLUSH);
        if (room > 0) {
            CloseTail(zs, out);
        } else if (zs.avail_out == 0) {
            return FlateStatus::kCapped;
        }
        if (ret == Z_STREAM_END) return FlateStatus::kComplete;
        if (ret == Z_DATA_ERROR || ret == Z_NEED_DICT) return FlateStatus::kDamaged;
        if (ret == Z_MEM_ERROR) return FlateStatus::kFailed;
        if (ret != Z_OK) return FlateStatus::kTruncated;
        bool inputLeft = zs.avail_in > 0 || fed < data.size();
        if (!inputLeft && zs.avail_out > 0) return FlateStatus::kTruncated;
    }
}

}  // namespace

int FlateZlibLevel(int level) {
    static constexpr int kLevels[10] = {0, 6, 1, 9, 6, 6, 6, 6, 6, 9};
    return level >= 0 && level <= 9 ? kLevels[level] : 6;
}

namespace {

// Saves compress page after page of small streams. A compressor kept per
// thread and reset between them spares setting up and releasing a quarter
// megabyte of tables each time, which otherwise makes the heap's top grow
// and shrink once per stream.
class ReusedDeflater {
public:
    ReusedDeflater() = default;
    ~ReusedDeflater() {
        if (ready_) deflateEnd(&zs_);
    }
    ReusedDeflater(const ReusedDeflater&) = delete;
    ReusedDeflater& operator=(const ReusedDeflater&) = delete;

    // The compressor reset for a new stream at zlibLevel; null when zlib fails.
    z_stream* For(int zlibLevel) {
        if (!ready_) {
            if (deflateInit(&zs_, zlibLevel) != Z_OK) return nullptr;
            ready_ = true;
        } else {
            if (deflateReset(&zs_) != Z_OK) return nullptr;
            // Before any input this only chooses the level's settings.
            if (zlibLevel != level_ && deflateParams(&zs_, zlibLevel, Z_DEFAULT_STRATEGY) != Z_OK) return nullptr;
        }
        level_ = zlibLevel;
        return &zs_;
    }

private:
    z_stream zs_{};
    int level_ = -1;
    bool ready_ = false;
};

thread_local ReusedDeflater tDeflater;

}  // namespace

std::string FlateCompress(const std::string& data, int level) {
    std::string out;
    if (data.empty()) return out;
    z_stream* stream = tDeflater.For(FlateZlibLevel(level));
    if (!stream) return out;
    z_stream& zs = *stream;
    // Small streams get a tail of their bound, not a zero-filled 64 KiB one.
    size_t room = std::min<size_t>(kChunk, deflateBound(&zs, static_cast<uLong>(data.size())));
    size_t fed = 0;
    int ret = Z_OK;
    while (ret == Z_OK) {
        FeedInput(zs, data, fed);
        OpenTail(zs, out, room);
        room = kChunk;
        ret = deflate(&zs, fed == data.size() ? Z_FINISH : Z_NO_FLUSH);
        CloseTail(zs, out);
    }
    if (ret != Z_STREAM_END) out.clear();
    return out;
}

std::string FlateDecompress(const std::string& data) { return FlateDecompress(data, kFlateDefaultMaxOutput); }

std::string FlateDecompress(const std::string& data, size_t maxOutput, FlateStatus* status) {
    std::string out;
    FlateStatus result = Inflate(data, maxOutput, out);
    if (status) *status = result;
    return out;
}

}  // namespace zorva
