#pragma once

// The compiled report file (".zrpc"): a 16-byte header ("ZRPC", major and
// minor version, flags, chunk count) and chunks of a 16-byte head (tag, raw
// size, stored size, CRC-32 of the stored bytes) and their bytes, all
// integers little-endian. "ROMX" holds the report definition XML, "META"
// the report's name; bit 0 of the flags says the chunk data is deflated.
// Every chunk is checked before the XML is parsed.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zorva {

class TRptReport;

// CRC-32 as zlib and PNG compute it; 0 for no bytes.
uint32_t RptCrc32(std::string_view bytes);
// The CRC-32 of earlier bytes (crc) continued over more bytes.
uint32_t RptCrc32Update(uint32_t crc, std::string_view bytes);

// Appends one chunk; the data is deflated (level 6) when compress is set.
// Data beyond 4 GiB cannot be described and throws ERptFormatError 2003.
void WriteChunk(std::string& out, std::string_view tag, const std::string& data, bool compress);

// The bytes of a compiled report file holding xml and, in "META", name.
std::string RptWriteCompiledXml(const std::string& xml, const std::string& name, bool compress);
// The file of a report: its definition XML and its name.
std::string RptSaveCompiled(const TRptReport& report, bool compress);

// The definition XML of a compiled report file, every chunk checked on the
// way; throws ERptFormatError 2003 to 2006.
std::string RptReadCompiledXml(const std::string& bytes);
// The report of a compiled report file; the XML reader's errors pass through.
std::unique_ptr<TRptReport> RptLoadCompiled(const std::string& bytes);

}  // namespace zorva
