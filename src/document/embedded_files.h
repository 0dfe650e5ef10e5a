#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zorva {

// Handles of files that belong to imported annotations start here.
inline constexpr uint32_t kImportedEmbFileBase = 0x40000000;

// One attachment; an empty name marks a deleted one (handles never shift).
struct EmbeddedFile {
    std::string name;
    std::string description;
    std::string data;
    std::string relationship;
    uint32_t streamNum = 0;
    uint32_t specNum = 0;
};

struct CollectionField {
    int32_t type = 0;  // 0 CreationDate, 1 Desc, 2 F, 3 ModDate, 4 Size, 5 D, 6 N, else S
    int32_t column = 0;
    std::string name;
    std::string key;  // empty: the name is the key
    bool visible = true;
    bool editable = true;
    const std::string& EffectiveKey() const { return key.empty() ? name : key; }
};

struct ColItem {
    uint32_t file = 0;
    std::string key;
    bool isNumber = false;
    std::string text;
    double number = 0;
    std::string prefix;
};

struct NamedStringList {
    std::string name;
    std::vector<std::string> entries;
};

struct EmbeddedFileTables {
    std::vector<EmbeddedFile> files;
    std::unordered_map<uint32_t, EmbeddedFile> imported;  // by handle - kImportedEmbFileBase
    bool collection = false;
    int32_t viewMode = 0;
    int32_t defaultFile = 0;
    int32_t sortField = 0;
    bool sortAscending = false;
    std::vector<CollectionField> schema;
    std::vector<ColItem> items;
    std::vector<std::string> headerComments;
    std::vector<NamedStringList> fileLists;
    // Buffers behind the pointers the attachment queries return.
    std::string dataBuf;
    std::string nameBuf;
    std::u16string nameBufW;
    std::string sortKeyBuf;
};

// The whole file at path (a UTF-8 path); false when it cannot be opened or
// read to its end, out unchanged then.
bool ReadWholeFileStr(const std::string& path, std::string& out);
// A UTF-16BE text string (FE FF ...) reduced to the low byte of each unit;
// any other text unchanged.
std::string NarrowPdfText(std::string_view text);
// The part after the last '/' or '\'.
std::string BaseFileName(std::string_view path);
// MIME type by the lower-cased extension; application/octet-stream when unknown.
const char* MimeTypeOf(std::string_view name);
// Text stored as PDF text: the bytes unchanged when every unit fits in one
// byte, else FE FF and UTF-16BE.
std::string PdfTextFromU16(std::u16string_view text);

}  // namespace zorva
