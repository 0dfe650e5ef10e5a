#pragma once

// The XMP packets and packet fragments the engine writes itself: the packet
// wrapper, the identification blocks, the producer, date, identity and title
// blocks, and insertion of a block into an existing packet. Every builder
// is a pure function of its arguments (and, for the two clock texts, the
// clock); all texts are UTF-8.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace zorva {

namespace xmpns {
inline constexpr const char* kMeta = "adobe:ns:meta/";
inline constexpr const char* kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr const char* kPdf = "http://ns.adobe.com/pdf/1.3/";
inline constexpr const char* kXmp = "http://ns.adobe.com/xap/1.0/";
inline constexpr const char* kXmpMM = "http://ns.adobe.com/xap/1.0/mm/";
inline constexpr const char* kDc = "http://purl.org/dc/elements/1.1/";
inline constexpr const char* kPdfaId = "http://www.aiim.org/pdfa/ns/id/";
inline constexpr const char* kPdfuaId = "http://www.aiim.org/pdfua/ns/id/";
inline constexpr const char* kPdfxId = "http://www.npes.org/pdfx/ns/id/";
inline constexpr const char* kPdfvtId = "http://www.npes.org/pdfvt/ns/id/";
inline constexpr const char* kPdfaExtension = "http://www.aiim.org/pdfa/ns/extension/";
inline constexpr const char* kPdfaSchema = "http://www.aiim.org/pdfa/ns/schema#";
inline constexpr const char* kPdfaProperty = "http://www.aiim.org/pdfa/ns/property#";
}  // namespace xmpns

// One reading of the clock in both date forms, so that every date a save
// writes (information dictionary and packet) is the same instant.
struct ClockTexts {
    std::string xmp;  // 2024-05-01T12:00:00+02:00
    std::string pdf;  // D:20240501120000+02'00'
};
// The local time of t with its offset from UTC (the TZ setting is re-read).
ClockTexts ClockTextsAt(std::time_t t);
ClockTexts NowClockTexts();
std::string NowXmpDateCpp();
std::string NowPdfDateCpp();

// The wrapper (xpacket, x:xmpmeta, rdf:RDF) around description blocks.
std::string XmpPacketWrap(std::string_view blocks);
// One rdf:Description of prefix with its namespace around property lines
// (each already indented and ended by a line feed).
std::string XmpDescription(std::string_view prefix, std::string_view ns, std::string_view lines);

std::string ProducerDescCpp();
std::string PdfAIdDescCpp(int32_t part, std::string_view level);
std::string PdfXIdDescCpp(std::string_view version, std::string_view conformance);
std::string PdfUADescCpp();
std::string PdfVTDescCpp(std::string_view version, std::string_view modDate);
// Title escaped byte by byte (&, <, >); the caller passes UTF-8.
std::string DCTitleDescCpp(std::string_view title);
// xmp dates, xmpMM identity and pdf:Trapped as three blocks.
std::string DateIdentityDescCpp(std::string_view date, std::string_view fileId, bool trapped);
// The same with creation and modification dates of their own.
std::string DateIdentityDescCpp(std::string_view createDate, std::string_view modifyDate,
                                std::string_view metadataDate, std::string_view fileId, bool trapped);
// The file identifier as upper-case hex in the 8-4-4-4-12 form.
std::string DocumentIdText(std::string_view fileId);

std::string BuildPdfAXMPCpp(int32_t part, std::string_view level);
std::string BuildPdfUAXMPCpp();
std::string BuildPdfXMPCpp(std::string_view version, std::string_view conformance);
// The e-invoice packet of target codes 4..17; empty for other codes.
std::string BuildFacturXMP(int32_t code, std::string_view level);
// The packet with block inserted before its closing rdf:RDF tag; unchanged
// when it has none.
std::string InjectXMPDescCpp(std::string_view packet, std::string_view block);

// Packet text of an information value (PDFDocEncoding, or UTF-16BE after
// FE FF, or UTF-8 after EF BB BF): UTF-8 without characters XML 1.0 forbids.
std::string XmpTextFromInfo(std::string_view value);
// The same for UTF-16 text (a path given in UTF-16).
std::string XmpTextFromU16(std::u16string_view text);
// A path's last component without its extension, as packet text (empty
// when nothing is left); 8-bit paths that are not UTF-8 are read as Latin-1.
std::string XmpTitleFromPath(std::u16string_view path);
std::string XmpTitleFromPath(std::string_view path);
// A PDF date (D:YYYYMMDDHHmmSSOHH'mm', trailing parts optional) in XMP
// form; empty when it is not one.
std::string XmpDateFromPdfDate(std::string_view value);

}  // namespace zorva
