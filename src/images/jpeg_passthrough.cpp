// JPEG files are embedded as they are, so nothing is decoded here; but a
// file is only taken when a reader could decode it: the markers are walked
// once, front to back, and the frame header, the tables and the scans must
// fit together. Every frame type a viewer can decode passes.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "images/image_loader.h"
#include "images/loader_steps.h"

namespace zorva {
namespace {

// Decides from the marker structure alone whether a JPEG can be embedded, and copies an accepted
// file unchanged. CheckJpegMarkers walks the bytes and hands frame, table and scan segments to the
// Check functions, which share one MarkerWalk: tables and the frame leave their marks there, and a
// scan is tested against what came before it. A check answers nullptr for a pass or a literal
// giving the reason for refusal. LoadJpeg turns that into a bool and fills the image, while
// JpegFileRefusal reads a file itself and hands the reason back as text.
struct FrameComponent {
    uint8_t id = 0;
    uint8_t quantTable = 0;
};

// State of one walk. The table bits are set and never cleared, so a table stays defined for every
// later scan. The marker predicates mean something only once haveFrame is set.
struct MarkerWalk {
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    bool haveFrame = false;
    uint8_t frameMarker = 0;
    // The component count is a single byte, so 255 entries hold any frame and CheckFrame needs no
    // further bound.
    FrameComponent components[255] = {};
    int componentCount = 0;
    uint8_t quantDefined = 0;  // bit per table id 0..3
    uint8_t dcDefined = 0;
    uint8_t acDefined = 0;
    bool adobe = false;

    // Arithmetic-coded frames take their statistics from DAC segments (and
    // defaults), lossless ones have no quantisation tables.
    bool Huffman() const { return frameMarker < 0xC9; }
    // The low two bits give the process in each group of four markers: 0xC3, 0xC7, 0xCB and 0xCF
    // are lossless, and 0xC2, 0xC6, 0xCA and 0xCE progressive.
    bool Lossless() const { return (frameMarker & 3) == 3; }
    bool Progressive() const { return (frameMarker & 3) == 2; }
    // Big-endian, so 0x01 0x2C gives 300. There is no bounds check: the caller must know that at +
    // 1 lies inside the file.
    uint32_t U16(size_t at) const { return uint32_t{bytes[at]} << 8 | bytes[at + 1]; }
};

// Here and in the other checks pos is at the 0xFF of the marker, and segment is the stored length,
// which counts its own two bytes but not the marker. The caller has already made sure the segment
// ends inside the file. The frame is filled before it is tested, so its values count only when
// nullptr comes back.
const char* CheckFrame(MarkerWalk& w, size_t pos, size_t segment, JpegFrameInfo& frame) {
    if (w.haveFrame) return "a second frame header";
    // Eight bytes reach up to the component count at pos + 9, which makes the fixed fields below
    // readable.
    if (segment < 8) return "frame header too short";
    const uint8_t precision = w.bytes[pos + 4];
    frame.bitsPerComponent = precision;
    frame.height = static_cast<int32_t>(w.U16(pos + 5));
    frame.width = static_cast<int32_t>(w.U16(pos + 7));
    frame.components = w.bytes[pos + 9];
    w.frameMarker = w.bytes[pos + 1];
    if (w.Lossless() ? (precision < 2 || precision > 16) : (precision != 8 && precision != 12))
        return "sample precision not allowed for the frame type";
    if (frame.width == 0 || frame.height == 0) return "zero width or height";
    if (frame.components == 0) return "no components";
    // Three bytes follow per component, so 3 components need a length of 17. The loop below relies
    // on this to stay inside the segment.
    if (segment != 8 + size_t{3} * static_cast<size_t>(frame.components))
        return "frame header length disagrees with its component count";
    for (int i = 0; i < frame.components; ++i) {
        const size_t at = pos + 10 + size_t{3} * static_cast<size_t>(i);
        const uint8_t sampling = w.bytes[at + 1];
        const uint8_t h = sampling >> 4, v = sampling & 15;
        if (h < 1 || h > 4 || v < 1 || v > 4) return "bad sampling factors";
        if (w.bytes[at + 2] > 3) return "quantisation table id out of range";
        for (int j = 0; j < i; ++j)
            if (w.components[j].id == w.bytes[at]) return "two frame components with one id";
        w.components[i] = FrameComponent{w.bytes[at], w.bytes[at + 2]};
    }
    w.componentCount = frame.components;
    w.haveFrame = true;
    return nullptr;
}

// One segment may hold several tables back to back; two 8-bit ones make a length of 2 + 2 * 65 =
// 132. A segment without tables passes and defines nothing.
const char* CheckQuantTables(MarkerWalk& w, size_t pos, size_t segment) {
    size_t at = pos + 4;
    const size_t end = pos + 2 + segment;
    while (at < end) {
        const uint8_t precision = w.bytes[at] >> 4, id = w.bytes[at] & 15;
        if (precision > 1 || id > 3) return "bad quantisation table";
        const size_t size = 1 + (precision == 0 ? 64 : 128);
        if (end - at < size) return "quantisation table longer than its segment";
        w.quantDefined |= static_cast<uint8_t>(1u << id);
        at += size;
    }
    return nullptr;
}

// Each table is a class and id byte, 16 counts of codes per length, then one symbol per code.
// Several may share a segment.
const char* CheckHuffmanTables(MarkerWalk& w, size_t pos, size_t segment) {
    size_t at = pos + 4;
    const size_t end = pos + 2 + segment;
    while (at < end) {
        const uint8_t tableClass = w.bytes[at] >> 4, id = w.bytes[at] & 15;
        if (tableClass > 1 || id > 3) return "bad Huffman table class or id";
        if (end - at < 17) return "Huffman table longer than its segment";
        // Codes of each length must fit in that many bits, none all ones.
        uint32_t code = 0, total = 0;
        for (int bits = 1; bits <= 16; ++bits) {
            const uint8_t count = w.bytes[at + static_cast<size_t>(bits)];
            code += count;
            total += count;
            // After the addition, code is the next unused code of this length, and it must still
            // fit. One code of 1 bit and one of 2 bits give 1 < 2, then 2 + 1 = 3 < 4, leaving 11
            // unused; two codes of 1 bit give 2 and are refused.
            if (code >= (uint32_t{1} << bits) && count != 0) return "Huffman code lengths overflow";
            code <<= 1;
        }
        if (total == 0 || total > 256) return "bad Huffman symbol count";
        // Must come before the symbols are read. The subtraction cannot wrap, because at least 17
        // bytes were found above.
        if (end - at - 17 < total) return "Huffman table longer than its segment";
        if (tableClass == 0)
            for (uint32_t k = 0; k < total; ++k)
                if (w.bytes[at + 17 + k] > 16) return "DC Huffman symbol out of range";
        (tableClass == 0 ? w.dcDefined : w.acDefined) |= static_cast<uint8_t>(1u << id);
        at += 17 + total;
    }
    return nullptr;
}

// Tables are looked up here and not at the frame header, because they may be defined between the
// two.
const char* CheckScanHeader(const MarkerWalk& w, size_t pos, size_t segment) {
    if (!w.haveFrame) return "scan before the frame header";
    if (segment < 8) return "scan header too short";
    const uint8_t count = w.bytes[pos + 4];
    if (count < 1 || count > 4) return "bad scan component count";
    if (segment != 6 + size_t{2} * count) return "scan header length disagrees with its component count";
    // The last three bytes of the segment: spectral start, spectral end and the approximation
    // bits. The length test above keeps tail + 2 inside it.
    const size_t tail = pos + 5 + size_t{2} * count;
    const uint8_t start = w.bytes[tail], approxHigh = w.bytes[tail + 2] >> 4;
    // Which tables the scan needs: lossless uses only DC tables, a sequential scan starting at 0
    // uses both, and a progressive scan uses DC at start 0 and AC otherwise.
    const bool dc = w.Lossless() || start == 0;
    const bool ac = !w.Lossless() && (!w.Progressive() || start > 0);
    // A progressive refinement of DC coefficients reads raw bits, no table.
    const bool dcTable = dc && !(w.Progressive() && approxHigh != 0);
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t id = w.bytes[pos + 5 + size_t{2} * i], tables = w.bytes[pos + 6 + size_t{2} * i];
        const FrameComponent* c = nullptr;
        // At most one entry can match, since CheckFrame refuses duplicate ids.
        for (int j = 0; j < w.componentCount; ++j)
            if (w.components[j].id == id) c = &w.components[j];
        if (c == nullptr) return "scan names a component the frame lacks";
        if (!w.Lossless() && !(w.quantDefined >> c->quantTable & 1))
            return "scan needs an undefined quantisation table";
        if (!w.Huffman()) continue;
        const uint8_t dcId = tables >> 4, acId = tables & 15;
        if (dcTable && (dcId > 3 || !(w.dcDefined >> dcId & 1)))
            return "scan needs an undefined DC Huffman table";
        if (ac && (acId > 3 || !(w.acDefined >> acId & 1))) return "scan needs an undefined AC Huffman table";
    }
    return nullptr;
}

}  // namespace

// Returns nullptr when the file is accepted. The frame is reset first and may be partly filled on
// refusal, so callers must look at the result before using it.
const char* CheckJpegMarkers(const uint8_t* bytes, size_t length, JpegFrameInfo& frame) {
    frame = JpegFrameInfo{};
    if (bytes == nullptr || length < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return "no start of image";
    MarkerWalk w;
    w.bytes = bytes;
    w.length = length;
    int scans = 0;
    size_t pos = 2;
    while (pos < length) {
        if (bytes[pos] != 0xFF) return "no marker where one must be";
        // Fill bytes may precede any marker.
        while (pos + 1 < length && bytes[pos + 1] == 0xFF) ++pos;
        if (length - pos < 2) return "cut inside a marker";
        const uint8_t marker = bytes[pos + 1];
        // Whatever follows the end marker is ignored. A file that stops without one also leaves
        // the loop and passes if it had a frame and a scan.
        if (marker == 0xD9) break;
        if (marker == 0x00 || marker == 0xD8) return "misplaced marker";
        // These markers stand alone; reading a length after them would take the next marker's
        // bytes for a size.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (length - pos < 4) return "cut inside a segment length";
        const size_t segment = w.U16(pos + 2);
        if (segment < 2) return "segment length below 2";
        // At least 4 bytes remain here, so the subtraction cannot wrap. Every check called below
        // depends on this bound.
        if (segment > length - pos - 2) return "segment runs past the end of the file";
        const char* reason = nullptr;
        // 0xC4, 0xC8 and 0xCC lie in the frame range but are no frame headers: Huffman tables, a
        // reserved code and arithmetic conditioning.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            reason = CheckFrame(w, pos, segment, frame);
            // The Adobe segment only counts before the frame header.
            frame.adobeCmyk = w.adobe && frame.components == 4;
        } else if (marker == 0xDB) {
            reason = CheckQuantTables(w, pos, segment);
        } else if (marker == 0xC4) {
            reason = CheckHuffmanTables(w, pos, segment);
        } else if (marker == 0xEE && segment >= 7 && std::memcmp(bytes + pos + 4, "Adobe", 5) == 0) {
            // It says how the components of a 4-component frame are read;
            // viewers need it repeated as a decode array.
            if (!w.haveFrame) w.adobe = true;
        } else if (marker == 0xDA) {
            reason = CheckScanHeader(w, pos, segment);
        }
        if (reason != nullptr) return reason;
        pos += 2 + segment;
        // Other segments are followed directly by a marker; only a scan header has coded data
        // behind it.
        if (marker != 0xDA) continue;
        // Entropy-coded data runs to the next marker other than a stuffed
        // zero or a restart; a scan without any is not a picture.
        const size_t start = pos;
        while (pos < length) {
            if (bytes[pos] == 0xFF && pos + 1 < length) {
                const uint8_t next = bytes[pos + 1];
                if (next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7)) break;
                // After 0xFF 0xFF only one byte is skipped, as the second 0xFF may itself begin a
                // marker: in FF FF D9 the next round finds FF D9 and stops.
                pos += next == 0xFF ? 1 : 2;
                continue;
            }
            ++pos;
        }
        if (pos == start) return "scan without entropy-coded data";
        ++scans;
    }
    if (!w.haveFrame) return "no frame header";
    if (scans == 0) return "no scan";
    return nullptr;
}

// An empty result means either an accepted JPEG or a path that is no regular file, cannot be read
// or does not start as a JPEG, so it does not prove that the file is one.
std::string JpegFileRefusal(const std::string& path) {
    // Only regular files: opening anything else could block.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    std::ifstream in(path, std::ios::binary);
    char magic[2] = {};
    if (!in.read(magic, 2) || static_cast<uint8_t>(magic[0]) != 0xFF ||
        static_cast<uint8_t>(magic[1]) != 0xD8)
        return {};
    // The stream is already past the two magic bytes, so they are put back in front for the walk.
    std::string bytes(magic, 2);
    bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    JpegFrameInfo frame;
    const char* reason =
        CheckJpegMarkers(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), frame);
    return reason != nullptr ? reason : "";
}

// The image is left untouched when the markers are refused.
bool LoadJpeg(const uint8_t* bytes, size_t length, ZorvaLoadedImage& image) {
    JpegFrameInfo frame;
    if (CheckJpegMarkers(bytes, length, frame) != nullptr) return false;
    image.bitsPerComponent = frame.bitsPerComponent;
    image.height = frame.height;
    image.width = frame.width;
    image.components = frame.components;
    image.adobeCmyk = frame.adobeCmyk;
    image.encoding = 1;
    // Copies the whole input, including anything after the end marker, so the image does not
    // depend on the caller's buffer.
    image.data.assign(reinterpret_cast<const char*>(bytes), length);
    return true;
}

}  // namespace zorva
