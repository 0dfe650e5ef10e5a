// CMap exports: the CMap folder, the document's CMap list and the CMaps
// that its fonts use.

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "text/doc_fonts.h"
#include "zorva/pdf.h"

using namespace zorva;

static_assert(sizeof(ZorvaCMapInfo) == 128);
static_assert(offsetof(ZorvaCMapInfo, name) == 24);
static_assert(offsetof(ZorvaCMapInfo, version) == 36);
static_assert(offsetof(ZorvaCMapInfo, version2) == 48);
static_assert(offsetof(ZorvaCMapInfo, baseName) == 56);
static_assert(offsetof(ZorvaCMapInfo, ordering) == 104);
static_assert(offsetof(ZorvaCMapInfo, writingMode) == 124);

namespace {

template <class C>
int32_t SetCMapDir(void* pdf, const C* path, int32_t recursive) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "SetCMapDir";
        const std::string dir = Utf8Text(path);
        if (dir.empty()) return NullString(doc, op);
        // A folder without CMaps counts 0 as well; only one that is not
        // there is refused.
        struct stat info {};
        errno = 0;
        if (::stat(dir.c_str(), &info) != 0) return FileFailure(doc, op, dir, errno);
        if (!S_ISDIR(info.st_mode)) return FileFailure(doc, op, dir, ENOTDIR);
        return doc.Part<DocFonts>().SetCMapDirCount(dir, recursive != 0);
    });
}

}  // namespace

ZORVA_API int32_t pdfSetCMapDirA(void* pdf, const char* path, int32_t recursive) {
    return SetCMapDir(pdf, path, recursive);
}

ZORVA_API int32_t pdfSetCMapDirW(void* pdf, const uint16_t* path, int32_t recursive) {
    return SetCMapDir(pdf, path, recursive);
}

ZORVA_API int32_t pdfLoadCMap(void* pdf, const char* name) {
    // -1, not 0, marks a bad handle: 0 is never a CMap number.
    return WithDoc(pdf, 0, OnBadHandle{-1}, [&](TRuzuvAduDoc& doc) {
        const std::string cmap = BytesFromHost(name);
        if (cmap.empty()) return NullString(doc, "LoadCMap", -1);
        const int32_t number = doc.Part<DocFonts>().LoadCMapH(cmap);
        if (number > 0) return number;
        Refuse(doc, kErrInvalidValue, kErrClassArgument, "LoadCMap", "CMap \"" + cmap + "\" not found!");
        return -1;
    });
}

ZORVA_API int32_t pdfGetCMapCount(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return static_cast<int32_t>(
            std::min<size_t>(doc.Part<DocFonts>().BuildActiveCMapList().size(), INT32_MAX));
    });
}

ZORVA_API int32_t pdfGetCMap(void* pdf, int32_t index, ZorvaCMapInfo* info) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!info) return BadValue(doc, "GetCMap");
        ZorvaCMapInfo record;
        std::memset(&record, 0, sizeof record);
        const char* extra = nullptr;
        uint32_t one = 1, zero = 0;
        DocFonts& fonts = doc.Part<DocFonts>();
        if (!fonts.GetCMapInfoH(index, record.name, record.registry, record.ordering, record.description,
                                extra, record.supplement, record.writingMode, one, zero, record.version))
            return BadValue(doc, "GetCMap");
        record.structSize = sizeof record;
        record.null1 = extra;
        record.null2 = extra;
        record.one = static_cast<int32_t>(one);
        record.zero = static_cast<int32_t>(zero);
        record.version2 = record.version;
        record.name2 = record.name;
        const bool identity =
            fonts.cmapInfoStrings[2] == "Identity" &&
            (fonts.cmapInfoStrings[0] == "Identity-H" || fonts.cmapInfoStrings[0] == "Identity-V");
        record.baseName = identity ? fonts.cmapInfoStrings[2].c_str() : record.name;
        // The size field is the only length the host gives: never write past
        // it. Below 8 bytes nothing but the size field itself fits in a
        // record that a host can read, so nothing is written.
        uint32_t hostSize = 0;
        std::memcpy(&hostSize, info, sizeof hostSize);
        const size_t copy = hostSize > sizeof record ? sizeof record : hostSize;
        if (copy >= 8) std::memcpy(info, &record, copy);
        return -1;
    });
}
