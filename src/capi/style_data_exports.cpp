/*
 * Lets the host save and remove named styles, and store and fetch custom data that the document
 * keeps under a name and an index. Data comes in from a string or a regular file and goes out as a
 * text pointer or a written file. The A and W exports share templates that bring names to 8-bit
 * text and paths to UTF-8, and the exports without a suffix forward to the A form. Paths are
 * checked for emptiness before a file is opened, and an entry is looked up before its target file
 * is created.
 */
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "document/doc_identity.h"
#include "foundation/utf8_files.h"
#include "text/named_styles.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// Every failure counts, the final flush at closing included: a full disk must
// not look like a written file. 0, or the errno of the step that failed.
int WriteWholeFile(const std::string& path, const std::string& data) {
    // Cleared so that a value found after a failed open stems from that open. Where the library
    // sets none, EIO stands in, since 0 would read as success.
    errno = 0;
    // Opening with "wb" empties an existing file at once, so its old content is gone even if the
    // write then fails; the b keeps line ends from being translated.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return errno != 0 ? errno : EIO;
    // Empty data skips the write and leaves an empty file, which counts as success.
    const bool written = data.empty() || std::fwrite(data.data(), 1, data.size(), file) == data.size();
    // Taken before fclose, which may change errno.
    const int writeError = written ? 0 : (errno != 0 ? errno : EIO);
    // The file is closed after a failed write too. A closing error is returned just when the write
    // went well, so the first failure wins.
    if (std::fclose(file) != 0 && writeError == 0) return errno != 0 ? errno : EIO;
    return writeError;
}

// Custom data is found by a non-empty name and its index.
template <class R>
R MissingData(TRuzuvAduDoc& doc, std::string_view op, const std::string& name, R failure) {
    // An empty name and an unknown entry get different messages. R lets the same helper return 0
    // for the file export and a null pointer for the string export.
    if (name.empty()) return NullString(doc, op, failure);
    Refuse(doc, kErrInvalidValue, kErrClassArgument, op, "Custom data not found!");
    return failure;
}

template <class C>
int32_t SaveStyle(void* pdf, const C* name) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // A false from SaveStyleH is reported as a missing name.
        return SaveStyleH(doc, NarrowText(name)) ? 1 : NullString(doc, "SaveStyle");
    });
}

template <class C>
int32_t RemoveStyle(void* pdf, const C* name) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const std::string key = NarrowText(name);
        // Tested first, so that a false from RemoveStyleH can be reported as an unknown style.
        if (key.empty()) return NullString(doc, "RemoveStyle");
        if (RemoveStyleH(doc, key)) return 1;
        Refuse(doc, kErrInvalidValue, kErrClassArgument, "RemoveStyle", "Style not found!");
        return 0;
    });
}

template <class C>
int32_t StoreFromFile(void* pdf, const C* name, const C* path, int32_t index) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "StoreCustomDataFromFile";
        const std::string key = NarrowText(name);
        const std::string file = Utf8Text(path);
        if (key.empty() || file.empty()) return NullString(doc, op);
        std::string data;
        // Regular files only: a FIFO or a device would block or never end.
        errno = 0;
        // With errno cleared just before, the value handed to FileReadFailure belongs to this read
        // and not to an earlier call.
        const FileReadStatus status = ReadRegularFile(file, data);
        if (status != FileReadStatus::kOk) return FileReadFailure(doc, op, file, status, errno);
        // The buffer is not needed again and is offered for moving, and the host gets the number
        // StoreCustomData returns, not a fixed 1.
        return doc.Part<DocIdentity>().StoreCustomData(key, std::move(data), index);
    });
}

template <class C>
int32_t RetrieveToFile(void* pdf, const C* name, const C* path, int32_t index) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "RetrieveCustomDataToFile";
        const std::string file = path ? Utf8Text(path) : std::string();
        if (file.empty()) return NullString(doc, op);
        const std::string key = NarrowText(name);
        std::string data;
        // Fetched before the target is opened, so a missing entry does not empty a file that
        // already exists there.
        if (!doc.Part<DocIdentity>().RetrieveCustomDataBlobH(key, index, data))
            return MissingData(doc, op, key, 0);
        const int error = WriteWholeFile(file, data);
        return error == 0 ? 1 : FileFailure(doc, op, file, error);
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
        // No length is passed for the string, so data that holds zero bytes has to come in through
        // the file exports.
        const int32_t stored = doc.Part<DocIdentity>().StoreCustomData(BytesFromHost(name), BytesFromHost(data), index);
        return stored != 0 ? stored : NullString(doc, "StoreCustomDataFromString");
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
        const std::string key = BytesFromHost(name);
        const char* found = doc.Part<DocIdentity>().RetrieveCustomDataStr(key, index);
        // In the failing branch found is null and serves as the typed failure value, which makes
        // MissingData return a const char pointer.
        return found ? found : MissingData(doc, "RetrieveCustomDataToString", key, found);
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
