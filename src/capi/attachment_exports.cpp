// Attachment exports: embedded files, portfolios, header comments and the
// named file lists.

#include <cstring>
#include <string>

#include "capi/export_frame.h"
#include "document/embedded_files.h"
#include "document/named_dests.h"
#include "zorva/pdf.h"

using namespace zorva;

static_assert(sizeof(TEmbFileInfo) == 120 && sizeof(TCollectionInfo) == 40);

namespace {

// Names looked up by bytes: 8-bit as given; UTF-16 as PDF text (byte order
// mark, each unit high byte first), empty for an empty text.
std::string KeyText(const char* text) { return BytesFromHost(text); }
std::string KeyText(const uint16_t* text) { return PdfTextBEFromU16(U16FromHost(text)); }

// Displayed text keeps every character: 8-bit as given; of UTF-16, bytes
// when all fit, else PDF text.
std::string DisplayText(const char* text) { return BytesFromHost(text); }
std::string DisplayText(const uint16_t* text) { return PdfTextFromU16(U16FromHost(text)); }

// The stored name is the file name without folders, every character kept.
std::string StoredFileName(const char* path) { return BaseFileName(BytesFromHost(path)); }
std::string StoredFileName(const uint16_t* path) {
    const std::u16string p = U16FromHost(path);
    const size_t cut = p.find_last_of(u"/\\");
    return PdfTextFromU16(cut == std::u16string::npos ? p : p.substr(cut + 1));
}

// The file is opened by its real name.
template <class C>
int32_t AttachPath(void* pdf, const C* path, const C* description) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) -> int32_t {
        std::string bytes;
        if (!ReadWholeFileStr(Utf8Text(path), bytes)) return 0;
        return static_cast<int32_t>(doc.Part<Attachments>().AttachFileBuf(
            StoredFileName(path), DisplayText(description), std::move(bytes)));
    });
}

template <class C>
int32_t AttachBuffer(void* pdf, const void* buffer, uint32_t size, const C* name, const C* description) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) -> int32_t {
        const std::string key = KeyText(name);
        if (key.empty()) return 0;
        std::string data;
        if (buffer && size != 0) data.assign(static_cast<const char*>(buffer), size);
        return static_cast<int32_t>(
            doc.Part<Attachments>().AttachFileBuf(key, DisplayText(description), std::move(data)));
    });
}

template <class C>
int32_t FindFile(void* pdf, const C* name) {
    return WithDoc(pdf, -1, [&](TRuzuvAduDoc& doc) {
        return doc.Part<Attachments>().FindEmbeddedFileH(DisplayText(name));
    });
}

template <class C>
int32_t SetProperty(void* pdf, int32_t handle, int32_t property, const C* value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool1(doc.Part<Attachments>().SetEmbFileStrProp(handle, property, DisplayText(value)));
    });
}

template <class C>
int32_t CreateField(void* pdf, int32_t type, int32_t column, const C* name, const char* key, int32_t visible,
                    int32_t editable) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) -> int32_t {
        return static_cast<int32_t>(doc.Part<Attachments>().CreateCollectionFieldH(
            type, column, DisplayText(name), BytesFromHost(key), visible != 0, editable != 0));
    });
}

// Number and date items have no text: a null one stands for it.
template <class C>
int32_t CreateItem(void* pdf, int32_t handle, const char* key, bool isNumber, const C* text, double number,
                   const C* prefix) {
    if (!key) return 0;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool(doc.Part<Attachments>().CreateColItemH(
            CheckedCast<uint32_t>(handle), key, isNumber, DisplayText(text), number, DisplayText(prefix)));
    });
}

// The comment is kept as UTF-8.
template <class C>
int32_t AddComment(void* pdf, const C* comment) {
    if (!comment) return 0;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool(doc.Part<Attachments>().AddFileCommentH(Utf8Text(comment)));
    });
}

template <class C>
int32_t AddToList(void* pdf, const C* list, const C* entry) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return doc.Part<Attachments>().AddToFileListH(NarrowText(list), NarrowText(entry));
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
    return WithDoc(
        pdf, 0, [&](TRuzuvAduDoc& doc) { return ApiBool(doc.Part<Attachments>().DeleteEmbFileH(handle)); });
}

ZORVA_API int32_t pdfFindEmbeddedFileA(void* pdf, const char* name) { return FindFile(pdf, name); }

ZORVA_API int32_t pdfFindEmbeddedFileW(void* pdf, const uint16_t* name) { return FindFile(pdf, name); }

ZORVA_API int32_t pdfGetEmbeddedFile(void* pdf, int32_t handle, TEmbFileInfo* out) {
    if (!out) return 0;
    std::memset(out, 0, sizeof *out);
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        EmbeddedFileTables& t = doc.Part<Attachments>().tables;
        const auto h = CheckedCast<uint32_t>(handle);
        if (!doc.Part<Attachments>().GetEmbFileDataH(h, t.dataBuf)) return 0;
        out->data = t.dataBuf.empty() ? nullptr : t.dataBuf.data();
        out->length = out->length2 = static_cast<int32_t>(std::min<size_t>(t.dataBuf.size(), INT32_MAX));
        std::string name;
        uint64_t size = 0;
        if (!doc.Part<Attachments>().GetEmbFileNodeH(h, name, size)) return -1;
        if (name.size() >= 2 && static_cast<uint8_t>(name[0]) == 0xFE &&
            static_cast<uint8_t>(name[1]) == 0xFF) {
            t.nameBufW.clear();
            for (size_t i = 2; i + 1 < name.size(); i += 2)
                t.nameBufW.push_back(static_cast<char16_t>((static_cast<uint8_t>(name[i]) << 8) |
                                                           static_cast<uint8_t>(name[i + 1])));
            out->name = out->name2 = t.nameBufW.c_str();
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

ZORVA_API int32_t pdfSetEmbeddedFileStrProperty(void* pdf, int32_t handle, int32_t property,
                                                const char* value) {
    return pdfSetEmbeddedFileStrPropertyA(pdf, handle, property, value);
}

ZORVA_API int32_t pdfAssociateEmbFile(void* pdf, const void*, const void*, uint32_t relationship,
                                      int32_t handle) {
    static const char* const kRelName[] = {"Unspecified", "Data",        "Source",
                                           "Supplement",  "Alternative", "FormData"};
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const auto count = static_cast<int32_t>(doc.Part<Attachments>().tables.files.size());
        if (handle < 1 || handle > count || relationship > 5) return 0;
        return ApiBool(doc.Part<Attachments>().SetEmbFileStrProp(handle, 1, kRelName[relationship]));
    });
}

ZORVA_API int32_t pdfGetFileSpec(const void*, void*) { return 0; }
ZORVA_API int32_t pdfGetEmbeddedFileNode(const void*, void*) { return 0; }
ZORVA_API int32_t pdfGetRelFileNode(const void*, void*) { return 0; }

ZORVA_API int32_t pdfCreateCollection(void* pdf, int32_t view) {
    return WithDoc(
        pdf, 0, [&](TRuzuvAduDoc& doc) { return ApiBool(doc.Part<Attachments>().CreateCollectionH(view)); });
}

ZORVA_API int32_t pdfGetCollectionInfo(void* pdf, TCollectionInfo* out) {
    if (!out) return 0;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        std::memset(out, 0, sizeof *out);
        out->structSize = sizeof *out;
        EmbeddedFileTables& t = doc.Part<Attachments>().tables;
        int32_t initial = 0, view = 0;
        if (!doc.Part<Attachments>().GetCollectionInfoH(initial, view, t.sortKeyBuf)) return 0;
        out->initialFile = initial;
        out->view = view;
        out->sortKey = t.sortKeyBuf.c_str();
        return -1;
    });
}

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
        return ApiBool(doc.Part<Attachments>().SetColSortFieldH(field, ascending != 0));
    });
}

ZORVA_API int32_t pdfCreateColItemStringA(void* pdf, int32_t handle, const char* key, const char* text,
                                          const char* prefix) {
    return CreateItem(pdf, handle, key, false, text, 0, prefix);
}

ZORVA_API int32_t pdfCreateColItemStringW(void* pdf, int32_t handle, const char* key, const uint16_t* text,
                                          const uint16_t* prefix) {
    return CreateItem(pdf, handle, key, false, text, 0, prefix);
}

ZORVA_API int32_t pdfCreateColItemNumber(void* pdf, int32_t handle, const char* key, const char* prefix,
                                         double value) {
    return CreateItem(pdf, handle, key, true, static_cast<const char*>(nullptr), value, prefix);
}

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
