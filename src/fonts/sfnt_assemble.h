#pragma once

// Writing sfnt programs: big-endian stores and the reassembly of a table set
// into a program with a sorted directory, aligned data and valid checksums.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorva {

void SfntPutU16(std::string& s, size_t at, uint32_t v);
void SfntPutU32(std::string& s, size_t at, uint32_t v);
void SfntAppendU16(std::string& s, uint32_t v);
void SfntAppendU32(std::string& s, uint32_t v);
// Sum of the big-endian words of data, the last word zero-padded.
uint32_t SfntCheckSum(std::string_view data);

// Tables sorted by tag, 4-byte aligned, each checksummed; head's
// checkSumAdjustment makes the whole program sum to 0xB1B0AFBA. Throws
// std::range_error for more tables, or more bytes, than the directory's
// fields hold.
std::string AssembleSfnt(uint32_t version, std::vector<std::pair<uint32_t, std::string>> tables);

// The (3,0) cmap of a renumbered program: U+F000 onward reach the first 4,095
// glyphs and codes from U+0000 reach any beyond them, so every glyph below
// glyphCount has a code.
std::string CompactSubsetCmap(uint32_t glyphCount);

}  // namespace zorva

namespace zorva {

// Every table of a program's directory in directory order, head copies with
// their checksum adjustment cleared; false when the directory or any table
// does not lie wholly inside the program, or when the tables together hold
// more bytes than the program (records repeating its bytes).
bool CopySfntTables(std::string_view program, std::vector<std::pair<uint32_t, std::string>>& tables);

}  // namespace zorva
