#pragma once

// Type 1 font programs read as text and bytes: the PFB and PFA containers
// turned into the three parts a font-file stream embeds, the eexec and
// charstring encryption undone, and the name, encoding, CharStrings, Subrs
// and widths pulled out. Malformed programs give false or empty results.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

// Encryption keys of the two layers of a Type 1 program.
constexpr uint16_t kEexecKey = 55665;
constexpr uint16_t kCharstringKey = 4330;

bool ParsePFB(std::string_view file, std::string& program, int32_t& length1, int32_t& length2,
              int32_t& length3);
// A PFA whose eexec section is hexadecimal is decoded; a binary one is
// taken as it stands.
bool ParsePFA(std::string_view file, std::string& program, int32_t& length1, int32_t& length2,
              int32_t& length3);
// Decrypts with the key and drops the first `skip` plain bytes (empty when
// fewer came out).
std::string Type1Decrypt(std::string_view bytes, uint16_t key, int32_t skip);
std::string ExtractType1Name(std::string_view program);
// 256 names by code from the "dup <code> /<name>" entries of text.
void ParseT1Encoding(std::string_view text, std::vector<std::string>& names);
// Fills the codes still empty from the standard encoding.
void FillStandardEncoding(std::vector<std::string>& names);
// Charstrings and Subrs come out decrypted with lenIV leading bytes dropped;
// a negative lenIV takes them as stored, unencrypted.
bool ParseT1CharStrings(std::string_view text, int32_t lenIV, std::vector<std::string>& names,
                        std::vector<std::string>& charStrings);
std::vector<std::string> ParseT1Subrs(std::string_view text, int32_t lenIV);
bool ParseT1CharWidths(std::string_view text, int32_t lenIV, std::vector<std::string>& names,
                       std::vector<int32_t>& widths);
// wx of the hsbw that starts a decrypted charstring.
bool CharstringWidth(std::string_view charString, int32_t& width);
// The lenIV of a decrypted private part: the number after "/lenIV", else 4.
int32_t ReadLenIV(std::string_view text);

// Text scanners count from 1; 0 means not found.
size_t pos1(std::string_view pattern, std::string_view text);
size_t posFrom(std::string_view pattern, std::string_view text, int64_t start);
int32_t strToIntDef(std::string_view text, int32_t fallback);

// Glyph name of a code in the standard encoding and in WinAnsiEncoding;
// empty for codes they leave unnamed.
std::string_view StandardEncodingName(uint8_t code);
std::string_view WinAnsiGlyphName(uint8_t code);

}  // namespace zorva
