#pragma once

// ASN.1 DER writers, indefinite-to-definite length normalisation, the size of
// a leading SEQUENCE, SET OF ordering and the time texts of signatures.
// Encodings travel as byte strings; no function throws on bad input: failure
// is an empty result.

#include <cstdint>
#include <string>

namespace zorva {

// Nesting deeper than this is refused when reading outside encodings.
inline constexpr int kDerMaxDepth = 64;

std::string DerLen(uint64_t length);
std::string DerTLV(unsigned char tag, const std::string& content);
std::string DerSeq(const std::string& content);
std::string DerSet(const std::string& content);
std::string DerOctet(const std::string& content);
std::string DerNull();
// Context-specific tag [number]; only the low five bits of number are used.
std::string DerContext(int number, const std::string& content, bool constructed);
// "1.2.840.113549.1.9.3" → 06 09 2A 86 48 86 F7 0D 01 09 03; 06 00 when the
// text holds fewer than two components.
std::string DerOidFromDotted(const std::string& dotted);
// INTEGER of an unsigned big-endian magnitude.
std::string DerIntFromBytes(const std::string& magnitude);
// UTCTime of exactly twelve digits and 'Z'; empty otherwise.
std::string DerUtcTime(const std::string& text);

// The first element of ber with every indefinite length made definite;
// empty when it is malformed, truncated or nested too deep.
std::string BerToDer(const std::string& ber);
// The size the leading SEQUENCE claims, header included, or der's own size
// when that cannot be told.
uint64_t DerTotalLen(const std::string& der);
// DER SET OF order: unsigned bytes, a prefix before the longer string.
bool DerLess(const std::string& a, const std::string& b);
// YYMMDDHHMMSSZ for years 1950 to 2049, empty otherwise.
std::string FormatCmsUtcTime(int64_t unixSeconds);
// D:YYYYMMDDHHmmSSZ for years 0 to 9999, empty otherwise.
std::string FormatPdfDateUtc(int64_t unixSeconds);

}  // namespace zorva
