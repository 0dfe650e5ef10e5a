#include "foundation/flate.h"

#include <libdeflate.h>

#include <algorithm>
#include <limits>
#include <memory>
#define ZLIB_CONST
#include <zlib.h>

namespace zorva {

namespace {

constexpr size_t kChunk = 64 * 1024;
// zlib counts output room in 32-bit units.
constexpr size_t kMaxStep = size_t{1} << 30;

// Owns a zlib inflater so that every exit, including bad_alloc from a
// growing result, releases the codec state.
class ZInflater {
public:
    ZInflater() = default;
    ~ZInflater() {
        if (ready_) inflateEnd(&zs_);
    }
    ZInflater(const ZInflater&) = delete;
    ZInflater& operator=(const ZInflater&) = delete;

    bool Init() {
        ready_ = inflateInit(&zs_) == Z_OK;
        return ready_;
    }
    z_stream& operator*() { return zs_; }

private:
    z_stream zs_{};
    bool ready_ = false;
};

// zlib counts input in 32-bit units; hands it the next slice once the last is used.
void FeedInput(z_stream& zs, std::string_view data, size_t& fed) {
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

// zlib in steps: exact about where a stream stops and why, so it serves every
// stream the whole-buffer inflater cannot finish.
FlateStatus InflateStreaming(std::string_view data, size_t maxOutput, std::string& out) {
    ZInflater stream;
    if (!stream.Init()) return FlateStatus::kFailed;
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
            // Growth stops at the limit: doubling past it would hold up to
            // twice the limit, and three times while the copy is made.
            if (out.capacity() < out.size() + room)
                out.reserve(std::min(maxOutput, std::max(out.size() + room, 2 * out.capacity())));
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

// Saves compress page after page of small streams; the codecs are kept per
// thread so that none is set up and released for each of them. So is the
// room the whole-buffer inflater writes into: fresh memory costs a page
// fault per page first touched, which is more than the inflation itself.
class DeflateCodecs {
public:
    DeflateCodecs() = default;
    ~DeflateCodecs() {
        for (libdeflate_compressor* c : compressors_)
            if (c) libdeflate_free_compressor(c);
        if (decompressor_) libdeflate_free_decompressor(decompressor_);
    }
    DeflateCodecs(const DeflateCodecs&) = delete;
    DeflateCodecs& operator=(const DeflateCodecs&) = delete;

    // Null when the codec cannot be allocated.
    libdeflate_compressor* Compressor(int zlibLevel) {
        libdeflate_compressor*& c = compressors_[zlibLevel];
        if (!c) c = libdeflate_alloc_compressor(zlibLevel);
        return c;
    }
    libdeflate_decompressor* Decompressor() {
        if (!decompressor_) decompressor_ = libdeflate_alloc_decompressor();
        return decompressor_;
    }
    // The kept room when size fits under what a thread keeps, else null.
    // Larger rooms are the caller's own and go when the call ends, so one
    // large stream does not stay resident for the life of the thread.
    char* KeptRoom(size_t size) {
        if (size > kKeptRoomMax) return nullptr;
        if (size > keptSize_) {
            kept_.reset();
            kept_.reset(new char[size]);
            keptSize_ = size;
        }
        return kept_.get();
    }

private:
    static constexpr size_t kKeptRoomMax = size_t{4} << 20;
    libdeflate_compressor* compressors_[10] = {};
    libdeflate_decompressor* decompressor_ = nullptr;
    std::unique_ptr<char[]> kept_;
    size_t keptSize_ = 0;
};

thread_local DeflateCodecs tCodecs;

// The whole-buffer inflater needs its output room up front and reports only
// success or failure, never how far it got. So it runs with room that grows
// fourfold up to the cap, and any stream it does not finish inside the cap
// (damaged, truncated, capped) goes to zlib, which says exactly where and
// why it stopped. Neither the room nor the result exceeds the cap.
FlateStatus Inflate(std::string_view data, size_t maxOutput, std::string& out) {
    if (data.empty()) return FlateStatus::kTruncated;
    if (libdeflate_decompressor* d = tCodecs.Decompressor()) {
        // Page content inflates about fourfold.
        size_t room = std::min(maxOutput, std::max(kChunk, data.size() / 2 * 8));
        for (;;) {
            std::unique_ptr<char[]> fresh;
            char* buffer = tCodecs.KeptRoom(room);
            if (!buffer) {
                // Not zero-filled: pages the inflater does not reach are never touched.
                fresh.reset(new char[room]);
                buffer = fresh.get();
            }
            size_t produced = 0;
            const libdeflate_result r =
                libdeflate_zlib_decompress_ex(d, data.data(), data.size(), buffer, room, nullptr, &produced);
            if (r == LIBDEFLATE_SUCCESS) {
                out.assign(buffer, produced);
                return FlateStatus::kComplete;
            }
            if (r != LIBDEFLATE_INSUFFICIENT_SPACE || room == maxOutput) break;
            room = maxOutput / 4 < room ? maxOutput : room * 4;
        }
    }
    return InflateStreaming(data, maxOutput, out);
}

}  // namespace

std::string FlateCompress(const std::string& data, int level) {
    std::string out;
    if (data.empty()) return out;
    // libdeflate's levels 1 to 9 follow zlib's scale (1 fastest, 6 the
    // default balance, 9 the strongest zlib offers) and its 0 writes stored
    // blocks as zlib's does, so the zlib level is passed as it is; its 10 to
    // 12 go beyond anything zlib offers and are not used.
    libdeflate_compressor* c = tCodecs.Compressor(FlateZlibLevel(level));
    if (!c) return out;
    // The bound is about the input's size; an uninitialised buffer leaves
    // the pages compression never reaches untouched, so a large, well
    // compressing input costs no second copy of itself.
    const size_t bound = libdeflate_zlib_compress_bound(c, data.size());
    const std::unique_ptr<char[]> buffer(new char[bound]);
    const size_t n = libdeflate_zlib_compress(c, data.data(), data.size(), buffer.get(), bound);
    out.assign(buffer.get(), n);
    return out;
}

std::string FlateDecompress(std::string_view data) { return FlateDecompress(data, kFlateDefaultMaxOutput); }

std::string FlateDecompress(std::string_view data, size_t maxOutput, FlateStatus* status) {
    std::string out;
    FlateStatus result = Inflate(data, maxOutput, out);
    if (status) *status = result;
    return out;
}

}  // namespace zorva
