#pragma once

// The static XFA engine run of a document: its "template" and "datasets"
// packets become a template tree and a data tree, the form is laid out,
// paginated and, when drawing, appended to the document as pages (with
// AcroForm widgets over its fields in render mode 1). Everything a run
// builds is freed before it returns. Runs take their settings from the
// document they render, so runs on two documents may overlap in time.

#include <cstdint>
#include <string>
#include <string_view>

#include "xfa/xfa_script_seam.h"

namespace zorva {

class TRuzuvAduDoc;

// Error codes of a run; each has its text (XfaEngineErrorText).
inline constexpr int32_t kXfaErrNoDocument = -1;
inline constexpr int32_t kXfaErrNoTemplate = -2;
inline constexpr int32_t kXfaErrTemplateNotXml = -3;
inline constexpr int32_t kXfaErrNoRootSubform = -4;
inline constexpr int32_t kXfaErrAppendPage = -5;
inline constexpr int32_t kXfaErrNoFlowRoot = -6;
inline constexpr int32_t kXfaErrNoPageArea = -7;
// A template packet whose root element is not "template"; the exports answer
// kXfaErrTemplateNotXml with this code's own text.
inline constexpr int32_t kXfaErrRootNotTemplate = -8;

// "XFA render: " and what the code means.
std::string XfaEngineErrorText(int32_t code);

// The bytes of the first packet named `name` (any ASCII case, after the
// first ":" of the stored name); false when there is none.
bool FindXfaPacket(TRuzuvAduDoc& doc, std::string_view name, std::string& bytes);

// One run: the page count, or a negative code. Draws when `draw` is set.
// Exceptions (out of memory, a calculate script's error) pass through.
int32_t XfaEngineRun(TRuzuvAduDoc& doc, bool draw, const XfaRunSettings& run);

// A run with the document's settings that draws, or only counts. A failed
// run leaves its text as the document's XFA last error and reports it
// (code 1, flags 0); so does an exception, which answers 0.
int32_t RenderForm(TRuzuvAduDoc& doc);
int32_t FormPageCount(TRuzuvAduDoc& doc);

}  // namespace zorva
