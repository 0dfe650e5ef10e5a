// Text extraction exports: the content walk with host callbacks, the
// run-by-run walk of the open page and page text whole, by area, by line
// and split into lines.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "content/content_walk.h"
#include "content/page_text_area.h"
#include "content/page_text_cache.h"
#include "document/doc.h"
#include "document/work_report.h"
#include "foundation/checked_int.h"
#include "foundation/unicode_text.h"
#include "render/assembly/render_hooks.h"
#include "zorva/fnt.h"
#include "zorva/pdf.h"

using namespace zorva;

// The walk's records are handed to the host as the public ones; both must
// keep one layout.
static_assert(sizeof(ZorvaParseInterface) == sizeof(WalkInterface));
// Equal size would not reveal two members that changed places, so the offsets are compared as
// well. The pairs go by role, since the two structures name their members differently.
static_assert(offsetof(ZorvaParseInterface, curveToY) == offsetof(WalkInterface, curveY));
static_assert(offsetof(ZorvaParseInterface, curveToV) == offsetof(WalkInterface, curveV));
static_assert(offsetof(ZorvaParseInterface, curveTo) == offsetof(WalkInterface, curveC));
static_assert(offsetof(ZorvaParseInterface, clipPath) == offsetof(WalkInterface, clip));
static_assert(offsetof(ZorvaParseInterface, closePath) == offsetof(WalkInterface, closePath));
static_assert(offsetof(ZorvaParseInterface, lineTo) == offsetof(WalkInterface, lineTo));
static_assert(offsetof(ZorvaParseInterface, moveTo) == offsetof(WalkInterface, moveTo));
static_assert(offsetof(ZorvaParseInterface, multiplyMatrix) == offsetof(WalkInterface, matrix));
static_assert(offsetof(ZorvaParseInterface, rectangle) == offsetof(WalkInterface, rectangle));
static_assert(offsetof(ZorvaParseInterface, restoreGState) == offsetof(WalkInterface, restoreState));
static_assert(offsetof(ZorvaParseInterface, saveGState) == offsetof(WalkInterface, saveState));
static_assert(offsetof(ZorvaParseInterface, setCharSpacing) == offsetof(WalkInterface, charSpacing));
static_assert(offsetof(ZorvaParseInterface, setFont) == offsetof(WalkInterface, font));
static_assert(offsetof(ZorvaParseInterface, setLineWidth) == offsetof(WalkInterface, lineWidth));
static_assert(offsetof(ZorvaParseInterface, setTextScale) == offsetof(WalkInterface, textScale));
static_assert(offsetof(ZorvaParseInterface, setWordSpacing) == offsetof(WalkInterface, wordSpacing));
static_assert(offsetof(ZorvaParseInterface, showTextArrayW) == offsetof(WalkInterface, showTextW));
static_assert(offsetof(ZorvaParseInterface, insertImage) == offsetof(WalkInterface, image));
static_assert(offsetof(ZorvaParseInterface, showTextArrayA) == offsetof(WalkInterface, showTextA));
static_assert(offsetof(ZorvaParseInterface, beginMarkedContent) == offsetof(WalkInterface, beginMarked));
static_assert(offsetof(ZorvaParseInterface, endMarkedContent) == offsetof(WalkInterface, endMarked));
// Text records are handed over as whole arrays, so their size has to agree too: it is the step
// from one record to the next.
static_assert(sizeof(ZorvaTextRecordA) == sizeof(WalkTextRecordA) &&
              sizeof(ZorvaTextRecordW) == sizeof(WalkTextRecordW));
// The bridge casts these records instead of copying them, so a member moved in one structure must
// stop the build here rather than give the host wrong lengths or widths.
static_assert(offsetof(ZorvaTextRecordA, text) == offsetof(WalkTextRecordA, text) &&
              offsetof(ZorvaTextRecordA, length) == offsetof(WalkTextRecordA, length) &&
              offsetof(ZorvaTextRecordA, width) == offsetof(WalkTextRecordA, width));
static_assert(offsetof(ZorvaTextRecordW, text) == offsetof(WalkTextRecordW, text) &&
              offsetof(ZorvaTextRecordW, length) == offsetof(WalkTextRecordW, length) &&
              offsetof(ZorvaTextRecordW, width) == offsetof(WalkTextRecordW, width));
// The image record goes to insertImage by a cast as well and needs the same agreement.
static_assert(sizeof(ZorvaParseImage) == sizeof(WalkImage) &&
              offsetof(ZorvaParseImage, bitsPerPixel) == offsetof(WalkImage, bitsPerPixel) &&
              offsetof(ZorvaParseImage, components) == offsetof(WalkImage, components) &&
              offsetof(ZorvaParseImage, width) == offsetof(WalkImage, width) &&
              offsetof(ZorvaParseImage, height) == offsetof(WalkImage, height) &&
              offsetof(ZorvaParseImage, scanLineLength) == offsetof(WalkImage, scanLineLength) &&
              offsetof(ZorvaParseImage, imageID) == offsetof(WalkImage, imageID));
// This is what lets M present a plain array of six doubles as a matrix; padding or an extra member
// would break it.
static_assert(sizeof(ZorvaMatrix) == 6 * sizeof(double));

namespace {

// The walk calls through its own table; each entry below passes the call on
// to the host's function with the public types, so no function is ever
// called through a pointer of another type.
struct Bridge {
    // The host's table is borrowed and read again at every callback, so it must stay in place and
    // unchanged until the walk has returned.
    const ZorvaParseInterface* host;
    void* userData;
};
// The pointer is the one given to ParseContent as its last argument. It must be a Bridge, since
// the cast checks nothing; the host's own user data sits inside it.
const Bridge& B(void* d) { return *static_cast<const Bridge*>(d); }
// No copy is made, so the host sees the walk's own doubles, and a null matrix arrives as null.
const ZorvaMatrix* M(const double* m) { return reinterpret_cast<const ZorvaMatrix*>(m); }

WalkInterface BridgeTable(const ZorvaParseInterface& h) {
    // All slots start as null and just those the host has filled are set. The walk can thus tell
    // which callbacks are wanted, and no entry calls a null host function.
    WalkInterface t{};
    // The entries capture nothing, because a lambda with captures does not convert to a plain
    // function pointer; all they need comes through d.
    if (h.curveToY)
        t.curveY = [](void* d, const void* o, double a, double b, double c, double e) {
            B(d).host->curveToY(B(d).userData, o, a, b, c, e);
        };
    if (h.curveToV)
        t.curveV = [](void* d, const void* o, double a, double b, double c, double e) {
            B(d).host->curveToV(B(d).userData, o, a, b, c, e);
        };
    // This curve has six coordinates and the two above have four. The letter d is taken by the
    // bridge pointer, so the coordinates skip it.
    if (h.curveTo)
        t.curveC = [](void* d, const void* o, double a, double b, double c, double e, double f, double g) {
            B(d).host->curveTo(B(d).userData, o, a, b, c, e, f, g);
        };
    if (h.clipPath)
        t.clip = [](void* d, const void* o, int32_t eo, int32_t r) {
            B(d).host->clipPath(B(d).userData, o, eo, r);
        };
    if (h.closePath)
        t.closePath = [](void* d, const void* o, int32_t r) { B(d).host->closePath(B(d).userData, o, r); };
    if (h.lineTo)
        t.lineTo = [](void* d, const void* o, double x, double y) {
            B(d).host->lineTo(B(d).userData, o, x, y);
        };
    if (h.moveTo)
        t.moveTo = [](void* d, const void* o, double x, double y) {
            B(d).host->moveTo(B(d).userData, o, x, y);
        };
    if (h.multiplyMatrix)
        t.matrix = [](void* d, const void* o, const double* m) {
            B(d).host->multiplyMatrix(B(d).userData, o, M(m));
        };
    if (h.rectangle)
        t.rectangle = [](void* d, const void* o, double x, double y, double w, double hh) {
            B(d).host->rectangle(B(d).userData, o, x, y, w, hh);
        };
    // Saving and restoring the state carry no object pointer, so the host gets just its user data.
    if (h.restoreGState) t.restoreState = [](void* d) { B(d).host->restoreGState(B(d).userData); };
    if (h.saveGState) t.saveState = [](void* d) { B(d).host->saveGState(B(d).userData); };
    if (h.setCharSpacing)
        t.charSpacing = [](void* d, const void* o, double v) {
            B(d).host->setCharSpacing(B(d).userData, o, v);
        };
    if (h.setFont)
        t.font = [](void* d, const void* o, int32_t kind, int32_t program, const char* name, int32_t style,
                    double size, const FntPub* record) {
            B(d).host->setFont(B(d).userData, o, kind, program, name, style, size,
                               reinterpret_cast<const ZorvaFntPub*>(record));
        };
    if (h.setLineWidth)
        t.lineWidth = [](void* d, const void* o, double v) { B(d).host->setLineWidth(B(d).userData, o, v); };
    if (h.setTextScale)
        t.textScale = [](void* d, const void* o, double v) { B(d).host->setTextScale(B(d).userData, o, v); };
    if (h.setWordSpacing)
        t.wordSpacing = [](void* d, const void* o, double v) {
            B(d).host->setWordSpacing(B(d).userData, o, v);
        };
    // The two text callbacks order their arguments differently: here the 8-bit records come before
    // the matrix, while showTextArrayA takes the matrix first. The single count n is passed on
    // once for both record arrays.
    if (h.showTextArrayW)
        t.showTextW = [](void* d, const WalkTextRecordA* a, const double* tm, const WalkTextRecordW* w,
                         int32_t n, int32_t r, double width) {
            B(d).host->showTextArrayW(B(d).userData, reinterpret_cast<const ZorvaTextRecordA*>(a), M(tm),
                                      reinterpret_cast<const ZorvaTextRecordW*>(w), n, r, width);
        };
    // This is the one entry that returns something: the host's answer goes back to the walk, so
    // the return must stay.
    if (h.insertImage)
        t.image = [](void* d, const WalkImage* image) {
            return B(d).host->insertImage(B(d).userData, reinterpret_cast<const ZorvaParseImage*>(image));
        };
    if (h.showTextArrayA)
        t.showTextA = [](void* d, const void* o, const double* tm, const WalkTextRecordA* a, int32_t n,
                         double width) {
            B(d).host->showTextArrayA(B(d).userData, o, M(tm), reinterpret_cast<const ZorvaTextRecordA*>(a),
                                      n, width);
        };
    // The kind and the four pointers go through unread; what they point to is for the host to tell
    // from the kind.
    if (h.beginMarkedContent)
        t.beginMarked = [](void* d, int32_t kind, const void* a, const void* b, const void* c,
                           const void* e) { B(d).host->beginMarkedContent(B(d).userData, kind, a, b, c, e); };
    if (h.endMarkedContent)
        t.endMarked = [](void* d, const void* o, int32_t r) {
            B(d).host->endMarkedContent(B(d).userData, o, r);
        };
    return t;
}

}  // namespace

ZORVA_API int32_t pdfParseContent(void* pdf, void* userData, const ZorvaParseInterface* parser) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "ParseContent";
        // The pointer comes from the host and is tested before its first use; the slot loop and
        // BridgeTable both read through it.
        if (!SafeReadPtr(parser)) return BadValue(doc, op);
        // Reading the structure as an array of pointers works as long as it holds nothing but
        // function pointers. A member of another type would be tested as if it were an address.
        const void* const* slots = reinterpret_cast<const void* const*>(parser);
        // A null slot is fine and means that the host does not want that callback; a filled one
        // must point to readable memory, or the call is refused before any callback has run.
        for (size_t i = 0; i < sizeof(ZorvaParseInterface) / sizeof(void*); ++i)
            if (slots[i] && !SafeReadPtr(slots[i])) return BadValue(doc, op);
        const WalkInterface table = BridgeTable(*parser);
        // The bridge lives on this stack frame, which is enough because the walk is over when
        // ParseContent returns.
        Bridge bridge{parser, userData};
        // The page's images and imported forms come through the renderer.
        EnsureRenderer();
        WorkReport report(doc, op);
        // With no page open the index is negative, and the report is then given page 0.
        WorkReport::OnPage(doc.content.currentPage >= 0 ? doc.content.currentPage : 0);
        // The callbacks run inside this call, on the host's thread. A false result is reported as
        // a wrong state of the document, not as a bad argument.
        if (!ParseContent(doc, table, &bridge)) return WrongState(doc, op, "The document has no such page!");
        return -1;
    });
}

// ---- Page text ------------------------------------------------------------

static_assert(sizeof(ZorvaTextStack) == sizeof(PageTextStack));
// The host's structure is passed on by a cast in pdfGetPageText, so each member used there has to
// sit at the same offset in both types.
static_assert(offsetof(ZorvaTextStack, ctm) == offsetof(PageTextStack, ctm) &&
              offsetof(ZorvaTextStack, tm) == offsetof(PageTextStack, tm) &&
              offsetof(ZorvaTextStack, fontSize) == offsetof(PageTextStack, fontSize) &&
              offsetof(ZorvaTextStack, hScale) == offsetof(PageTextStack, hScale) &&
              offsetof(ZorvaTextStack, text) == offsetof(PageTextStack, text) &&
              offsetof(ZorvaTextStack, textLength) == offsetof(PageTextStack, textLength) &&
              offsetof(ZorvaTextStack, recordsA) == offsetof(PageTextStack, recordsA) &&
              offsetof(ZorvaTextStack, recordsW) == offsetof(PageTextStack, recordsW) &&
              offsetof(ZorvaTextStack, recordCount) == offsetof(PageTextStack, recordCount) &&
              offsetof(ZorvaTextStack, width) == offsetof(PageTextStack, width) &&
              offsetof(ZorvaTextStack, font) == offsetof(PageTextStack, font) &&
              offsetof(ZorvaTextStack, fontFlag) == offsetof(PageTextStack, fontFlag) &&
              offsetof(ZorvaTextStack, spaceWidth) == offsetof(PageTextStack, spaceWidth));

namespace {

// A 1-based page number from the host as a 0-based index; numbers that
// name no page (0, negatives) stay negative.
int32_t PageIndex(int32_t page) { return page > 0 ? page - 1 : -1; }

// The whole text of a page, reused while the page has not changed; a
// failed extraction leaves it empty.
std::u16string WholeText(TRuzuvAduDoc& doc, int32_t page, std::string_view op) {
    // Forms of imported pages come through the renderer.
    EnsureRenderer();
    WorkReport report(doc, op);
    // The host counts pages from 1: page 1 is index 0, and page 0 or -5 both become -1.
    WorkReport::OnPage(PageIndex(page));
    std::u16string text;
    (void)doc.Part<PageTextState>().WholePageText(PageIndex(page), text);
    // The success flag is dropped on purpose, so callers cannot tell a failed extraction from a
    // page without text; pdfExtractText asks for the text itself because it reports the
    // difference.
    return text;
}

// The line of text at index: pieces between line feeds, the last one kept
// even when empty; an index outside them selects the empty string.
std::u16string LineOf(const std::u16string& text, int32_t index) {
    // A negative index has to be caught here, since the loop below would not run and the first
    // line would come back instead.
    if (index < 0) return {};
    size_t start = 0;
    // Each round steps over one line feed. For "ab\ncd\n" index 0 gives "ab", 1 gives "cd", 2
    // gives the empty piece after the last line feed, and 3 runs out of line feeds and also
    // returns an empty string.
    for (int32_t i = 0; i < index; ++i) {
        const size_t lf = text.find(u'\n', start);
        if (lf == std::u16string::npos) return {};
        // A line feed at the very end makes start equal to the size of the text, which substr
        // accepts and answers with an empty string.
        start = lf + 1;
    }
    const size_t end = text.find(u'\n', start);
    // Without another line feed the piece runs to the end of the text; otherwise the line feed
    // itself is left out.
    return text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
}

}  // namespace

ZORVA_API int32_t pdfGetPageText(void* pdf, ZorvaTextStack* stack) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The test is inside the lambda, so it runs after WithDoc has dealt with the handle.
        if (!stack) return 0;
        EnsureRenderer();
        WorkReport report(doc, "GetPageText");
        WorkReport::OnPage(doc.content.currentPage);
        // The run is filled in directly in the host's structure; the layout assertions above are
        // what make this cast possible.
        return GptNextRun(doc, *reinterpret_cast<PageTextStack*>(stack));
    });
}

ZORVA_API int32_t pdfExtractText(void* pdf, int32_t page, int32_t reserved, const float* area,
                                 const uint16_t** text, uint32_t* length) {
    (void)reserved;
    // Both outputs are required and are cleared before the handle is used, so on a later failure
    // the host finds null and 0 rather than old values.
    if (!text || !length) return 0;
    *text = nullptr;
    *length = 0;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        EnsureRenderer();
        WorkReport report(doc, "ExtractText");
        WorkReport::OnPage(PageIndex(page));
        std::u16string result;
        bool ok = false;
        // The area is optional. If given, it must hold four floats, passed on in their order;
        // without it the text comes from the page text state of the document.
        if (area) {
            ok = ExtractPageTextAreaH(doc, PageIndex(page), true, area[0], area[1], area[2], area[3], result);
        } else {
            ok = doc.Part<PageTextState>().WholePageText(PageIndex(page), result);
        }
        if (!ok) return 0;
        // The length is taken before the string is moved, since result no longer holds the text
        // afterwards. CheckedCast guards the step from size_t to 32 bits.
        const uint32_t units = CheckedCast<uint32_t>(result.size());
        // The document owns the returned text, so the host must not free it, and it lasts until
        // doc.results.wide is next replaced. pdfSplitPageTextW uses the same string.
        doc.results.wide = std::move(result);
        *text =
            doc.results.wide.empty() ? nullptr : reinterpret_cast<const uint16_t*>(doc.results.wide.c_str());
        *length = units;
        // A page without text is a success too: the call returns -1 with a null pointer and a
        // length of 0, while a failed extraction returns 0.
        return -1;
    });
}

ZORVA_API const uint16_t* pdfGetTextBlockAsStringW(void* pdf, int32_t page, int32_t line) {
    // The typed null fixes the return type of WithDoc; a bare nullptr would not match the pointer
    // that the lambda returns.
    return WithDoc(pdf, static_cast<const uint16_t*>(nullptr), [&](TRuzuvAduDoc& doc) {
        // The buffer belongs to the thread, not to the document: the next call on this thread
        // overwrites it, even for another document, so the host has to copy the text before that.
        thread_local std::u16string buf;
        buf = LineOf(WholeText(doc, page, "GetTextBlockAsString"), line);
        return reinterpret_cast<const uint16_t*>(buf.c_str());
    });
}

ZORVA_API const char* pdfGetTextBlockAsStringA(void* pdf, int32_t page, int32_t line) {
    return WithDoc(pdf, static_cast<const char*>(nullptr), [&](TRuzuvAduDoc& doc) {
        // This buffer is separate from the one of the W export, so a call to one does not disturb
        // the text returned by the other.
        thread_local std::string buf;
        // The line is cut out in UTF-16 and encoded afterwards, so the line numbers are the same
        // for both exports.
        buf = WinAnsiEncode(LineOf(WholeText(doc, page, "GetTextBlockAsString"), line));
        return buf.c_str();
    });
}

ZORVA_API const char* pdfGetTextBlockAsString(void* pdf, int32_t page, int32_t line) {
    return pdfGetTextBlockAsStringA(pdf, page, line);
}

ZORVA_API const uint16_t* pdfSplitPageTextW(void* pdf, int32_t page) {
    // The return type is written out because the lambda returns both nullptr and a typed pointer,
    // from which no single type could be deduced.
    return WithDoc(pdf, static_cast<const uint16_t*>(nullptr), [&](TRuzuvAduDoc& doc) -> const uint16_t* {
        // The whole text comes back as one string with its line feeds in place. Storing it
        // replaces a text that pdfExtractText returned earlier for this document, so that pointer
        // must no longer be used.
        doc.results.wide = WholeText(doc, page, "SplitPageText");
        // An empty page and a failed extraction both end here as null, unlike
        // pdfGetTextBlockAsStringW, which returns an empty string.
        if (doc.results.wide.empty()) return nullptr;
        return reinterpret_cast<const uint16_t*>(doc.results.wide.c_str());
    });
}

ZORVA_API const char* pdfSplitPageTextA(void* pdf, int32_t page) {
    return WithDoc(pdf, static_cast<const char*>(nullptr), [&](TRuzuvAduDoc& doc) -> const char* {
        const std::u16string text = WholeText(doc, page, "SplitPageText");
        if (text.empty()) return nullptr;
        // The encoded text is kept per thread and not in the document, so this export leaves the
        // result of pdfExtractText alone; its own pointer lasts until the next non-empty result on
        // the same thread.
        thread_local std::string buf;
        buf = WinAnsiEncode(text);
        return buf.c_str();
    });
}

ZORVA_API const char* pdfSplitPageText(void* pdf, int32_t page) { return pdfSplitPageTextA(pdf, page); }
