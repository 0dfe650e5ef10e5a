// Attachment exports: embedded files, portfolios, header comments and the
// named file lists.

#include <cstring>
#include <string>

#include "annotations/actions.h"
#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "document/doc_component.h"
#include "document/embedded_files.h"
#include "document/error_codes.h"
#include "document/field_descriptors.h"
#include "document/named_dests.h"
#include "zorva/pdf.h"

using namespace zorva;

// The host reads both records by their layout, so a change of size would shift fields under
// programs already built. pdfGetCollectionInfo also writes this size into its record.
static_assert(sizeof(TEmbFileInfo) == 120 && sizeof(TCollectionInfo) == 40);

namespace {

// Reports "<op>: <reason>" as an invalid argument and gives the failure value.
int32_t Fail(TRuzuvAduDoc& doc, std::string_view op, const std::string& reason, int32_t result = 0) {
    // The result is a parameter so that a failure can be recorded and returned in one statement.
    // Callers that leave it out answer 0.
    Refuse(doc, kErrInvalidValue, kErrClassArgument, op, reason);
    return result;
}

// Why handle names no file of the document that can be read or changed:
// it was deleted, it belongs to an imported annotation, or it never was.
std::string NoFile(const EmbeddedFileTables& t, int32_t handle) {
    // Call this only after a handle has been turned down: a live one would be described as
    // deleted. Handles from 1 to the table size were given out once, so such a handle must have
    // been deleted. With three files, 2 is reported as deleted and 9 as unknown.
    const std::string number = std::to_string(handle);
    if (handle >= 1 && static_cast<size_t>(handle) <= t.files.size())
        return "The embedded file " + number + " was deleted!";
    // Imported files have their own range above kImportedEmbFileBase and are keyed by the distance
    // from it. The comparison comes first so that the subtraction cannot wrap around.
    if (handle >= static_cast<int32_t>(kImportedEmbFileBase) &&
        t.imported.count(static_cast<uint32_t>(handle) - kImportedEmbFileBase))
        return "The embedded file " + number + " belongs to an imported annotation and cannot be changed!";
    return "There is no embedded file with the handle " + number + "!";
}

// A file of the document's own table that was not deleted.
bool Changeable(const Attachments& files, int32_t handle) {
    // The lower bound is tested before the cast, because -1 would otherwise turn into 4294967295.
    return handle >= 1 && files.IsLive(static_cast<uint32_t>(handle));
}

// Sizes of the file-node records, written at their offset 0.
constexpr int32_t kEmbFileNodeSize = 144;
// Larger than the embedded-file record by one 8-byte pointer, 144 + 8 = 152. The extra pointer
// sits at offset 16, and the later fields move by the same 8 bytes: 56 becomes 64 and 100 becomes
// 108.
constexpr int32_t kRelFileNodeSize = 152;
// Has the same size as the related-files record but another layout, so the two constants are kept
// apart.
constexpr int32_t kFileSpecSize = 152;

// ASCII letters lowered, other bytes kept: file names compare this way
// whatever the locale.
std::string AsciiLower(std::string_view text) {
    // The length never changes, which lets pdfGetFileSpec compare sizes before it lowers a stored
    // name.
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Writes value at byte offset of a host record.
template <class T>
void PutAt(void* record, size_t offset, T value) {
    // memcpy works at an offset of any alignment and breaks no aliasing rule on the untyped
    // record. offset plus the size of T must stay within the record: a pointer at 120 fills bytes
    // 120 to 127. T also decides how many bytes are written, so some callers name it.
    std::memcpy(static_cast<char*>(record) + offset, &value, sizeof value);
}

// The node of the embedded file a descriptor of kind names: kind 6 fills
// the 144-byte record, kind 7 (its related files) the 152-byte one, which
// adds the name widened to UTF-16 after the 8-bit one.
int32_t FileNode(const void* descriptor, void* out, int32_t kind, std::string_view op) {
    return Guarded(0, [&]() -> int32_t {
        // The size follows from the kind the export asks for, not from the descriptor, since the
        // host allocated its record for that export.
        const int32_t size = kind == kDescEmbeddedFile ? kEmbFileNodeSize : kRelFileNodeSize;
        if (!out) return 0;
        // A null descriptor stands for no file and is not an error: the host gets an empty record
        // with its size set, and -1.
        if (!descriptor) {
            std::memset(out, 0, static_cast<size_t>(size));
            PutAt<int32_t>(out, 0, size);
            return -1;
        }
        TRuzuvAduDoc* doc = nullptr;
        int32_t descKind = 0;
        uint32_t file = 0;
        // A descriptor that does not resolve gives no document to record an error in, so the
        // answer is a plain 0 and the record is not touched.
        if (!ResolveFieldDescriptorH(descriptor, doc, descKind, file)) return 0;
        std::memset(out, 0, static_cast<size_t>(size));
        PutAt<int32_t>(out, 0, size);
        // Tested after clearing, so a descriptor of the wrong kind leaves an empty record with a
        // valid size. Filling it anyway would use the offsets of the other layout.
        if (descKind != kind) return BadHandle(*doc, op);
        std::string name;
        uint64_t bytes = 0;
        if (!doc->Part<Attachments>().GetEmbFileNodeH(file, name, bytes))
            return Fail(*doc, op, NoFile(doc->Part<Attachments>().tables, static_cast<int32_t>(file)));
        // The record holds bare pointers, so the names are stored in buffers of the document. The
        // next node query writes to the same buffers, and the host has to copy a name it wants to
        // keep.
        EmbeddedFileTables& buffers = doc->Part<Attachments>().tables;
        // The 8-bit name in Windows-1252 as every A text; the UTF-16 one
        // with the characters of the stored text, never its bytes widened.
        buffers.nodeNameBuf = WinAnsiFromPdfText(name);
        const char* text = buffers.nodeNameBuf.c_str();
        const auto low = static_cast<uint32_t>(bytes);
        PutAt(out, 8, text);
        if (kind == kDescEmbeddedFile) {
            PutAt(out, 56, text);
            PutAt(out, 100, low);
        } else {
            buffers.nodeNameWide = U16FromPdfText(name);
            PutAt(out, 16, buffers.nodeNameWide.c_str());
            PutAt(out, 64, text);
            PutAt(out, 108, low);
        }
        return -1;
    });
}

// Shared by the functions that need a portfolio, each of which tests for the collection before it
// goes on.
constexpr const char* kNoPortfolio = "The document is not a portfolio; call CreateCollection first!";

// Names looked up by bytes: 8-bit as given; UTF-16 as PDF text (byte order
// mark, each unit high byte first), empty for an empty text.
std::string KeyText(const char* text) { return BytesFromHost(text); }
// Always 16-bit, even for plain letters: "a" becomes the bytes FE FF 00 61. DisplayText would give
// the single byte 61, so the two forms of one name are not equal byte for byte.
std::string KeyText(const uint16_t* text) { return PdfTextBEFromU16(U16FromHost(text)); }

// Displayed text keeps every character: 8-bit as given; of UTF-16, bytes
// when all fit, else PDF text.
std::string DisplayText(const char* text) { return BytesFromHost(text); }
// Overloaded by pointer type, so the templates below can call one name for both text widths.
std::string DisplayText(const uint16_t* text) { return PdfTextFromU16(U16FromHost(text)); }

// The stored name is the file name without folders, every character kept:
// an 8-bit path holds the system's bytes (UTF-8), a UTF-16 one is cut on
// whole units.
std::string StoredFileName(const char* path) {
    // Folders are cut off while the path is still bytes. UTF-8 does not use the byte of an ASCII
    // separator inside a longer character, so the cut cannot split one.
    return PdfTextFromUnicode(U16FromSystemBytes(BaseFileName(BytesFromHost(path))));
}
// For C:\docs\a.txt the last separator is unit 7, and the name starts at unit 8: a.txt. Searching
// units matters because a character such as U+5C2F contains the bytes of both separators without
// being one.
std::string StoredFileName(const uint16_t* path) {
    const std::u16string p = U16FromHost(path);
    const size_t cut = p.find_last_of(u"/\\");
    return PdfTextFromU16(cut == std::u16string::npos ? p : p.substr(cut + 1));
}

// The file is opened by its real name.
template <class C>
int32_t AttachPath(void* pdf, const C* path, const C* description) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) -> int32_t {
        // Tested before path is converted, and reported with its own error code, unlike a file
        // that cannot be read.
        if (!path) {
            Refuse(doc, kErrNullString, kErrClassArgument, "AttachFile", "The file name must not be null!");
            return 0;
        }
        std::string bytes, reason;
        // Reads the whole file into memory before the document is changed, so a read error leaves
        // no half-made attachment.
        if (!ReadWholeFileStr(Utf8Text(path), bytes, reason)) {
            Refuse(doc, kErrCannotOpenFile, kErrClassFile, "AttachFile", reason + "!");
            return 0;
        }
        const uint32_t handle = doc.Part<Attachments>().AttachFileBuf(
            StoredFileName(path), DisplayText(description), std::move(bytes));
        // Handles start at 1, so 0 means that nothing was attached.
        if (handle == 0) return Fail(doc, "AttachFile", "The path names no file!");
        return static_cast<int32_t>(handle);
    });
}

template <class C>
int32_t AttachBuffer(void* pdf, const void* buffer, uint32_t size, const C* name, const C* description) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) -> int32_t {
        constexpr const char* kOp = "AttachFileEx";
        // The name is only a label and is never opened, so the key form is stored as it is. The
        // tests below work on this form.
        const std::string key = KeyText(name);
        if (key.empty()) return Fail(doc, kOp, "The file name must not be empty!");
        // Only the part after the last separator is kept; with none left the
        // file would be stored nameless, as deleted files are.
        if (BaseFileName(key).empty())
            return Fail(doc, kOp, "The name holds no file name after its last separator!");
        // A null buffer with size 0 is accepted and attaches an empty file. Only a null buffer
        // that claims to hold bytes is refused.
        if (!buffer && size != 0)
            return Fail(doc, kOp, "The buffer must not be null when the size is not 0!");
        std::string data;
        if (buffer && size != 0) data.assign(static_cast<const char*>(buffer), size);
        return static_cast<int32_t>(
            doc.Part<Attachments>().AttachFileBuf(key, DisplayText(description), std::move(data)));
    });
}

template <class C>
int32_t FindFile(void* pdf, const C* name) {
    // The failure value is -1 here and not 0 as in the other attachment exports.
    return WithDoc(pdf, -1, [&](TRuzuvAduDoc& doc) {
        // Uses the display form and not KeyText, so a UTF-16 name whose characters all fit in
        // bytes is searched as bytes.
        const std::string text = DisplayText(name);
        // A name that is not there is an answer, not a failure: nothing is said.
        return doc.Part<Attachments>().FindEmbeddedFileH(text);
    });
}

template <class C>
int32_t SetProperty(void* pdf, int32_t handle, int32_t property, const C* value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr const char* kOp = "SetEmbeddedFileStrProperty";
        Attachments& files = doc.Part<Attachments>();
        // The handle is tested before the property number and the text, so a call with several
        // mistakes reports the handle.
        if (!Changeable(files, handle)) return Fail(doc, kOp, NoFile(files.tables, handle));
        if (property < 0 || property > 2)
            return Fail(doc, kOp, "The property must be 0 (description), 1 (relationship) or 2 (name)!");
        const std::string text = DisplayText(value);
        // An empty name is what marks a deleted file, so storing one would make the file look
        // deleted. The description and the relationship may be emptied.
        if (property == 2 && text.empty()) return Fail(doc, kOp, "The file name must not be empty!");
        return ApiBool1(files.SetEmbFileStrProp(handle, property, text));
    });
}

template <class C>
int32_t CreateField(void* pdf, int32_t type, int32_t column, const C* name, const char* key, int32_t visible,
                    int32_t editable) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) -> int32_t {
        // Creating a field needs an existing collection, so CreateCollection has to come first.
        // key is 8-bit in both variants and only name changes width.
        if (!doc.Part<Attachments>().tables.collection)
            return Fail(doc, "CreateCollectionField", kNoPortfolio);
        return static_cast<int32_t>(doc.Part<Attachments>().CreateCollectionFieldH(
            type, column, DisplayText(name), BytesFromHost(key), visible != 0, editable != 0));
    });
}

// Number and date items have no text: a null one stands for it.
template <class C>
int32_t CreateItem(void* pdf, int32_t handle, const char* key, bool isNumber, const C* text, double number,
                   const C* prefix) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr const char* kOp = "CreateColItem";
        // The order decides which mistake is reported: first the key, then the missing portfolio,
        // then the handle.
        if (!key) {
            Refuse(doc, kErrNullString, kErrClassArgument, kOp, "The key must not be null!");
            return 0;
        }
        const Attachments& files = doc.Part<Attachments>();
        if (!files.tables.collection) return Fail(doc, kOp, kNoPortfolio);
        if (!Changeable(files, handle)) return Fail(doc, kOp, NoFile(files.tables, handle));
        // The cast cannot fail here, because Changeable has already ruled out handles below 1.
        return ApiBool(doc.Part<Attachments>().CreateColItemH(
            CheckedCast<uint32_t>(handle), key, isNumber, DisplayText(text), number, DisplayText(prefix)));
    });
}

// The comment is kept as UTF-8.
template <class C>
int32_t AddComment(void* pdf, const C* comment) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // A null comment is treated as an empty one, and both are refused with the same message.
        const std::string text = comment ? Utf8Text(comment) : std::string();
        if (text.empty()) return Fail(doc, "AddFileComment", "The comment must not be empty!");
        return ApiBool(doc.Part<Attachments>().AddFileCommentH(text));
    });
}

template <class C>
int32_t AddToList(void* pdf, const C* list, const C* entry) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Only the list name must not be empty. The entry is passed on as it is, and the value
        // returned is whatever AddToFileListH answers.
        const std::string name = NarrowText(list);
        if (name.empty()) return Fail(doc, "AddToFileList", "The list name must not be empty!");
        return doc.Part<Attachments>().AddToFileListH(name, NarrowText(entry));
    });
}

}  // namespace

ZORVA_API int32_t pdfAttachFileA(void* pdf, const char* path, const char* description) {
    return AttachPath(pdf, path, description);
}

ZORVA_API int32_t pdfAttachFileW(void* pdf, const uint16_t* path, const uint16_t* description) {
    return AttachPath(pdf, path, description);
}

ZORVA_API int32_t pdfAttachFileExA(void* pdf, const void* buffer, uint32_t size, const char* name,
                                   const char* description) {
    return AttachBuffer(pdf, buffer, size, name, description);
}

ZORVA_API int32_t pdfAttachFileExW(void* pdf, const void* buffer, uint32_t size, const uint16_t* name,
                                   const uint16_t* description) {
    return AttachBuffer(pdf, buffer, size, name, description);
}

ZORVA_API int32_t pdfDeleteEmbeddedFile(void* pdf, int32_t handle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // A handle from an imported annotation is refused too, and NoFile says why it cannot be
        // changed.
        if (!doc.Part<Attachments>().DeleteEmbFileH(handle))
            return Fail(doc, "DeleteEmbeddedFile", NoFile(doc.Part<Attachments>().tables, handle));
        return -1;
    });
}

ZORVA_API int32_t pdfFindEmbeddedFileA(void* pdf, const char* name) { return FindFile(pdf, name); }

ZORVA_API int32_t pdfFindEmbeddedFileW(void* pdf, const uint16_t* name) { return FindFile(pdf, name); }

ZORVA_API int32_t pdfGetEmbeddedFile(void* pdf, int32_t handle, TEmbFileInfo* out) {
    // Cleared before the document is looked at, so the host finds zeros even if pdf itself is
    // refused.
    if (out) std::memset(out, 0, sizeof *out);
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr const char* kOp = "GetEmbeddedFile";
        if (!out) return Fail(doc, kOp, "The record must not be null!");
        EmbeddedFileTables& t = doc.Part<Attachments>().tables;
        // A negative handle gives no value and is refused. NoFile gets the original number, so the
        // message shows what the caller passed.
        const auto h = TryCast<uint32_t>(handle);
        if (!h || !doc.Part<Attachments>().GetEmbFileDataH(*h, t.dataBuf))
            return Fail(doc, kOp, NoFile(t, handle));
        const uint32_t hv = *h;
        // An empty file is a success with a null pointer and length 0. Otherwise data points into
        // a buffer of the document, which the next call of this export fills anew.
        out->data = t.dataBuf.empty() ? nullptr : t.dataBuf.data();
        // The length fields are signed 32-bit numbers, so a larger size is cut to 2147483647 and
        // cannot turn negative.
        out->length = out->length2 = static_cast<int32_t>(std::min<size_t>(t.dataBuf.size(), INT32_MAX));
        std::string name;
        uint64_t size = 0;
        // The content is already in the record, so a missing name does not undo the success: name
        // stays null.
        if (!doc.Part<Attachments>().GetEmbFileNodeH(hv, name, size)) return -1;
        // Marked text (UTF-16BE, or UTF-8 from files that use it) comes as
        // its characters; other names are the stored bytes.
        if (IsMarkedPdfText(name)) {
            t.nameBufW = U16FromPdfText(name);
            out->name = out->name2 = t.nameBufW.c_str();
            // Tells the host to read name as UTF-16 units. In the other branch it stays 0 and name
            // is 8-bit text.
            out->nameIsWide = -1;
        } else {
            t.nameBuf = name;
            out->name = out->name2 = t.nameBuf.c_str();
        }
        return -1;
    });
}

ZORVA_API int32_t pdfSetEmbeddedFileStrPropertyA(void* pdf, int32_t handle, int32_t property,
                                                 const char* value) {
    return SetProperty(pdf, handle, property, value);
}

ZORVA_API int32_t pdfSetEmbeddedFileStrPropertyW(void* pdf, int32_t handle, int32_t property,
                                                 const uint16_t* value) {
    return SetProperty(pdf, handle, property, value);
}

// Passes through the A export, so both share one path to SetProperty.
ZORVA_API int32_t pdfSetEmbeddedFileStrProperty(void* pdf, int32_t handle, int32_t property,
                                                const char* value) {
    return pdfSetEmbeddedFileStrPropertyA(pdf, handle, property, value);
}

ZORVA_API int32_t pdfAssociateEmbFile(void* pdf, const void*, const void*, uint32_t relationship,
                                      int32_t handle) {
    // The position is the relationship number the host passes, so the order must not change: 2
    // gives Source and 5 gives FormData.
    static const char* const kRelName[] = {"Unspecified", "Data",        "Source",
                                           "Supplement",  "Alternative", "FormData"};
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr const char* kOp = "AssociateEmbFile";
        Attachments& files = doc.Part<Attachments>();
        if (!Changeable(files, handle)) return Fail(doc, kOp, NoFile(files.tables, handle));
        // Guards the array index. relationship is unsigned, so no lower bound is needed.
        if (relationship > 5) return Fail(doc, kOp, "The relationship must be 0 to 5!");
        // Property 1 is the relationship, the same one the general property setter writes. The two
        // object pointers take no part: the file is changed, not linked to an object.
        return ApiBool(files.SetEmbFileStrProp(handle, 1, kRelName[relationship]));
    });
}

ZORVA_API int32_t pdfGetFileSpec(const void* descriptor, void* out) {
    return Guarded(0, [&]() -> int32_t {
        TRuzuvAduDoc* doc = nullptr;
        int32_t kind = 0;
        uint32_t index = 0;
        // Without a target or a document there is nowhere to put a result or an error, so the
        // answer is a bare 0.
        if (!out || !ResolveFieldDescriptorH(descriptor, doc, kind, index)) return 0;
        std::memset(out, 0, kFileSpecSize);
        PutAt<int32_t>(out, 0, kFileSpecSize);
        // Only the file of a launch action has a /Filespec query.
        if (kind != kDescLaunchFile) return BadHandle(*doc, "GetFileSpec");
        // newWindow is there only because the query returns it; the record has no use for it.
        const char* file = nullptr;
        bool newWindow = false;
        if (!doc->Part<Actions>().GetLaunchActionInfo(index, file, newWindow))
            return WrongState(*doc, "GetFileSpec",
                              "There is no launch action with the handle " + std::to_string(index) + "!");
        PutAt<const char*>(out, 56, file);
        // A launch action without a file name is still a success: the record then holds its size
        // and nothing else.
        if (!file) return -1;
        // The attached file of the same name, letter case aside, and its
        // related files when it has a relationship.
        const std::string wanted = AsciiLower(file);
        const auto& files = doc->Part<Attachments>().tables.files;
        for (size_t i = 0; i < files.size(); ++i) {
            const EmbeddedFile& f = files[i];
            // Deleted files have an empty name and are skipped. The sizes are compared first
            // because that is cheap, and only names of equal length are lowered.
            if (f.name.empty() || f.name.size() != wanted.size() || AsciiLower(f.name) != wanted) continue;
            // Handles count from 1 and the table from 0, so files[0] has the handle 1.
            const auto handle = CheckedCast<uint32_t>(i + 1);
            PutAt<const void*>(out, 48, MintFieldDescriptor(*doc, kDescEmbeddedFile, handle)->Handle());
            if (!f.relationship.empty())
                PutAt<const void*>(out, 120, MintFieldDescriptor(*doc, kDescRelatedFiles, handle)->Handle());
            // The first match wins, so of several files with the same name the one with the lowest
            // handle is used.
            break;
        }
        return -1;
    });
}

// The kind given here fixes the record size and refuses a descriptor of related files, even though
// both kinds name a file by the same number.
ZORVA_API int32_t pdfGetEmbeddedFileNode(const void* descriptor, void* out) {
    return FileNode(descriptor, out, kDescEmbeddedFile, "GetEmbeddedFileNode");
}

ZORVA_API int32_t pdfGetRelFileNode(const void* descriptor, void* out) {
    return FileNode(descriptor, out, kDescRelatedFiles, "GetRelFileNode");
}

// A document holds one collection at most. A second call is refused, so it cannot be used to
// change the view.
ZORVA_API int32_t pdfCreateCollection(void* pdf, int32_t view) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!doc.Part<Attachments>().CreateCollectionH(view))
            return Fail(doc, "CreateCollection", "The document is a portfolio already!");
        return -1;
    });
}

ZORVA_API int32_t pdfGetCollectionInfo(void* pdf, TCollectionInfo* out) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!out) return Fail(doc, "GetCollectionInfo", "The record must not be null!");
        std::memset(out, 0, sizeof *out);
        // Written before the query, so a document without a portfolio leaves an empty record that
        // still carries its size.
        out->structSize = sizeof *out;
        EmbeddedFileTables& t = doc.Part<Attachments>().tables;
        int32_t initial = 0, view = 0;
        if (!doc.Part<Attachments>().GetCollectionInfoH(initial, view, t.sortKeyBuf))
            return Fail(doc, "GetCollectionInfo", kNoPortfolio);
        out->initialFile = initial;
        out->view = view;
        // Points into a buffer of the document that the next call overwrites. Without a sort key
        // it is an empty string, not null.
        out->sortKey = t.sortKeyBuf.c_str();
        return -1;
    });
}

// The width of name selects the DisplayText overload. Apart from that, the A and W variants run
// the same code.
ZORVA_API int32_t pdfCreateCollectionFieldA(void* pdf, int32_t type, int32_t column, const char* name,
                                            const char* key, int32_t visible, int32_t editable) {
    return CreateField(pdf, type, column, name, key, visible, editable);
}

ZORVA_API int32_t pdfCreateCollectionFieldW(void* pdf, int32_t type, int32_t column, const uint16_t* name,
                                            const char* key, int32_t visible, int32_t editable) {
    return CreateField(pdf, type, column, name, key, visible, editable);
}

ZORVA_API int32_t pdfSetColSortField(void* pdf, int32_t field, int32_t ascending) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const EmbeddedFileTables& t = doc.Part<Attachments>().tables;
        // Tested here so that a missing portfolio gets its own message and is not reported as an
        // unknown field.
        if (!t.collection) return Fail(doc, "SetColSortField", kNoPortfolio);
        if (!doc.Part<Attachments>().SetColSortFieldH(field, ascending != 0))
            return Fail(doc, "SetColSortField",
                        "There is no collection field " + std::to_string(field) + "!");
        return -1;
    });
}

// isNumber is false, so the 0 only fills the place of the number.
ZORVA_API int32_t pdfCreateColItemStringA(void* pdf, int32_t handle, const char* key, const char* text,
                                          const char* prefix) {
    return CreateItem(pdf, handle, key, false, text, 0, prefix);
}

ZORVA_API int32_t pdfCreateColItemStringW(void* pdf, int32_t handle, const char* key, const uint16_t* text,
                                          const uint16_t* prefix) {
    return CreateItem(pdf, handle, key, false, text, 0, prefix);
}

// The value comes last here but before the prefix in CreateItem. The null text is cast so that the
// template can deduce char.
ZORVA_API int32_t pdfCreateColItemNumber(void* pdf, int32_t handle, const char* key, const char* prefix,
                                         double value) {
    return CreateItem(pdf, handle, key, true, static_cast<const char*>(nullptr), value, prefix);
}

// A date is stored as a number item. The conversion to double is exact, since a double can hold
// every 32-bit integer.
ZORVA_API int32_t pdfCreateColItemDate(void* pdf, int32_t handle, const char* key, int32_t date,
                                       const char* prefix) {
    return CreateItem(pdf, handle, key, true, static_cast<const char*>(nullptr), date, prefix);
}

ZORVA_API int32_t pdfAddFileCommentA(void* pdf, const char* comment) { return AddComment(pdf, comment); }

ZORVA_API int32_t pdfAddFileCommentW(void* pdf, const uint16_t* comment) { return AddComment(pdf, comment); }

ZORVA_API int32_t pdfAddToFileListA(void* pdf, const char* list, const char* entry) {
    return AddToList(pdf, list, entry);
}

ZORVA_API int32_t pdfAddToFileListW(void* pdf, const uint16_t* list, const uint16_t* entry) {
    return AddToList(pdf, list, entry);
}

ZORVA_API int32_t pdfAddToFileList(void* pdf, const char* list, const char* entry) {
    return pdfAddToFileListA(pdf, list, entry);
}
