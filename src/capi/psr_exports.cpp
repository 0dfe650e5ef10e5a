// Content parsing and editing exports (psr*).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "content/psr_context.h"
#include "content/psr_delete.h"
#include "content/psr_edit.h"
#include "content/psr_extract.h"
#include "content/psr_replace.h"
#include "content/psr_search.h"
#include "document/doc.h"
#include "document/work_report.h"
#include "zorva/psr.h"

using namespace zorva;

// The engine fills its own records and hands them out as the public ones;
// both must keep one layout.
static_assert(sizeof(ZorvaContentOp) == sizeof(PsrContentOpRec) && sizeof(ZorvaContentOp) == 9);
// psrParsePage lets the engine write through a cast of the caller's ZorvaContent, so both the size
// and the place of ops must agree.
static_assert(sizeof(ZorvaContent) == sizeof(PsrContentRec) &&
              offsetof(ZorvaContent, ops) == offsetof(PsrContentRec, ops));
// These two are compared by size alone; a change in the order of their fields would not be caught
// here.
static_assert(sizeof(ZorvaFltPoint) == sizeof(PsrFltPoint) && sizeof(ZorvaBBox) == sizeof(PsrBBox));
// fillMode is pinned to the number 16 as well, so moving it in both records at once still breaks
// the build. The other fields are only held equal to each other.
static_assert(sizeof(ZorvaPathOp) == sizeof(PsrPathRec) && offsetof(ZorvaPathOp, fillMode) == 16 &&
              offsetof(ZorvaPathOp, codes) == offsetof(PsrPathRec, codes) &&
              offsetof(ZorvaPathOp, codeCount) == offsetof(PsrPathRec, codeCount) &&
              offsetof(ZorvaPathOp, points) == offsetof(PsrPathRec, points) &&
              offsetof(ZorvaPathOp, pointCount) == offsetof(PsrPathRec, pointCount) &&
              offsetof(ZorvaPathOp, evenOdd) == offsetof(PsrPathRec, evenOdd));
static_assert(sizeof(ZorvaColorOp) == sizeof(PsrColorRec) &&
              offsetof(ZorvaColorOp, components) == offsetof(PsrColorRec, components) &&
              offsetof(ZorvaColorOp, numComponents) == offsetof(PsrColorRec, numComponents));
static_assert(sizeof(ZorvaMatrixOp) == sizeof(PsrMatrixRec));
static_assert(sizeof(ZorvaTextOpDetail) == sizeof(PsrTextDetailRec) &&
              offsetof(ZorvaTextOpDetail, width) == offsetof(PsrTextDetailRec, width) &&
              offsetof(ZorvaTextOpDetail, height) == offsetof(PsrTextDetailRec, height) &&
              offsetof(ZorvaTextOpDetail, charSpacing) == offsetof(PsrTextDetailRec, charSpacing) &&
              offsetof(ZorvaTextOpDetail, renderMatrix) == offsetof(PsrTextDetailRec, renderMatrix) &&
              offsetof(ZorvaTextOpDetail, fillColor) == offsetof(PsrTextDetailRec, fillColor) &&
              offsetof(ZorvaTextOpDetail, lineWidth) == offsetof(PsrTextDetailRec, lineWidth) &&
              offsetof(ZorvaTextOpDetail, textMatrix) == offsetof(PsrTextDetailRec, textMatrix) &&
              offsetof(ZorvaTextOpDetail, origin) == offsetof(PsrTextDetailRec, origin) &&
              offsetof(ZorvaTextOpDetail, strokeColor) == offsetof(PsrTextDetailRec, strokeColor) &&
              offsetof(ZorvaTextOpDetail, horzScaling) == offsetof(PsrTextDetailRec, horzScaling) &&
              offsetof(ZorvaTextOpDetail, renderMode) == offsetof(PsrTextDetailRec, renderMode) &&
              offsetof(ZorvaTextOpDetail, wordSpacing) == offsetof(PsrTextDetailRec, wordSpacing));
// Fields may be named differently on the two sides, as with reserved56 and minusOne56; what counts
// is that they sit at the same offset.
static_assert(sizeof(ZorvaTextOp) == sizeof(PsrTextRec) &&
              offsetof(ZorvaTextOp, fontSize) == offsetof(PsrTextRec, fontSize) &&
              offsetof(ZorvaTextOp, opIndex) == offsetof(PsrTextRec, opIndex) &&
              offsetof(ZorvaTextOp, textMatrix) == offsetof(PsrTextRec, textMatrix) &&
              offsetof(ZorvaTextOp, reserved56) == offsetof(PsrTextRec, minusOne56) &&
              offsetof(ZorvaTextOp, width) == offsetof(PsrTextRec, width));
static_assert(sizeof(ZorvaInlineImageOp) == sizeof(PsrInlineImageRec) &&
              offsetof(ZorvaInlineImageOp, data) == offsetof(PsrInlineImageRec, data) &&
              offsetof(ZorvaInlineImageOp, dataSize) == offsetof(PsrInlineImageRec, dataSize) &&
              offsetof(ZorvaInlineImageOp, bitsPerComponent) ==
                  offsetof(PsrInlineImageRec, bitsPerComponent) &&
              offsetof(ZorvaInlineImageOp, colorSpace) == offsetof(PsrInlineImageRec, colorSpace) &&
              offsetof(ZorvaInlineImageOp, height) == offsetof(PsrInlineImageRec, height) &&
              offsetof(ZorvaInlineImageOp, imageMask) == offsetof(PsrInlineImageRec, imageMask) &&
              offsetof(ZorvaInlineImageOp, reserved80) == offsetof(PsrInlineImageRec, minusOne80) &&
              offsetof(ZorvaInlineImageOp, interpolate) == offsetof(PsrInlineImageRec, interpolate) &&
              offsetof(ZorvaInlineImageOp, numComponents) == offsetof(PsrInlineImageRec, numComponents) &&
              offsetof(ZorvaInlineImageOp, reserved100) == offsetof(PsrInlineImageRec, minusOne100) &&
              offsetof(ZorvaInlineImageOp, width) == offsetof(PsrInlineImageRec, width));
static_assert(sizeof(ZorvaMarkedContentOp) == sizeof(PsrMarkedContentRec) &&
              offsetof(ZorvaMarkedContentOp, tagType) == offsetof(PsrMarkedContentRec, tagType) &&
              offsetof(ZorvaMarkedContentOp, tag) == offsetof(PsrMarkedContentRec, tag) &&
              offsetof(ZorvaMarkedContentOp, tagLength) == offsetof(PsrMarkedContentRec, tagLength));
// This record travels both ways: the engine fills it as a search result, and the host hands it
// back as a starting point or a selection. A mismatch would spoil reading as well as writing.
static_assert(sizeof(ZorvaFoundText) == sizeof(PsrFoundTextRec) &&
              offsetof(ZorvaFoundText, runIndex) == offsetof(PsrFoundTextRec, runIndex) &&
              offsetof(ZorvaFoundText, matrix) == offsetof(PsrFoundTextRec, matrix) &&
              offsetof(ZorvaFoundText, length) == offsetof(PsrFoundTextRec, length) &&
              offsetof(ZorvaFoundText, text) == offsetof(PsrFoundTextRec, text) &&
              offsetof(ZorvaFoundText, offset) == offsetof(PsrFoundTextRec, offset) &&
              offsetof(ZorvaFoundText, x) == offsetof(PsrFoundTextRec, x));

namespace {

// Runs body on the context a handle names. The exports that take only a
// context have no document to tell why they fail: they answer silently.
template <class R, class Body>
R WithContext(const void* handle, R failure, Body&& body) noexcept {
    // The function is noexcept, so an exception that got past Guarded would end the process. The
    // same failure value goes to Guarded and is returned when the handle names no context, so a
    // caller cannot tell the two apart.
    return Guarded(failure, [&]() -> R {
        PSRContext* ctx = FindPsrContext(handle);
        if (!ctx) return failure;
        return body(*ctx);
    });
}

// WithContext has to return a value, so the body is wrapped to give a 0 that is then dropped. An
// unknown context leaves the call without effect and without notice.
template <class Body>
void WithContextVoid(const void* handle, Body&& body) noexcept {
    WithContext(handle, 0, [&](PSRContext& ctx) {
        body(ctx);
        return 0;
    });
}

// Both handles resolved; a context that names nothing is refused with
// "<op>: Invalid handle!" on the document's channel, a document that does
// not resolve silently (there is no channel to tell).
template <class Body>
int32_t WithDocAndContext(const void* pdf, const void* handle, std::string_view op, Body&& body,
                          const char* exportName = __builtin_FUNCTION()) noexcept {
    // The document is resolved first because a bad context is reported on its channel. The default
    // exportName takes the name of the function that calls this one.
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) -> int32_t {
            PSRContext* ctx = FindPsrContext(handle);
            if (!ctx) return BadHandle(doc, op);
            return body(doc, *ctx);
        },
        exportName);
}

// The casts of Rec rest on the layout checks at the top: a field added to a public record needs
// its partner in the engine's record and a check there.
PsrContentRec& Rec(ZorvaContent* c) { return *reinterpret_cast<PsrContentRec*>(c); }
// The pointer forms carry null through unchanged, so an optional record can be passed on without a
// test. The reference form above must not be given null.
const PsrFoundTextRec* Rec(const ZorvaFoundText* r) { return reinterpret_cast<const PsrFoundTextRec*>(r); }
PsrFoundTextRec* Rec(ZorvaFoundText* r) { return reinterpret_cast<PsrFoundTextRec*>(r); }

}  // namespace

ZORVA_API void* psrCreateParserContext(void) {
    return Guarded<void*>(nullptr, [] { return const_cast<void*>(CreatePsrContext()); });
}

// Takes the address of the host's handle so that it can be set to null after the delete. Calling
// it again with the same variable then passes null on to DeletePsrContext. Other copies of the
// handle are not cleared.
ZORVA_API void psrDeleteParserContext(void** ctx) {
    Guarded(0, [&] {
        if (!ctx) return 0;
        DeletePsrContext(*ctx);
        *ctx = nullptr;
        return 0;
    });
}

// Parses one page into the context and hands its operators out through out. Of the unnamed
// pointers nothing is read, and option counts only as null or not null. Success is -1; each
// refusal gives 0 and leaves out as the engine or the reset below left it.
ZORVA_API int32_t psrParsePage(void* pdf, void* ctx, void*, void* option, int32_t pageNum, int32_t flags,
                               void*, ZorvaContent* out) {
    static constexpr std::string_view kOp = "psrParsePage";
    // Without a record there is nowhere to put a result, but the document is still resolved so
    // that the reason can be told on it.
    if (!out) return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return BadValue(doc, kOp); });
    // Emptied before the handles are checked, so that a host which ignores the return value finds
    // no operators instead of stale ones after a bad handle, an aborted context or a wrong page
    // number.
    out->count = 0;
    out->ops = nullptr;
    return WithDocAndContext(pdf, ctx, kOp, [&](TRuzuvAduDoc& doc, PSRContext& c) -> int32_t {
        // This is the flag that psrAbort sets; while it stands, no new page is parsed into the
        // context.
        if (c.aborted) return WrongState(doc, kOp, "The parser context was aborted; reset it first!");
        // Pages count from 1, so a document with three pages takes 1 to 3. Values below 1 are
        // ruled out before the cast to an unsigned type.
        if (pageNum < 1 || static_cast<size_t>(pageNum) > doc.content.pages.size()) {
            RefusePage(doc, kOp);
            return 0;
        }
        // Must be alive while the page is parsed, so it is a named local and lasts to the end of
        // the body.
        WorkReport report(doc, kOp);
        // The report counts pages from 0, so page 1 is given as 0. PsrParsePage below takes the
        // number as the host gave it.
        WorkReport::OnPage(pageNum - 1);
        if (!PsrParsePage(doc, c, option != nullptr, pageNum, flags, Rec(out)))
            return WrongState(doc, kOp, "The page's content cannot be read!");
        return -1;
    });
}

ZORVA_API void psrReset(void* ctx) {
    WithContextVoid(ctx, [](PSRContext& c) { PsrReset(c); });
}

ZORVA_API int32_t psrGetOpStructSize(int32_t kind) { return PsrOpStructSize(kind); }

// The calls from here to psrSetTextDrawMode work on a word the caller holds. They need neither a
// document nor a context, and have no channel on which to tell a failure.
ZORVA_API int32_t psrGetBlendMode(uint32_t word) { return PsrGetBlendMode(word); }
ZORVA_API int32_t psrGetLineCapStyle(uint32_t word) { return PsrGetLineCapStyle(word); }
ZORVA_API int32_t psrGetLineJoinStyle(uint32_t word) { return PsrGetLineJoinStyle(word); }
ZORVA_API int32_t psrGetRenderingIntent(uint32_t word) { return PsrGetRenderingIntent(word); }
ZORVA_API int32_t psrGetTextDrawMode(uint32_t word) { return PsrGetTextDrawMode(word); }
ZORVA_API int32_t psrIsInvisible(uint32_t word, int32_t selector) { return PsrIsInvisible(word, selector); }
// The setters change the caller's word in place, which is why they take its address while the
// getters take the value. A word copied out of a record has to be written back by the caller.
ZORVA_API void psrSetBlendMode(uint32_t* word, int32_t value) { PsrSetBlendMode(word, value); }
ZORVA_API void psrSetLineCapStyle(uint32_t* word, int32_t value) { PsrSetLineCapStyle(word, value); }
ZORVA_API void psrSetLineJoinStyle(uint32_t* word, int32_t value) { PsrSetLineJoinStyle(word, value); }
ZORVA_API void psrSetRenderingIntent(uint32_t* word, int32_t value) { PsrSetRenderingIntent(word, value); }
ZORVA_API void psrSetTextDrawMode(uint32_t* word, int32_t value) { PsrSetTextDrawMode(word, value); }

// Edits the context, not the document; psrWriteToPage is the step that carries pending edits over
// to the page.
ZORVA_API int32_t psrDeleteOperator(void* ctx, int32_t index) {
    return WithContext(ctx, 0, [&](PSRContext& c) { return ApiBool(PsrDeleteOperator(c, index)); });
}

// Only a null object is served, and then the call is the same as psrDeleteOperator. For another
// value the answer is 0 and nothing is deleted.
ZORVA_API int32_t psrDeleteOperatorInObject(void* ctx, void* object, int32_t index) {
    if (object) return 0;
    return psrDeleteOperator(ctx, index);
}

ZORVA_API int32_t psrTransformOp(void* ctx, int32_t index, double a, double b, double c, double d, double e,
                                 double f) {
    // The context is called x here because c is already one of the six matrix numbers.
    return WithContext(ctx, 0,
                       [&](PSRContext& x) { return ApiBool(PsrTransformOp(x, index, a, b, c, d, e, f)); });
}

// Second half of an edit: the changes gathered in the context are written to the document's page.
// A call with nothing pending is refused, so a host should not make it as a matter of routine
// after parsing.
ZORVA_API int32_t psrWriteToPage(void* pdf, void* ctx) {
    // Static and constexpr, so the lambda below can use it although it captures nothing.
    static constexpr std::string_view kOp = "psrWriteToPage";
    return WithDocAndContext(pdf, ctx, kOp, [](TRuzuvAduDoc& doc, PSRContext& c) -> int32_t {
        // Asked before the write, so that having no edit and having lost the page give different
        // messages.
        if (!PsrHasPendingEdit(c)) return WrongState(doc, kOp, "No pending edit to write!");
        if (!PsrWriteToPage(doc, c)) return WrongState(doc, kOp, "The edited page no longer exists!");
        return -1;
    });
}

ZORVA_API int32_t psrSetAltFontA(void*, void* ctx, const char* name) {
    // A null name is passed on as an empty one, since building a std::string from null is
    // undefined.
    return WithContext(ctx, 0,
                       [&](PSRContext& c) { return PsrAddAltFont(c, name ? std::string(name) : ""); });
}

ZORVA_API int32_t psrSetAltFontW(void*, void* ctx, const uint16_t* name) {
    return WithContext(ctx, 0, [&](PSRContext& c) {
        std::string bytes;
        // Keeps the low byte of each UTF-16 unit, so a name should stay within U+0000 to U+00FF:
        // 0x00E9 becomes 0xE9, but 0x0141 becomes 0x41. A null name ends the loop at once and
        // gives an empty string.
        for (const uint16_t* p = name; p && *p; ++p) bytes.push_back(static_cast<char>(*p & 0xFF));
        return PsrAddAltFont(c, std::move(bytes));
    });
}

ZORVA_API int32_t psrChangeAltFont(void*, void* ctx, int32_t n) {
    return WithContext(ctx, 0, [&](PSRContext& c) { return ApiBool(PsrChangeAltFont(c, n)); });
}

// Only raises the flag and returns. psrParsePage looks at it before it starts on a page, and the
// operators already in the context are not touched here.
ZORVA_API void psrAbort(void* ctx) {
    WithContextVoid(ctx, [](PSRContext& c) { c.aborted = true; });
}

ZORVA_API void psrClearSelection(void* ctx) {
    WithContextVoid(ctx, [](PSRContext& c) { c.ClearSel(); });
}

// Searches the content held in the context and fills result with the match. The document pointer
// is not read, so a failure is answered with 0 and no message.
ZORVA_API int32_t psrFindText(void*, void* ctx, void*, int32_t flags, const ZorvaFoundText* start,
                              const uint16_t* text, uint32_t length, ZorvaFoundText* result) {
    // An empty or missing needle counts as not found, and result is then left unwritten.
    if (!result || length == 0 || !text) return 0;
    return WithContext(ctx, 0, [&](PSRContext& c) {
        // length counts UTF-16 units, so text needs no terminating zero, and a zero inside it is
        // part of the needle. A character outside the basic plane counts as two.
        const std::u16string needle(reinterpret_cast<const char16_t*>(text), length);
        return ApiBool(PsrFindText(c, flags, Rec(start), needle, *Rec(result)));
    });
}

// Reads the record alone and copies no text: the pointer is the one the record holds, so it lasts
// no longer than what it points to. Use length as the end of the text.
ZORVA_API int32_t psrGetSelText(void*, const ZorvaFoundText* record, const uint16_t** text, int32_t* length) {
    if (!record || !text || !length) return 0;
    *text = record->text;
    *length = record->length;
    // The outputs are set even when this answers 0, in which case *text is null.
    return record->text ? -1 : 0;
}

ZORVA_API int32_t psrGetSelBBox(void*, void* ctx, const ZorvaFoundText* record, ZorvaBBox* box) {
    // Both pointers are turned into references below, so null has to be turned away first.
    if (!record || !box) return 0;
    return WithContext(ctx, 0, [&](PSRContext& c) {
        return ApiBool(PsrGetSelBBox(c, *Rec(record), *reinterpret_cast<PsrBBox*>(box)));
    });
}

ZORVA_API int32_t psrGetSelBBox2(void*, ZorvaFoundText* record, ZorvaFltPoint* corners) {
    if (!record || !corners) return 0;
    // The record carries what is needed, so no context is looked up; Guarded is used directly to
    // keep exceptions from reaching the host.
    return Guarded(
        0, [&] { return ApiBool(PsrGetSelBBox2(*Rec(record), reinterpret_cast<PsrFltPoint*>(corners))); });
}

// Gives the host a view of the text instead of a copy. A null area is passed on as null, and both
// outputs are emptied before the context is looked up, so an unknown handle leaves null and 0.
ZORVA_API int32_t psrExtractText(void*, void* ctx, int32_t flags, const ZorvaBBox* area,
                                 const uint16_t** text, int32_t* length) {
    if (!text || !length) return 0;
    *text = nullptr;
    *length = 0;
    return WithContext(ctx, 0, [&](PSRContext& c) {
        // Bound as a reference on purpose: the pointer handed out goes into this string, and a
        // local copy would be destroyed when the lambda ends.
        const std::u16string& s = PsrExtractText(c, flags, reinterpret_cast<const PsrBBox*>(area));
        *length = CheckedCast<int32_t>(s.size());
        *text = reinterpret_cast<const uint16_t*>(s.c_str());
        // Finding no text is still a success: the answer is -1 with a length of 0, so a host has
        // to look at length too.
        return -1;
    });
}

ZORVA_API int32_t psrDeleteText(void* pdf, void* ctx, const ZorvaBBox* area) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        PSRContext* c = FindPsrContext(ctx);
        if (!c) return BadHandle(doc, "psrDeleteText");
        // The engine takes the area as a pointer to its first coordinate and reads on from there,
        // so x1 must stay the first of the box's numbers. A null area is passed as null, not as an
        // empty box.
        if (!PsrDeleteText(doc, *c, area ? &area->x1 : nullptr))
            return WrongState(doc, "psrDeleteText", "No parsed page to delete text from!");
        return -1;
    });
}

ZORVA_API int32_t psrReplaceSelText(void* pdf, void* ctx, void*, const ZorvaFoundText* record,
                                    const uint16_t* text, int32_t length) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        PSRContext* c = FindPsrContext(ctx);
        if (!c) return BadHandle(doc, "psrReplaceSelText");
        // A null text is allowed with length 0 and means an empty replacement. With a length above
        // 0 it is refused, as is a negative length, which the cast to size_t below would turn into
        // a huge count.
        if (length < 0 || (length > 0 && !text)) return BadValue(doc, "psrReplaceSelText");
        std::u16string replacement;
        // Copies exactly length units, so the host's text needs no terminating zero.
        if (text) replacement.assign(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(length));
        // The record is passed as a pointer, so a null one reaches the engine as null. Its
        // refusals share one message, which is why the text names both a missing selection and
        // unfit fonts.
        if (!PsrReplaceSelText(doc, *c, Rec(record), replacement))
            return WrongState(doc, "psrReplaceSelText",
                              "No selection, or the new text cannot be shown in the selected text's fonts!");
        return -1;
    });
}
