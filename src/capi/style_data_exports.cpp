#include <cstdio>
#include <memory>
#include <string>

#include "capi/export_frame.h"
#include "document/doc_identity.h"
#include "foundation/utf8_files.h"
#include "text/named_styles.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole file in out; false (out unchanged) when it cannot be opened or read.
bool ChunkReadWholeFile(const std::string& path, std::string& out) {
    // Regular files only: a FIFO or a device would block or never end.
    return !path.empty() && ReadRegularFile(path, out) == FileReadStatus::kOk;
}

// Every failure counts, the final flush at closing included: a full disk must
// not look like a written file.
bool WriteWholeFile(const std::string& path, const std::string& data) {
    if (path.empty()) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = data.empty() || std::fwrite(data.data(), 1, data.size(), file) == data.size();
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

template <class C>
int32_t SaveStyle(void* pdf, const C* name) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return ApiBool1(SaveStyleH(doc, NarrowText(name))); });
}

template <class C>
int32_t RemoveStyle(void* pdf, const C* name) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return ApiBool1(RemoveStyleH(doc, NarrowText(name))); });
}

template <class C>
int32_t StoreFromFile(void* pdf, const C* name, const C* path, int32_t index) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const std::string key = NarrowText(name);
        std::string data;
        if (key.empty() || !ChunkReadWholeFile(Utf8Text(path), data)) return 0;
        return doc.Part<DocIdentity>().StoreCustomData(key, std::move(data), index);
    });
}

template <class C>
int32_t RetrieveToFile(void* pdf, const C* name, const C* path, int32_t index) {
    if (!path) return 0;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        std::string data;
        if (!doc.Part<DocIdentity>().RetrieveCustomDataBlobH(NarrowText(name), index, data)) return 0;
        return ApiBool1(WriteWholeFile(Utf8Text(path), data));
    });
}

}  // namespace

ZORVA_API int32_t pdfSaveStyleA(void* pdf, const char* name) { return SaveStyle(pdf, name); }
ZORVA_API int32_t pdfSaveStyle(void* pdf, const char* name) { return pdfSaveStyleA(pdf, name); }
ZORVA_API int32_t pdfSaveStyleW(void* pdf, const uint16_t* name) { return SaveStyle(pdf, name); }

ZORVA_API int32_t pdfRemoveStyleA(void* pdf, const char* name) { return RemoveStyle(pdf, name); }
ZORVA_API int32_t pdfRemoveStyle(void* pdf, const char* name) { return pdfRemoveStyleA(pdf, name); }
ZORVA_API int32_t pdfRemoveStyleW(void* pdf, const uint16_t* name) { return RemoveStyle(pdf, name); }

ZORVA_API int32_t pdfStoreCustomDataFromString(void* pdf, const char* name, const char* data, int32_t index) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return doc.Part<DocIdentity>().StoreCustomData(BytesFromHost(name), BytesFromHost(data), index);
    });
}

ZORVA_API int32_t pdfStoreCustomDataFromFileA(void* pdf, const char* name, const char* path, int32_t index) {
    return StoreFromFile(pdf, name, path, index);
}

ZORVA_API int32_t pdfStoreCustomDataFromFile(void* pdf, const char* name, const char* path, int32_t index) {
    return pdfStoreCustomDataFromFileA(pdf, name, path, index);
}

ZORVA_API int32_t pdfStoreCustomDataFromFileW(void* pdf, const uint16_t* name, const uint16_t* path,
                                              int32_t index) {
    return StoreFromFile(pdf, name, path, index);
}

ZORVA_API const char* pdfRetrieveCustomDataToString(void* pdf, const char* name, int32_t index) {
    return WithDoc(pdf, static_cast<const char*>(nullptr), [&](TRuzuvAduDoc& doc) {
        return doc.Part<DocIdentity>().RetrieveCustomDataStr(BytesFromHost(name), index);
    });
}

ZORVA_API int32_t pdfRetrieveCustomDataToFileA(void* pdf, const char* name, const char* path, int32_t index) {
    return RetrieveToFile(pdf, name, path, index);
}

ZORVA_API int32_t pdfRetrieveCustomDataToFile(void* pdf, const char* name, const char* path, int32_t index) {
    return pdfRetrieveCustomDataToFileA(pdf, name, path, index);
}

ZORVA_API int32_t pdfRetrieveCustomDataToFileW(void* pdf, const uint16_t* name, const uint16_t* path,
                                               int32_t index) {
    return RetrieveToFile(pdf, name, path, index);
}
