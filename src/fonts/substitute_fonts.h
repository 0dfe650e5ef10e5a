#pragma once

// The 16 built-in substitute font programs (sans, serif and mono families
// metrically compatible with the standard fonts, and one more sans family,
// four styles each), kept deflated in the library and inflated once per
// process on first need.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zorva {

// One row of the substitute font map.
struct EmbeddedFontMapEntry {
    const char* familyKey;     // lower case, e.g. "times new roman"
    int32_t style;             // 0 regular, 1 bold, 2 italic, 3 bold italic
    const char* resourceName;  // e.g. "ZORVA_FNT_TIMESBD"
    const char* fileName;      // e.g. "timesbd.ttf"
};

// The resource name of the program standing in for a family or base font
// name with style bits; empty when there is none.
std::string EmbeddedFontResName(std::string_view name, int32_t style);
// The inflated program of a resource name (ASCII case ignored), shared and
// immutable: every call and every thread gets the same bytes at the same
// address. Null when unknown.
std::shared_ptr<const std::string> EmbeddedFontProgram(std::string_view resourceName);
std::shared_ptr<const std::string> EmbeddedFontProgramFor(std::string_view name, int32_t style);
// A copy of the program of a resource name; empty when unknown.
std::string EmbeddedFontBytes(std::string_view resourceName);
std::string EmbeddedFontBytesFor(std::string_view name, int32_t style);
// The program whose map file name equals the last part of path after '\\'
// or ':' in lower case; empty when none.
std::string EmbeddedFontBytesForTTFile(std::string_view path);
int32_t EmbeddedFontMapCount();
// The row at index, valid for the life of the process and the same for
// every thread; null for an index outside 0..15.
const EmbeddedFontMapEntry* EmbeddedFontMapAt(int32_t index);

}  // namespace zorva
