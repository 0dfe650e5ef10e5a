/*
 * Packs a report's definition XML and name into a chunked binary file and unpacks it again. Saving
 * writes the header and then appends two chunks through WriteChunk; loading walks the chunks by
 * offset and checks bounds, CRC and raw size of each before its data is used, then hands the XML
 * to the XML reader. Compression is one flag for the whole file, so the header and the WriteChunk
 * calls must be given the same setting.
 */
#include "report/rpt_container.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "foundation/checked_int.h"
#include "foundation/flate.h"
#include "foundation/number_text.h"
#include "report/rpt_error.h"
#include "report/rpt_le_bytes.h"
#include "report/rpt_model.h"
#include "report/rpt_xml.h"

namespace zorva {

namespace {

constexpr char kMagic[4] = {'Z', 'R', 'P', 'C'};
constexpr size_t kHeadSize = 16;
constexpr size_t kChunkHeadSize = 16;
constexpr uint16_t kMajorVersion = 1;
constexpr int kMaxMajorVersion = 1;

// Callers have checked that the bytes are there.
uint32_t GetU16(std::string_view bytes, size_t at) {
    // The casts stop bytes from 0x80 up being sign-extended where char is signed. The bytes 34 12
    // (hex) give 0x1234.
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

uint32_t GetU32(std::string_view bytes, size_t at) { return GetU16(bytes, at) | GetU16(bytes, at + 2) << 16; }

[[noreturn]] void Fail(int32_t code, const std::string& context, const std::string& message) {
    throw ERptFormatError(code, context, message);
}

}  // namespace

uint32_t RptCrc32(std::string_view bytes) { return RptCrc32Update(0, bytes); }

uint32_t RptCrc32Update(uint32_t crc, std::string_view bytes) {
    return static_cast<uint32_t>(
        crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<z_size_t>(bytes.size())));
}

void WriteChunk(std::string& out, std::string_view tag, const std::string& data, bool compress) {
    const std::string stored = compress ? FlateCompress(data, 6) : data;
    const auto rawSize = TryCast<uint32_t>(data.size());
    const auto storedSize = TryCast<uint32_t>(stored.size());
    if (!rawSize || !storedSize) Fail(2003, std::string(tag), "Chunk too large for a compiled report");
    // A tag shorter than four bytes is padded with spaces and a longer one is cut.
    char head[4] = {' ', ' ', ' ', ' '};
    std::memcpy(head, tag.data(), std::min<size_t>(tag.size(), 4));
    out.append(head, 4);
    RptPut32(out, *rawSize);
    RptPut32(out, *storedSize);
    // Taken over the stored bytes, so a reader can check them before inflating.
    RptPut32(out, RptCrc32(stored));
    out += stored;
}

std::string RptWriteCompiledXml(const std::string& xml, const std::string& name, bool compress) {
    std::string out(kMagic, 4);
    RptPut16(out, kMajorVersion);
    RptPut16(out, 0);
    RptPut32(out, compress ? 1 : 0);
    // Must equal the number of WriteChunk calls below, because the reader loops by this count.
    RptPut32(out, 2);
    WriteChunk(out, "ROMX", xml, compress);
    WriteChunk(out, "META", name, compress);
    return out;
}

std::string RptSaveCompiled(const TRptReport& report, bool compress) {
    return RptWriteCompiledXml(RptReportToXml(report), report.name, compress);
}

std::string RptReadCompiledXml(const std::string& bytes) {
    const std::string_view in(bytes);
    // The size test comes first, as the reads at fixed offsets below rely on a full header.
    if (in.size() < kHeadSize || std::memcmp(in.data(), kMagic, 4) != 0)
        Fail(2003, "", "Not a compiled ZorvaReport file (ZRPC magic missing)");
    const uint32_t major = GetU16(in, 4);
    const uint32_t minor = GetU16(in, 6);
    // Only the major version decides; a file with a higher minor version is read.
    if (major > kMaxMajorVersion)
        Fail(2005, "",
             Format("Report file version %d.%d requires a newer runtime (max %d.x)",
                    {FmtArg(int64_t{major}), FmtArg(int64_t{minor}), FmtArg(int64_t{kMaxMajorVersion})}));
    const bool compressed = (static_cast<unsigned char>(in[8]) & 1) != 0;
    const uint32_t count = GetU32(in, 12);

    std::string xml;
    size_t at = kHeadSize;
    // Every chunk needs its 16-byte head, so the count cannot run the loop
    // past the end of the bytes.
    for (uint32_t i = 0; i < count; ++i) {
        if (in.size() - at < kChunkHeadSize) Fail(2003, "", "Truncated chunk table");
        const std::string tag(in.substr(at, 4));
        const uint32_t rawSize = GetU32(in, at + 4);
        const uint32_t storedSize = GetU32(in, at + 8);
        const uint32_t crc = GetU32(in, at + 12);
        at += kChunkHeadSize;
        // Subtracting keeps the test free of overflow: at never exceeds in.size(), since each step
        // forward was checked first.
        if (in.size() - at < storedSize) Fail(2003, "", "Truncated chunk \"" + tag + "\"");
        const std::string_view stored = in.substr(at, storedSize);
        if (RptCrc32(stored) != crc)
            Fail(2004, tag, "Chunk \"" + tag + "\" CRC mismatch (corrupted or tampered file)");
        std::string data;
        bool intact = true;
        if (compressed) {
            // The raw size caps the inflation: a small chunk cannot grow into
            // gigabytes, and a stream cut off there fails like a damaged one.
            FlateStatus status = FlateStatus::kComplete;
            data = FlateDecompress(std::string(stored), rawSize, &status);
            intact = status != FlateStatus::kCapped && status != FlateStatus::kDamaged &&
                     status != FlateStatus::kFailed;
        } else {
            data.assign(stored);
        }
        // Applies to uncompressed chunks too, whose raw and stored sizes must then be equal.
        if (!intact || data.size() != rawSize)
            Fail(2004, tag, "Chunk \"" + tag + "\" size mismatch after decompression");
        // Other tags are verified and then ignored; if ROMX occurs twice, the later one counts.
        if (tag == "ROMX") xml = std::move(data);
        at += storedSize;
    }
    // An empty ROMX chunk is reported the same way as a missing one.
    if (xml.empty()) Fail(2006, "ROMX", "Required ROMX chunk missing");
    return xml;
}

std::unique_ptr<TRptReport> RptLoadCompiled(const std::string& bytes) {
    return RptReportFromXml(RptReadCompiledXml(bytes));
}

}  // namespace zorva
