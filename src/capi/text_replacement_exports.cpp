// Replacing shown text of the open page in place.

#include <cstdint>
#include <string>

#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "content/page_text_cache.h"
#include "content/page_text_replace.h"
#include "document/doc.h"
#include "foundation/wide_text.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// The last first-string replacement of this thread: the host's record
// points into these until the thread replaces again, and a replacement on
// another thread cannot move them under it.
thread_local std::string tReplacedText;
// Holds a pointer into tReplacedText, so whenever that string changes this record must be rebuilt.
thread_local WalkTextRecordA tReplacedRecord{};

// The stack and the open page are checked before the page is changed, so these refusals leave both
// the page and the thread's last record as they were.
int32_t ReplaceFirst(TRuzuvAduDoc& doc, const std::string& text, ZorvaTextStack* stack, const char* op) {
    if (!stack) return NullString(doc, op);
    if (!doc.CurrentPagePtr()) return NoPage(doc, op);
    if (!ReplaceFirstPageText(doc, text)) return WrongState(doc, op, "The page shows no string to replace!");
    // The argument is a temporary of the calling export, so the text is copied to storage that
    // outlives the call.
    tReplacedText = text;
    // Built only after the assignment above, which may move the string's buffer and leave an
    // earlier c_str() pointer dangling.
    tReplacedRecord = WalkTextRecordA{0, 0, tReplacedText.c_str(), CheckedCast<int32_t>(tReplacedText.size()), 0};
    // The host's stack is written through the internal PageTextStack layout, so the two types must
    // agree on the fields set below.
    auto& record = *reinterpret_cast<PageTextStack*>(stack);
    record.text = tReplacedText.c_str();
    record.textLength = tReplacedRecord.length;
    record.recordsA = &tReplacedRecord;
    // The stack describes the new text as a single record; for "abc" both textLength and the
    // record's length are 3.
    record.recordCount = 1;
    return -1;
}

// Position 0 is accepted and negative ones are refused before the page is looked at. Nothing is
// handed back but the status, so the thread's record of the last first-string replacement stays
// valid.
int32_t ReplaceNth(TRuzuvAduDoc& doc, int32_t n, const std::string& text, const char* op) {
    if (n < 0) return BadValue(doc, op);
    if (!doc.CurrentPagePtr()) return NoPage(doc, op);
    if (!ReplaceNthPageText(doc, n, text)) return WrongState(doc, op, "The page has no such string!");
    return -1;
}

}  // namespace

ZORVA_API int32_t pdfReplacePageTextA(void* pdf, const char* text, ZorvaTextStack* stack) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ReplaceFirst(doc, BytesFromHost(text), stack, "ReplacePageText");
    });
}

ZORVA_API int32_t pdfReplacePageTextExA(void* pdf, const char* text, ZorvaTextStack* stack) {
    return pdfReplacePageTextA(pdf, text, stack);
}

ZORVA_API int32_t pdfReplacePageTextExW(void* pdf, const uint16_t* text, ZorvaTextStack* stack) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Null is refused before the conversion; the 8-bit form has no such test and leaves null
        // to BytesFromHost.
        if (!text) return NullString(doc, "ReplacePageTextEx");
        // The replacement works on 8-bit strings, so the stack also receives the narrowed text,
        // not the host's UTF-16.
        return ReplaceFirst(doc, WideToNarrow(U16FromHost(text)), stack, "ReplacePageTextEx");
    });
}

ZORVA_API int32_t pdfReplacePageTextNthA(void* pdf, int32_t n, const char* text) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ReplaceNth(doc, n, BytesFromHost(text), "ReplacePageTextNth");
    });
}

ZORVA_API int32_t pdfReplacePageTextNthW(void* pdf, int32_t n, const uint16_t* text) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!text) return NullString(doc, "ReplacePageTextNth");
        return ReplaceNth(doc, n, WideToNarrow(U16FromHost(text)), "ReplacePageTextNth");
    });
}
