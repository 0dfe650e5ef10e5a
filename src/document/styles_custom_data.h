#pragma once

// Host-side keepsakes of a document: named snapshots of the text and line
// style, data the host stores under a name and a number, and the buffers
// behind the conversion exports. None of it is written into a PDF, and a
// reset for a new output keeps it: it belongs to the document object.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace zorva {

class TRuzuvAduDoc;

struct StyleSnapshot {
    double fontSize = 0;
    double charSpacing = 0;
    double wordSpacing = 0;
    double lineWidth = 0;
    double textRise = 0;
    double leading = 0;
    double miterLimit = 0;
};

struct CustomDataRecord {
    int32_t index = 0;
    std::string data;
};

struct HostKeepsakes {
    std::map<std::string, StyleSnapshot> styles;         // key: the name in lower case
    std::map<std::string, CustomDataRecord> customData;  // key: "<index>|<name>"
    std::string customDataResult;
    // One array for both conversion directions: a new result of either
    // kind releases the previous one.
    std::variant<std::vector<uint32_t>, std::vector<uint16_t>> codeUnits;
};

// Text of a code page (below 1: 1252) into the document's UTF-16 conversion
// buffer; null when empty or invalid.
const char16_t* ConvToUnicodeBuf(TRuzuvAduDoc& doc, const std::string& text, int32_t codePage);

}  // namespace zorva
