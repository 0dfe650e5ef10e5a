// Document parts, LGI texts, article threads and continued text.

#include <string>
#include <vector>

#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "document/embedded_files.h"
#include "document/page_extras.h"
#include "text/continue_text.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

template <class C>
int32_t AddLgi(void* pdf, const C* text) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The page is checked before the text is converted, so without a current page nothing is
        // added. NarrowText keeps the low byte of each UTF-16 unit: U+0141 arrives as 0x41.
        if (!doc.CurrentPagePtr()) return NoPage(doc, "AddLGIDictToPage");
        return doc.Part<PageExtras>().AddLGIDictH(NarrowText(text));
    });
}

// A thread title keeps every character: 8-bit as given; of UTF-16, bytes
// when all fit, else PDF text.
std::string TitleText(const char* text) { return BytesFromHost(text); }
// ValidUtf16 runs before the encoder, so the choice between bytes and PDF text rests on checked
// units. AddLgi, in contrast, narrows its text.
std::string TitleText(const uint16_t* text) { return PdfTextFromU16(ValidUtf16(U16FromHost(text))); }

template <class C>
int32_t CreateThread(void* pdf, const C* title) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // An empty title is not refused here; the number CreateArticleThread gives goes straight
        // to the host.
        return doc.Part<PageExtras>().CreateArticleThread(TitleText(title));
    });
}

}  // namespace

ZORVA_API int32_t pdfCreateDPartRoot(void* pdf, const char* const* names, uint32_t count,
                                     int32_t recordLevel) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Both 1 and 1024 are accepted. The check must come before the loop, which reads names[i]
        // and relies on count for the length of the array.
        if (!names || count < 1 || count > 1024) return BadValue(doc, "CreateDPartRoot");
        std::vector<std::string> list;
        // Each name becomes a string of its own, so the part works on copies and not on the host's
        // array.
        for (uint32_t i = 0; i < count; ++i) list.push_back(BytesFromHost(names[i]));
        if (!doc.Part<PageExtras>().CreateDPartRootH(list, recordLevel))
            return WrongState(doc, "CreateDPartRoot", "The DPart root exists already!");
        return -1;
    });
}

ZORVA_API int32_t pdfAddDPartNode(void* pdf, int32_t parent, int32_t firstPage, int32_t lastPage,
                                  const char* metadata) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        PageExtras& extras = doc.Part<PageExtras>();
        // Testing the root first separates a wrong call order from a bad parent; afterwards a node
        // number of 0 can be reported as a bad handle.
        if (!extras.tables.dparts.root)
            return WrongState(doc, "AddDPartNode", "Create the DPart root before its nodes!");
        const uint32_t node = extras.AddDPartNodeH(parent, firstPage, lastPage, BytesFromHost(metadata));
        // With a root in place only an unknown parent refuses.
        return node != 0 ? CheckedCast<int32_t>(node) : BadHandle(doc, "AddDPartNode");
    });
}

ZORVA_API int32_t pdfDeleteDPartNode(void* pdf, int32_t node) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Success is -1 here, while pdfAddDPartNode answers the number of the new node.
        return doc.Part<PageExtras>().DeleteDPartNodeH(node) ? -1 : BadHandle(doc, "DeleteDPartNode");
    });
}

ZORVA_API int32_t pdfAddLGIDictToPageA(void* pdf, const char* dict) { return AddLgi(pdf, dict); }

ZORVA_API int32_t pdfAddLGIDictToPageW(void* pdf, const uint16_t* dict) { return AddLgi(pdf, dict); }

ZORVA_API int32_t pdfAddLGIDictToPage(void* pdf, const char* dict) { return pdfAddLGIDictToPageA(pdf, dict); }

ZORVA_API const char* pdfGetPageLGIDictContentA(void* pdf, int32_t index) {
    // Unlike adding and deleting, reading does not check for a current page here; the index goes
    // on as it came.
    return WithDoc(pdf, static_cast<const char*>(nullptr),
                   [&](TRuzuvAduDoc& doc) { return doc.Part<PageExtras>().GetLGIDictContentA(index); });
}

ZORVA_API const uint16_t* pdfGetPageLGIDictContentW(void* pdf, int32_t index) {
    return WithDoc(pdf, static_cast<const uint16_t*>(nullptr), [&](TRuzuvAduDoc& doc) {
        return reinterpret_cast<const uint16_t*>(doc.Part<PageExtras>().GetLGIDictContentW(index));
    });
}

ZORVA_API const char* pdfGetPageLGIDictContent(void* pdf, int32_t index) {
    return pdfGetPageLGIDictContentA(pdf, index);
}

ZORVA_API int32_t pdfDeletePageLGIDict(void* pdf, int32_t index) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Comes before the index is used, so a missing page is reported as such and not as a bad
        // index.
        if (!doc.CurrentPagePtr()) return NoPage(doc, "DeletePageLGIDict");
        return doc.Part<PageExtras>().DeleteLGIDictH(index) ? 1 : BadValue(doc, "DeletePageLGIDict");
    });
}

ZORVA_API int32_t pdfCreateArticleThreadA(void* pdf, const char* title) { return CreateThread(pdf, title); }

ZORVA_API int32_t pdfCreateArticleThreadW(void* pdf, const uint16_t* title) {
    return CreateThread(pdf, title);
}

ZORVA_API int32_t pdfAddArticle(void* pdf, double x, double y, double width, double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // All four numbers are checked before the bead is made, so one bad value leaves the thread
        // unchanged.
        for (double v : {x, y, width, height})
            if (!IsPdfCoordinate(v)) return BadValue(doc, "AddArticle");
        // A result of 0 is reported as a missing thread, so pdfCreateArticleThreadA or its UTF-16
        // form has to come first.
        const int32_t bead = doc.Part<PageExtras>().AddArticleBead(x, y, width, height);
        return bead != 0 ? bead : WrongState(doc, "AddArticle", "Create an article thread first!");
    });
}

ZORVA_API int32_t pdfBeginContinueText(void* pdf, double x, double y) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Checked before anything is stored, so a refused call keeps the earlier flag and
        // position.
        if (!IsPdfCoordinate(x) || !IsPdfCoordinate(y)) return BadValue(doc, "BeginContinueText");
        ContinuedText& continued = doc.Part<ContinuedText>();
        // Only state is set here; the text comes with the AddContinueText calls. A second call
        // before pdfEndContinueText simply replaces the position.
        continued.continueText = true;
        continued.continueX = x;
        continued.continueY = y;
        return 1;
    });
}

ZORVA_API int32_t pdfAddContinueTextA(void* pdf, const char* text) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // A false result is always reported as a missing BeginContinueText, under one operation
        // name for both text forms.
        if (!doc.Part<ContinuedText>().AddContinueTextA(BytesFromHost(text)))
            return WrongState(doc, "AddContinueText", "Call BeginContinueText first!");
        return 1;
    });
}

ZORVA_API int32_t pdfAddContinueTextW(void* pdf, const uint16_t* text) {
    // The UTF-16 units are passed on whole, without narrowing them to bytes.
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!doc.Part<ContinuedText>().AddContinueTextW(U16FromHost(text)))
            return WrongState(doc, "AddContinueText", "Call BeginContinueText first!");
        return 1;
    });
}

ZORVA_API int32_t pdfEndContinueText(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Clears the flag alone. The old position stays but has no later effect through
        // pdfBeginContinueText, which overwrites both coordinates. Ending without a matching begin
        // also answers 1.
        doc.Part<ContinuedText>().continueText = false;
        return 1;
    });
}
