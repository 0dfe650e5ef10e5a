// Font exports: loading program fonts, the search folders, glyph subsets,
// descriptions of program fonts and the no-embed list.

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <string>

#include "capi/export_frame.h"
#include "capi/text_checks.h"
#include "foundation/strings.h"
#include "text/doc_fonts.h"
#include "zorva/pdf.h"

using namespace zorva;

// Hosts allocate these structs themselves and pdfGetFontEx and pdfGetFontMetrics clear them by
// sizeof, so the sizes and positions are fixed at build time. A struct that grew unnoticed would
// have its clearing run past the end of a host's older one.
static_assert(sizeof(ZorvaFontObjInfo) == 128);
static_assert(offsetof(ZorvaFontObjInfo, fontName) == 8);
static_assert(offsetof(ZorvaFontObjInfo, capHeight) == 16);
static_assert(offsetof(ZorvaFontObjInfo, fontName2) == 56);
static_assert(offsetof(ZorvaFontObjInfo, value) == 72);
static_assert(sizeof(ZorvaFontMetricsInfo) == 148);
static_assert(offsetof(ZorvaFontMetricsInfo, italicAngle) == 64);
static_assert(offsetof(ZorvaFontMetricsInfo, underlinePosition) == 96);
static_assert(offsetof(ZorvaFontMetricsInfo, ascent2) == 140);

namespace {

// Appends a folder and returns the new length of the list, which is also the folder's 1-based
// position. A folder added twice is stored twice, unlike the names in the no-embed list.
template <class C>
int32_t AddSearchPath(void* pdf, const C* path) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        std::string folder = Utf8Text(path);
        // An empty folder is ignored, as the count of 0 says.
        if (folder.empty()) return ApiBool1(RefuseInvalid(doc, "AddFontSearchPath"));
        auto& paths = doc.Part<DocFonts>().settings.fontSearchPaths;
        paths.push_back(std::move(folder));
        return static_cast<int32_t>(paths.size());
    });
}

template <class C>
int32_t LoadFontFile(void* pdf, const C* path, double size) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Both checks run before the file is touched, and the size comes first, so a bad size is
        // the refusal reported when both would fail. Otherwise the font table's own result goes to
        // the host unchanged.
        if (!CheckTextAtLeast(doc, "LoadFontEx", size, 0, false) || !CheckOpenDocument(doc, "LoadFontEx"))
            return 0;
        return doc.Part<DocFonts>().LoadFontFromFile(Utf8Text(path), size);
    });
}

// Both character types are widened to UTF-16 first, so the subset update has one kind of text to
// deal with.
template <class C>
int32_t UpdateSubset(void* pdf, const C* text) {
    return WithDoc(
        pdf, 0, [&](TRuzuvAduDoc& doc) { return doc.Part<DocFonts>().UpdateCurrentSubset(WideText(text)); });
}

// Writes the active font's program to a file and answers 1 only once the file has been written and
// closed without an error.
template <class C>
int32_t SaveFont(void* pdf, const C* path) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "SaveFontToFile";
        const std::string name = Utf8Text(path);
        std::string program;
        if (name.empty()) return ApiBool1(RefuseInvalid(doc, op));
        // The program is fetched before the file is opened. Opening truncates, so the other order
        // would empty an existing file even when there is no font to save.
        if (!doc.Part<DocFonts>().GetCurrentFontBytes(program))
            return ApiBool1(Refuse(doc, kErrGeneral, kErrClassFont, op,
                                   "The active font is not a loaded TrueType or OpenType font!"));
        // Streams do not promise to set errno on failure. Clearing it keeps an error from some
        // earlier call out of the message, and if it is still 0 afterwards the text for EIO is
        // used.
        errno = 0;
        std::ofstream file(name, std::ios::binary | std::ios::trunc);
        if (file) file.write(program.data(), static_cast<std::streamsize>(program.size()));
        // Output is buffered, so an error such as a full disk may show only when the file is
        // closed. Closing before the last test lets that failure reach the host instead of getting
        // lost in the destructor.
        if (file) file.close();
        if (file) return 1;
        const std::string reason =
            std::string("Cannot write ") + name + ": " + std::strerror(errno ? errno : EIO);
        return ApiBool1(Refuse(doc, kErrCannotOpenFile, kErrClassFile, op, reason + "!"));
    });
}

// The CMap handle passes whole: the font table answers a bad one with its
// own message.
template <class C>
int32_t SetCIDFont(void* pdf, int32_t cmapHandle, const C* name, int32_t style, int32_t embed, double size) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!CheckTextAtLeast(doc, "SetCIDFont", size, 0, false) || !CheckOpenDocument(doc, "SetCIDFont"))
            return 0;
        // The cast lets a negative handle through as a large unsigned number: -1 arrives as
        // 4294967295.
        return doc.Part<DocFonts>().SetCIDFontH(static_cast<uint32_t>(cmapHandle), NarrowText(name), style,
                                                size, embed != 0);
    });
}

// Names compare without regard to case, so "Arial" and "ARIAL" are one entry. NoEmbedAdd and
// NoEmbedRemoveName must share this rule, or a name could be added that cannot be removed by the
// same spelling.
bool SameName(std::string_view a, std::string_view b) { return AnsiLowerCase(a) == AnsiLowerCase(b); }

// Returns the name's 1-based position, while the get and remove-by-index exports count from 0: a
// result of 1 belongs to index 0.
template <class C>
int32_t NoEmbedAdd(void* pdf, const C* fontName) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const std::string name = NarrowText(fontName);
        if (name.empty()) return ApiBool1(RefuseInvalid(doc, "NoEmbedFontListAdd"));
        auto& list = doc.Part<DocFonts>().settings.fontsNotToEmbed;
        // A name that is already listed answers its existing position and the list does not grow.
        // With two names stored, adding the first again returns 1, and adding a new one returns 3.
        for (size_t i = 0; i < list.size(); ++i)
            if (SameName(list[i], name)) return static_cast<int32_t>(i + 1);
        list.push_back(name);
        return static_cast<int32_t>(list.size());
    });
}

template <class C>
int32_t NoEmbedRemoveName(void* pdf, const C* fontName) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        auto& list = doc.Part<DocFonts>().settings.fontsNotToEmbed;
        const std::string name = NarrowText(fontName);
        if (name.empty()) return ApiBool1(RefuseInvalid(doc, "NoEmbedFontListRemoveName"));
        // Stopping at the first match is enough, because NoEmbedAdd does not store a name twice.
        // The return after erase also matters: the iterator is invalid from then on.
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (!SameName(*it, name)) continue;
            list.erase(it);
            return 1;
        }
        return ApiBool1(Refuse(doc, kErrInvalidValue, kErrClassArgument, "NoEmbedFontListRemoveName",
                               "The name is not in the list!"));
    });
}

// Why a record query found no program font: no font has the handle, or
// the font it names is not a TrueType or OpenType font.
bool RefuseFontQuery(TRuzuvAduDoc& doc, std::string_view op, int32_t handle) {
    // Runs only after a query has failed, to choose between two messages. A negative handle stands
    // for the active font.
    DocFonts& fonts = doc.Part<DocFonts>();
    const FontEntry* entry = handle < 0 ? fonts.ActiveFontEntry() : fonts.GetFontEntryByHandle(handle);
    // The handle lookup can come back empty although the table has such an entry. Looking straight
    // into the table, where handle 3 is element 2, separates a font of the wrong kind from a
    // handle that names nothing.
    if (!entry && handle >= 1 && static_cast<size_t>(handle) <= fonts.tables.fonts.size())
        entry = &fonts.tables.fonts[static_cast<size_t>(handle - 1)];
    if (!entry) return RefuseHandle(doc, op);
    return Refuse(doc, kErrGeneral, kErrClassFont, op, "The font is not a TrueType or OpenType font!");
}

// Indexes count from 0. The refusal is reported here, so both get exports only pass the null on.
// The pointer leads into the list itself and dies with the next change to it, so callers copy the
// name at once.
const std::string* NoEmbedAt(TRuzuvAduDoc& doc, int32_t index) {
    const auto& list = doc.Part<DocFonts>().settings.fontsNotToEmbed;
    // The negative test must come before the cast, which would turn -1 into a huge number.
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        RefuseInvalid(doc, "NoEmbedFontListGet");
        return nullptr;
    }
    return &list[static_cast<size_t>(index)];
}

const char* NoEmbedGet(void* pdf, int32_t index) {
    return WithDoc(pdf, static_cast<const char*>(nullptr), [&](TRuzuvAduDoc& doc) -> const char* {
        const std::string* name = NoEmbedAt(doc, index);
        if (!name) return nullptr;
        // The copy belongs to the document, so the pointer outlives this call and a later change
        // to the list. It lasts only until the same slot is used again, which pdfGetFontEx also
        // does for its font name.
        doc.results.ansi = *name;
        return doc.results.ansi.c_str();
    });
}

}  // namespace

ZORVA_API int32_t pdfLoadFont(void* pdf, const void* buffer, uint32_t length, double size) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // An empty buffer is refused ahead of the size and document checks, so this refusal wins
        // when several would apply.
        if (!buffer || length == 0) return ApiBool1(RefuseInvalid(doc, "LoadFont"));
        if (!CheckTextAtLeast(doc, "LoadFont", size, 0, false) || !CheckOpenDocument(doc, "LoadFont"))
            return 0;
        return doc.Part<DocFonts>().LoadFontFromBuffer(
            std::string_view(static_cast<const char*>(buffer), length), size);
    });
}

ZORVA_API int32_t pdfLoadFontExA(void* pdf, const char* path, double size) {
    return LoadFontFile(pdf, path, size);
}

ZORVA_API int32_t pdfLoadFontExW(void* pdf, const uint16_t* path, double size) {
    return LoadFontFile(pdf, path, size);
}

ZORVA_API int32_t pdfAddFontSearchPathA(void* pdf, const char* path) { return AddSearchPath(pdf, path); }

ZORVA_API int32_t pdfAddFontSearchPathW(void* pdf, const uint16_t* path) { return AddSearchPath(pdf, path); }

// On success the struct's two name pointers share one string owned by the document, so a host that
// needs the name later must copy it before the next call that fills results.ansi.
ZORVA_API int32_t pdfGetFontEx(void* pdf, int32_t fontHandle, ZorvaFontObjInfo* info) {
    if (!info) return 0;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Cleared before the lookup, so after a refusal the host finds zeros and not its old
        // values. pdfGetFontMetrics does it the other way round.
        std::memset(static_cast<void*>(info), 0, sizeof(ZorvaFontObjInfo));
        double ascent = 0, descent = 0, capHeight = 0;
        uint32_t value = 0;
        std::string& name = doc.results.ansi;
        if (!doc.Part<DocFonts>().GetFontObjFields(fontHandle, ascent, descent, capHeight, name, value))
            return ApiBool(RefuseFontQuery(doc, "GetFontEx", fontHandle));
        info->ascent = static_cast<float>(ascent);
        info->descent = static_cast<float>(descent);
        info->capHeight = static_cast<float>(capHeight);
        // The pointers are taken after the lookup has filled the string, since filling it may move
        // its characters.
        info->fontName = info->fontName2 = name.c_str();
        info->one = 1;
        info->value = value;
        return -1;
    });
}

ZORVA_API int32_t pdfGetFontMetrics(void* pdf, int32_t fontHandle, ZorvaFontMetricsInfo* metrics) {
    if (!metrics) return 0;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The positions follow the parameter order of GetFontMetricsData, so the assignments below
        // depend on that order: v[8] is what becomes the italic angle. A change to that signature
        // has to be repeated here.
        double v[10] = {};
        if (!doc.Part<DocFonts>().GetFontMetricsData(fontHandle, v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                                                     v[7], v[8], v[9]))
            return ApiBool(RefuseFontQuery(doc, "GetFontMetrics", fontHandle));
        // Cleared only after the lookup succeeded, so a refused call leaves the host's struct as
        // it was.
        std::memset(static_cast<void*>(metrics), 0, sizeof(ZorvaFontMetricsInfo));
        // The library sets the size itself and does not check what the host put there, unlike
        // fntGetFontInfo.
        metrics->structSize = static_cast<int32_t>(sizeof(ZorvaFontMetricsInfo));
        metrics->ascent = metrics->ascent2 = static_cast<float>(v[0]);
        metrics->descent = static_cast<float>(v[1]);
        metrics->capHeight = static_cast<float>(v[2]);
        metrics->underlinePosition = static_cast<float>(v[4]);
        metrics->underlineThickness = static_cast<float>(v[5]);
        metrics->lineGap = static_cast<float>(v[6]);
        metrics->maxAdvance = static_cast<float>(v[7]);
        metrics->italicAngle = static_cast<float>(v[8]);
        return -1;
    });
}

ZORVA_API int32_t pdfGetIsFixedPitch(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The -1 asks for the active font, as negative handles do in RefuseFontQuery. Without a
        // program font the answer is 0, the same as for a proportional one, and no refusal is
        // reported.
        const ZorvaTTFont* program = doc.Part<DocFonts>().ResolveTTFontPtr(-1);
        return program && program->isFixedPitch ? 1 : 0;
    });
}

ZORVA_API int32_t pdfGetGlyphIndex(void* pdf, int32_t charCode) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const ZorvaTTFont* program = doc.Part<DocFonts>().ResolveTTFontPtr(-1);
        // Only the low 16 bits of the code are looked up, so 0x10041 is treated as 0x41. With no
        // program font the result is 0.
        return program
                   ? static_cast<int32_t>(GetCharGlyphID(*program, static_cast<uint16_t>(charCode & 0xFFFF)))
                   : 0;
    });
}

// The unsuffixed name is the 8-bit variant, as in the no-embed exports below.
ZORVA_API int32_t pdfUpdateTrueTypeSubsettedFont(void* pdf, const char* text) {
    return pdfUpdateTrueTypeSubsettedFontA(pdf, text);
}

ZORVA_API int32_t pdfUpdateTrueTypeSubsettedFontA(void* pdf, const char* text) {
    return UpdateSubset(pdf, text);
}

ZORVA_API int32_t pdfUpdateTrueTypeSubsettedFontW(void* pdf, const uint16_t* text) {
    return UpdateSubset(pdf, text);
}

ZORVA_API int32_t pdfSaveFontToFileA(void* pdf, const char* path) { return SaveFont(pdf, path); }

ZORVA_API int32_t pdfSaveFontToFileW(void* pdf, const uint16_t* path) { return SaveFont(pdf, path); }

ZORVA_API int32_t pdfSetCIDFontA(void* pdf, int32_t cmapHandle, const char* fontName, int32_t style,
                                 int32_t embed, double size) {
    return SetCIDFont(pdf, cmapHandle, fontName, style, embed, size);
}

ZORVA_API int32_t pdfSetCIDFontW(void* pdf, int32_t cmapHandle, const uint16_t* fontName, int32_t style,
                                 int32_t embed, double size) {
    return SetCIDFont(pdf, cmapHandle, fontName, style, embed, size);
}

ZORVA_API int32_t pdfNoEmbedFontListAdd(void* pdf, const char* fontName) {
    return pdfNoEmbedFontListAddA(pdf, fontName);
}

ZORVA_API int32_t pdfNoEmbedFontListAddA(void* pdf, const char* fontName) {
    return NoEmbedAdd(pdf, fontName);
}

ZORVA_API int32_t pdfNoEmbedFontListAddW(void* pdf, const uint16_t* fontName) {
    return NoEmbedAdd(pdf, fontName);
}

// Valid indexes for the get and remove exports run from 0 to one less than this count.
ZORVA_API int32_t pdfNoEmbedFontListCount(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return static_cast<int32_t>(doc.Part<DocFonts>().settings.fontsNotToEmbed.size());
    });
}

ZORVA_API const char* pdfNoEmbedFontListGet(void* pdf, int32_t index) {
    return pdfNoEmbedFontListGetA(pdf, index);
}

ZORVA_API const char* pdfNoEmbedFontListGetA(void* pdf, int32_t index) { return NoEmbedGet(pdf, index); }

ZORVA_API const uint16_t* pdfNoEmbedFontListGetW(void* pdf, int32_t index) {
    return WithDoc(pdf, static_cast<const uint16_t*>(nullptr), [&](TRuzuvAduDoc& doc) -> const uint16_t* {
        const std::string* name = NoEmbedAt(doc, index);
        if (!name) return nullptr;
        // The slot still holds the previous wide result, and the loop below only appends.
        doc.results.wide.clear();
        // The step through uint8_t matters where char is signed: the byte 0xE9 would otherwise be
        // sign-extended to 0xFFE9 instead of becoming 0x00E9.
        for (char c : *name) doc.results.wide += static_cast<char16_t>(static_cast<uint8_t>(c));
        return reinterpret_cast<const uint16_t*>(doc.results.wide.c_str());
    });
}

ZORVA_API int32_t pdfNoEmbedFontListRemoveAll(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        auto& list = doc.Part<DocFonts>().settings.fontsNotToEmbed;
        // Taken before the list is cleared, since the result is the number of names removed.
        const auto count = static_cast<int32_t>(list.size());
        list.clear();
        return count;
    });
}

ZORVA_API int32_t pdfNoEmbedFontListRemoveIndex(void* pdf, int32_t index) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        auto& list = doc.Part<DocFonts>().settings.fontsNotToEmbed;
        if (index < 0 || static_cast<size_t>(index) >= list.size())
            return ApiBool1(RefuseInvalid(doc, "NoEmbedFontListRemoveIndex"));
        // Later names move down by one, so a host that removes several by index should start from
        // the highest: after removing index 1 of three, the old index 2 is index 1.
        list.erase(list.begin() + index);
        return 1;
    });
}

ZORVA_API int32_t pdfNoEmbedFontListRemoveName(void* pdf, const char* fontName) {
    return pdfNoEmbedFontListRemoveNameA(pdf, fontName);
}

ZORVA_API int32_t pdfNoEmbedFontListRemoveNameA(void* pdf, const char* fontName) {
    return NoEmbedRemoveName(pdf, fontName);
}

ZORVA_API int32_t pdfNoEmbedFontListRemoveNameW(void* pdf, const uint16_t* fontName) {
    return NoEmbedRemoveName(pdf, fontName);
}

ZORVA_API void pdfGetFontSearchOrder(void* pdf, int32_t* order) {
    WithDocVoid(pdf, [&](TRuzuvAduDoc& doc) {
        const auto& searchOrder = doc.Part<DocFonts>().settings.fontSearchOrder;
        // The host's array needs room for the whole order, the four numbers that the setters below
        // write. A null pointer copies nothing.
        if (order) std::copy(searchOrder.begin(), searchOrder.end(), order);
    });
}

ZORVA_API void pdfSetFontSearchOrder(void* pdf, const int32_t* order) {
    WithDocVoid(pdf, [&](TRuzuvAduDoc& doc) {
        // Exactly four numbers are read, so a shorter array would be read past its end. Null
        // leaves the order as it is, and the numbers are stored without a check.
        if (order) std::copy(order, order + 4, doc.Part<DocFonts>().settings.fontSearchOrder.begin());
    });
}

ZORVA_API void pdfSetFontSearchOrderEx(void* pdf, int32_t s1, int32_t s2, int32_t s3, int32_t s4) {
    WithDocVoid(pdf, [&](TRuzuvAduDoc& doc) {
        doc.Part<DocFonts>().settings.fontSearchOrder = {s1, s2, s3, s4};
    });
}

ZORVA_API int32_t pdfSetFontWeight(void* pdf, int32_t weight) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The weight is stored as given, with no range check, and pdfGetFontWeight hands it back.
        doc.Part<DocFonts>().settings.fontWeight = weight;
        return -1;
    });
}

ZORVA_API int32_t pdfGetFontWeight(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return static_cast<int32_t>(doc.Part<DocFonts>().settings.fontWeight);
    });
}

ZORVA_API int32_t pdfSetListFont(void* pdf, int32_t fontHandle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Handles count from 1 to the size of the font table. A bad one is refused before the
        // assignment, so the earlier list font stays in force.
        if (fontHandle < 1 || static_cast<size_t>(fontHandle) > doc.Part<DocFonts>().tables.fonts.size()) {
            return ApiBool(
                RefuseHandle(doc, "SetListFont"));
        }
        doc.Part<DocFonts>().settings.listFont = fontHandle;
        return -1;
    });
}

ZORVA_API int32_t pdfEnumHostFonts(void*, void*, void*) { return 0; }

ZORVA_API int32_t pdfEnumHostFontsEx(void*, void*, void*) { return 0; }

ZORVA_API int32_t pdfGetSysFontInfo(void*, int32_t, void* info) {
    if (!info) return 0;
    int32_t size = 0;
    std::memcpy(&size, info, sizeof size);
    return size == 128 ? 0 : -1;
}

namespace {

// The list of a live number (1-based), null for a bad or retired one.
std::vector<std::string>* LiveAltList(FontTables& tables, int32_t list) {
    // Both vectors are indexed by number minus 1, and this range test guards both. That works only
    // because pdfCreateAltFontList grows them together.
    if (list < 1 || static_cast<size_t>(list) > tables.altFontLists.size()) return nullptr;
    if (tables.altFontListDeleted[static_cast<size_t>(list - 1)]) return nullptr;
    return &tables.altFontLists[static_cast<size_t>(list - 1)];
}

template <class C>
int32_t SetAltFonts(void* pdf, int32_t list, const C* const* fonts, int32_t count) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        std::vector<std::string>* names = LiveAltList(doc.Part<DocFonts>().tables, list);
        if (!names) return ApiBool(RefuseHandle(doc, "SetAltFonts"));
        // The call replaces the whole list and does not add to it. The number is checked first, so
        // a refused call loses no names.
        names->clear();
        // A null array with a count of 3 stores three empty names; a count of 0 or less just
        // leaves the list empty.
        for (int32_t i = 0; i < count; ++i) names->push_back(fonts ? NarrowText(fonts[i]) : std::string());
        return -1;
    });
}

}  // namespace

// A list's number is its position counted from 1, and numbers are not reused: after creating three
// lists and deleting number 2, the next one is number 4.
ZORVA_API int32_t pdfCreateAltFontList(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        FontTables& tables = doc.Part<DocFonts>().tables;
        tables.altFontLists.emplace_back();
        // The flag must be added along with the list, or LiveAltList would read past the end of
        // the flags for the new number.
        tables.altFontListDeleted.push_back(false);
        return static_cast<int32_t>(tables.altFontLists.size());
    });
}

ZORVA_API int32_t pdfDeleteAltFontList(void* pdf, int32_t list) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        FontTables& tables = doc.Part<DocFonts>().tables;
        std::vector<std::string>* names = LiveAltList(tables, list);
        if (!names) return ApiBool(RefuseHandle(doc, "DeleteAltFontList"));
        // The names are dropped but the slot stays. Erasing it would shift the lists behind it and
        // change the numbers that hosts already hold.
        names->clear();
        tables.altFontListDeleted[static_cast<size_t>(list - 1)] = true;
        // A deleted list must not stay active, so the active number falls back to 0, which no live
        // list has.
        if (tables.activeAltFontList == list) tables.activeAltFontList = 0;
        return -1;
    });
}

ZORVA_API int32_t pdfActivateAltFontList(void* pdf, int32_t list, int32_t flag) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        FontTables& tables = doc.Part<DocFonts>().tables;
        // The only way to switch alternative fonts off: -1 stores 0, while passing 0 itself is
        // refused as a bad number. The flag keeps its last value.
        if (list == -1) {
            tables.activeAltFontList = 0;
            return -1;
        }
        // Checked before either field is assigned, so a refused call leaves the earlier list and
        // its flag active.
        if (!LiveAltList(tables, list)) return ApiBool(RefuseHandle(doc, "ActivateAltFontList"));
        tables.activeAltFontList = list;
        tables.activeAltFontFlag = flag;
        return -1;
    });
}

ZORVA_API int32_t pdfSetAltFontsA(void* pdf, int32_t list, const char* const* fonts, int32_t count) {
    return SetAltFonts(pdf, list, fonts, count);
}

ZORVA_API int32_t pdfSetAltFontsW(void* pdf, int32_t list, const uint16_t* const* fonts, int32_t count) {
    return SetAltFonts(pdf, list, fonts, count);
}
