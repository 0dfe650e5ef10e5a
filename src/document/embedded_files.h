#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/doc_component.h"

namespace zorva {

class TRuzuvAduDoc;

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
    // Names handed out by the file-node queries, valid until the next one.
    std::string nodeNameBuf;
    std::u16string nodeNameWide;
};

// The whole file at path (a UTF-8 path); false when it is not a regular
// file or cannot be opened or read to its end, out unchanged then.
bool ReadWholeFileStr(const std::string& path, std::string& out);
// The same, with the reason for a failure (naming the path, with the
// system's reason where there is one) in `reason`.
bool ReadWholeFileStr(const std::string& path, std::string& out, std::string& reason);
// A UTF-16BE text string (FE FF ...) reduced to the low byte of each unit;
// any other text unchanged.
std::string NarrowPdfText(std::string_view text);
// The part after the last '/' or '\'.
std::string BaseFileName(std::string_view path);
// MIME type by the lower-cased extension; application/octet-stream when unknown.
const char* MimeTypeOf(std::string_view name);
// The /F entry of an attached file's /Filespec dictionary for a stored name: a byte string,
// the system's bytes (UTF-8) of a marked name's characters; an unmarked
// name as stored. /UF keeps the name as text.
std::string FileSpecBytes(std::string_view name);
// Text stored as PDF text: one byte per unit when PDFDocEncoding reads
// every unit as itself, else FE FF and UTF-16BE.
std::string PdfTextFromU16(std::u16string_view text);

// Embedded files, the portfolio (collection) and the named file lists of the
// document being built; a reset starts without any.
class Attachments final : public DocComponent {
public:
    // Attachments need nothing else of the document.
    explicit Attachments(TRuzuvAduDoc&) {}
    void OnReset() override;

    // Handle 1 ... n of a file that was not deleted.
    bool IsLive(uint32_t handle) const;
    uint32_t AttachFileBuf(const std::string& name, const std::string& description, std::string data);
    uint32_t AttachFilePath(const std::string& path, const std::string& description);
    bool GetEmbFileDataH(uint32_t handle, std::string& out) const;
    bool GetEmbFileNodeH(uint32_t handle, std::string& name, uint64_t& size) const;
    bool DeleteEmbFileH(int32_t handle);
    int32_t FindEmbeddedFileH(const std::string& name) const;
    // Property 0 description, 1 relationship, 2 name.
    bool SetEmbFileStrProp(int32_t handle, int32_t property, const std::string& value);
    bool CreateCollectionH(int32_t view);
    bool GetCollectionInfoH(int32_t& defaultFile, int32_t& view, std::string& sortKey) const;
    uint32_t CreateCollectionFieldH(int32_t type, int32_t column, const std::string& name,
                                    const std::string& key, bool visible, bool editable);
    bool SetColSortFieldH(int32_t field, bool ascending);
    bool SetColDefFileH(int32_t file);
    bool CreateColItemH(uint32_t file, const std::string& key, bool isNumber, const std::string& text,
                        double number, const std::string& prefix);
    bool AddFileCommentH(const std::string& text);
    int32_t AddToFileListH(const std::string& listName, const std::string& entry);
    int32_t ClearFileListH(const std::string& listName);

    EmbeddedFileTables tables;
};

}  // namespace zorva
