#pragma once

// Codes and class flags of the document's error channel, and the small
// helpers every operation uses to report a refusal. A report is
// "<Operation>: <reason>"; the operation's name is the export's without
// its "pdf" prefix and its A/W suffix.

#include <cstdint>
#include <string>
#include <string_view>

#include "document/doc.h"

namespace zorva {

// Class bits of the flags (the error mode filters by them).
inline constexpr int32_t kErrClassFont = 0x02000000;      // font selection, writer notices
inline constexpr int32_t kErrClassState = 0x04000000;     // wrong state or call order
inline constexpr int32_t kErrClassArgument = 0x08000000;  // invalid arguments and handles
inline constexpr int32_t kErrClassFontFile = 0x10000000;  // font files that cannot be read
inline constexpr int32_t kErrClassFile = 0x40000000;      // files and data that cannot be opened

// Codes.
inline constexpr int32_t kErrGeneral = 1;
inline constexpr int32_t kErrOpenPage = 3;
inline constexpr int32_t kErrCannotOpenFile = 6;
inline constexpr int32_t kErrInvalidValue = 15;
inline constexpr int32_t kErrNoOpenPage = 19;
inline constexpr int32_t kErrNoOpenPath = 20;
inline constexpr int32_t kErrInvalidHandle = 40;
inline constexpr int32_t kErrNullString = 50;
inline constexpr int32_t kErrNotInitialized = 131;

// Reports "<op>: <reason>" and returns false, so a check reads
// `if (bad) return Refuse(doc, ...);`.
inline bool Refuse(TRuzuvAduDoc& doc, int32_t code, int32_t flags, std::string_view op,
                   std::string_view reason) {
    std::string message(op);
    message += ": ";
    message += reason;
    doc.RaiseErrorSimple(code, flags, message);
    return false;
}

// "<op>: Invalid value!" (code 15, argument class); always false.
inline bool RefuseInvalid(TRuzuvAduDoc& doc, std::string_view op) {
    return Refuse(doc, kErrInvalidValue, kErrClassArgument, op, "Invalid value!");
}

// "<op>: No open page!" (code 19, state class): drawing or text without a page.
inline bool RefuseNoPage(TRuzuvAduDoc& doc, std::string_view op) {
    return Refuse(doc, kErrNoOpenPage, kErrClassState, op, "No open page!");
}

// "<op>: Open page detected! Close it with pdfEndPage" (code 3, state
// class): a call that works only while no page is open says how to get there.
inline bool RefuseOpenPage(TRuzuvAduDoc& doc, std::string_view op) {
    return Refuse(doc, kErrOpenPage, kErrClassState, op, "Open page detected! Close it with pdfEndPage");
}

// "<op>: No open document!" (code 19, state class): a call that needs an
// open document.
inline bool RefuseNoDocument(TRuzuvAduDoc& doc, std::string_view op) {
    return Refuse(doc, kErrNoOpenPage, kErrClassState, op, "No open document!");
}

// "<op>: Invalid handle!" (code 40, argument class): a handle of one of the
// document's tables that names nothing.
inline bool RefuseHandle(TRuzuvAduDoc& doc, std::string_view op) {
    return Refuse(doc, kErrInvalidHandle, kErrClassArgument, op, "Invalid handle!");
}

// "<op>: Invalid page number!" (code 15, argument class).
inline bool RefusePage(TRuzuvAduDoc& doc, std::string_view op) {
    return Refuse(doc, kErrInvalidValue, kErrClassArgument, op, "Invalid page number!");
}

// "<op>: Invalid index!" (code 15, argument class).
inline bool RefuseIndex(TRuzuvAduDoc& doc, std::string_view op) {
    return Refuse(doc, kErrInvalidValue, kErrClassArgument, op, "Invalid index!");
}

// "<op>: String length or value cannot be null!" (code 50, argument class).
inline bool RefuseEmpty(TRuzuvAduDoc& doc, std::string_view op) {
    return Refuse(doc, kErrNullString, kErrClassArgument, op, "String length or value cannot be null!");
}

// The operation's name for an export's name: "pdfWriteTextA" gives
// "WriteText". A trailing A or W is the text form only after a lower-case
// letter or digit ("pdfSetPDFA" keeps its A).
inline std::string_view OperationName(std::string_view exportName) {
    if (exportName.substr(0, 3) == "pdf" || exportName.substr(0, 3) == "fnt") exportName.remove_prefix(3);
    if (exportName.size() >= 2) {
        const char last = exportName.back();
        const char before = exportName[exportName.size() - 2];
        const bool lowerOrDigit = (before >= 'a' && before <= 'z') || (before >= '0' && before <= '9');
        if ((last == 'A' || last == 'W') && lowerOrDigit) exportName.remove_suffix(1);
    }
    return exportName;
}

}  // namespace zorva
