// Inflates arbitrary bytes under a varied output cap and checks that the
// result and its status are exactly what zlib alone makes of them: the fast
// whole-buffer path may never end a stream differently.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/flate.h"

namespace {

// zlib's verdict in 64 KiB steps: at most cap bytes, and capped when one
// more byte would have followed.
zorva::FlateStatus Reference(const std::string& data, size_t cap, std::string& out) {
    using zorva::FlateStatus;
    if (data.empty()) return FlateStatus::kTruncated;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return FlateStatus::kFailed;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    FlateStatus status = FlateStatus::kTruncated;
    for (;;) {
        unsigned char buffer[65536];
        zs.next_out = buffer;
        zs.avail_out = sizeof buffer;
        const int ret = inflate(&zs, Z_NO_FLUSH);
        out.append(reinterpret_cast<char*>(buffer), sizeof buffer - zs.avail_out);
        if (out.size() > cap) {
            out.resize(cap);
            status = FlateStatus::kCapped;
            break;
        }
        if (ret == Z_STREAM_END) {
            status = FlateStatus::kComplete;
            break;
        }
        if (ret == Z_DATA_ERROR || ret == Z_NEED_DICT) {
            status = FlateStatus::kDamaged;
            break;
        }
        if (ret != Z_OK || (zs.avail_in == 0 && zs.avail_out > 0)) break;
    }
    inflateEnd(&zs);
    return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < 1) return 0;
    static const size_t kCaps[] = {0, 1, 100, 4096, 65535, 65536, 300000, 4 << 20};
    const size_t cap = kCaps[bytes[0] % 8];
    const std::string data(reinterpret_cast<const char*>(bytes + 1), size - 1);
    zorva::FlateStatus status;
    const std::string got = zorva::FlateDecompress(data, cap, &status);
    std::string want;
    if (Reference(data, cap, want) != status || got != want) std::abort();
    return 0;
}
