#pragma once

// Checks the text exports make before they touch the document: numbers a
// file can hold, and the state text needs. Each check that fails tells the
// host why on the error channel and answers false, so an export reads
// `if (!check) return failure;`.

#include <cstdint>
#include <string_view>

#include "document/doc.h"
#include "document/error_codes.h"
#include "foundation/pdf_limits.h"
#include "text/doc_fonts.h"

namespace zorva {

// Codes of the text refusals that have no code of their own elsewhere.
inline constexpr int32_t kErrNoActiveFont = kErrNotInitialized;
inline constexpr int32_t kErrTextNotWritten = kErrGeneral;

// Every value finite and within the bound; otherwise "<op>: Invalid value!".
template <class... D>
bool CheckTextNumbers(TRuzuvAduDoc& doc, std::string_view op, D... values) {
    if ((IsPdfCoordinate(values) && ...)) return true;
    return RefuseInvalid(doc, op);
}

// A value in [low, kMaxCoordinate] (or (low, ...] when lowOpen).
inline bool CheckTextAtLeast(TRuzuvAduDoc& doc, std::string_view op, double v, double low, bool lowOpen) {
    if (IsPdfCoordinate(v) && (lowOpen ? v > low : v >= low)) return true;
    return RefuseInvalid(doc, op);
}

inline bool CheckOpenDocument(TRuzuvAduDoc& doc, std::string_view op) {
    if (doc.content.open) return true;
    return RefuseNoDocument(doc, op);
}

// A surface to write on: an open document with a current page.
inline bool CheckTextPage(TRuzuvAduDoc& doc, std::string_view op) {
    if (doc.content.open && doc.content.currentPage >= 0 && doc.CurrentSurface()) return true;
    return RefuseNoPage(doc, op);
}

// Flowing text needs only a surface: a page, or a canvas open on one.
inline bool CheckFlowSurface(TRuzuvAduDoc& doc, std::string_view op) {
    if (doc.content.open && doc.CurrentSurface()) return true;
    return RefuseNoPage(doc, op);
}

// Flowing text wraps at a width: it must be above 0.
inline bool CheckFlowWidth(TRuzuvAduDoc& doc, std::string_view op, double width) {
    return CheckTextAtLeast(doc, op, width, 0, true);
}

inline bool CheckActiveFont(TRuzuvAduDoc& doc, std::string_view op) {
    if (doc.Part<DocFonts>().ActiveFontEntry()) return true;
    return Refuse(doc, kErrNoActiveFont, kErrClassState, op, "No active font!");
}

inline bool CheckTextGiven(TRuzuvAduDoc& doc, std::string_view op, bool empty) {
    if (!empty) return true;
    return RefuseEmpty(doc, op);
}

// Page, font and text, in the order a host would fix them.
inline bool CheckTextOutput(TRuzuvAduDoc& doc, std::string_view op, bool emptyText) {
    return CheckTextPage(doc, op) && CheckActiveFont(doc, op) && CheckTextGiven(doc, op, emptyText);
}

// A writer that still refused after the checks above: said, not silent.
inline bool TextNotWritten(TRuzuvAduDoc& doc, std::string_view op) {
    return Refuse(doc, kErrTextNotWritten, kErrClassState, op, "The text could not be written!");
}

}  // namespace zorva
