/*
 * Stores host data under a name and a number, and converts text between code pages, UTF-16 and
 * UTF-32. Pointers handed out lead into buffers owned by the document, so a later call of the same
 * kind can end their life. The UTF-16 and UTF-32 conversions share one buffer, and a new result of
 * either replaces the last.
 */
#include "document/styles_custom_data.h"

#include "document/doc.h"
#include "document/doc_identity.h"
#include "foundation/codepage.h"
#include "foundation/number_text.h"

namespace zorva {

namespace {

// The number comes first because it cannot contain a bar: 7 and "a|b" give "7|a|b", which no other
// pair can produce.
std::string CustomDataKey(const std::string& name, int32_t index) { return IntToStr(index) + "|" + name; }

constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

int32_t DocIdentity::StoreCustomData(const std::string& name, std::string data, int32_t index) {
    if (name.empty()) return 0;
    // Storing again under the same name and number replaces the data. Empty data is still a record
    // and is found later.
    keepsakes.customData[CustomDataKey(name, index)] = CustomDataRecord{index, std::move(data)};
    return 1;
}

bool DocIdentity::RetrieveCustomDataBlobH(const std::string& name, int32_t index, std::string& out) const {
    out.clear();
    if (name.empty()) return false;
    const auto found = keepsakes.customData.find(CustomDataKey(name, index));
    if (found == keepsakes.customData.end()) return false;
    out = found->second.data;
    return true;
}

const char* DocIdentity::RetrieveCustomDataStr(const std::string& name, int32_t index) {
    std::string data;
    if (!RetrieveCustomDataBlobH(name, index, data)) return nullptr;
    // Replaced only on success, so a failed lookup leaves the previous string valid. Data with
    // zero bytes looks cut short through this pointer; the blob call returns all of it.
    keepsakes.customDataResult = std::move(data);
    return keepsakes.customDataResult.c_str();
}

const char16_t* ConvToUnicodeBuf(TRuzuvAduDoc& doc, const std::string& text, int32_t codePage) {
    std::u16string& buffer = doc.results.conversion;
    // Cleared before the checks, so even a failed call ends the previous result.
    buffer.clear();
    if (text.empty() || text.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
    const uint32_t cp = codePage < 1 ? 1252u : static_cast<uint32_t>(codePage);
    const int length = static_cast<int>(text.size());
    // The first call only measures, the second fills the buffer.
    const int needed = ZorvaMultiByteToWideChar(cp, 0, text.data(), length, nullptr, 0);
    if (needed <= 0) return nullptr;
    std::u16string converted(static_cast<size_t>(needed), u'\0');
    const int written = ZorvaMultiByteToWideChar(cp, 0, text.data(), length, converted.data(), needed);
    if (written <= 0) return nullptr;
    converted.resize(static_cast<size_t>(written));
    buffer = std::move(converted);
    return buffer.c_str();
}

// A high surrogate pairs only with a following low surrogate; any other
// unit after it stays a code point of its own, as does a lone surrogate.
const uint32_t* DocIdentity::AllocUTF32(const char16_t* text, uint32_t& count) {
    count = 0;
    if (!text || text[0] == 0) return nullptr;
    std::vector<uint32_t> points;
    for (const char16_t* p = text; *p != 0; ++p) {
        const uint32_t unit = *p;
        // Reading p[1] stays inside the text: the current unit is not zero, so at worst this is
        // the terminator.
        if (IsHighSurrogate(unit) && IsLowSurrogate(p[1])) {
            // D83D DE00 gives 10000 + 3D * 400 + 200 = 1F600, all in hexadecimal.
            points.push_back(0x10000 + (unit - 0xD800) * 0x400 + (static_cast<uint32_t>(p[1]) - 0xDC00));
            ++p;
        } else {
            points.push_back(unit);
        }
    }
    // Taken before the terminator is added, so the count covers text only.
    count = static_cast<uint32_t>(points.size());
    points.push_back(0);
    keepsakes.codeUnits = std::move(points);
    return std::get<std::vector<uint32_t>>(keepsakes.codeUnits).data();
}

// Values beyond the last plane have no UTF-16 form and become U+FFFD.
const uint16_t* DocIdentity::AllocUTF16(const uint32_t* text, uint32_t& count) {
    count = 0;
    if (!text || text[0] == 0) return nullptr;
    std::vector<uint16_t> units;
    for (const uint32_t* p = text; *p != 0; ++p) {
        const uint32_t v = *p;
        if (v < 0x10000) {
            units.push_back(static_cast<uint16_t>(v));
        } else if (v <= 0x10FFFF) {
            // 1F600 less 10000 is F600; its upper bits give 3D and so D83D, its low ten bits 200
            // and so DE00.
            units.push_back(static_cast<uint16_t>(0xD800 + ((v - 0x10000) >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            units.push_back(kReplacement);
        }
    }
    count = static_cast<uint32_t>(units.size());
    units.push_back(0);
    keepsakes.codeUnits = std::move(units);
    return std::get<std::vector<uint16_t>>(keepsakes.codeUnits).data();
}

}  // namespace zorva
