#pragma once

// Operator edits of a parsed page: deleting operators, wrapping them in a
// matrix, writing the edited program back to the page, and the list of
// alternative fonts.

#include <cstdint>
#include <string>

namespace zorva {

class PSRContext;
class TRuzuvAduDoc;

// Erases the operators behind record index (or operator index, past the
// records) and keeps the program's text as the pending edit. False when
// nothing was parsed or the index names nothing.
bool PsrDeleteOperator(PSRContext& ctx, int32_t index);
// Puts the operators behind index, grown to whole text objects where they
// begin or end inside one, between "q a b c d e f cm" and "Q".
bool PsrTransformOp(PSRContext& ctx, int32_t index, double a, double b, double c, double d, double e,
                    double f);
// A text or operator edit waits for PsrWriteToPage, of the page or of a
// form it draws.
bool PsrHasPendingEdit(const PSRContext& ctx);
// Stores the pending edit in its page, and the pending edits of the forms
// it draws in the pool. False without one, or when its page is gone; the
// edit then stays pending.
bool PsrWriteToPage(TRuzuvAduDoc& doc, PSRContext& ctx);

// Where the part an imported page copied from its file ends inside the
// edit base of size baseSize (see PSRContext::EditBase); -1 when the page
// makes no such split.
int64_t PsrEditBaseSplit(TRuzuvAduDoc& doc, const PSRContext& ctx, size_t baseSize);
// Content text made by a text edit becomes the pending edit of the parsed
// page, with the split moved along by the edit (-1 for none).
void PsrCommitText(PSRContext& ctx, std::string text, int64_t importedLength);

// Content text made by a text edit of the parsed page's form in pool entry
// pool becomes that form's pending edit.
void PsrCommitForm(PSRContext& ctx, uint32_t pool, std::string text);

// Appends a name and returns the new number of alternative fonts.
int32_t PsrAddAltFont(PSRContext& ctx, std::string name);
// Chooses alternative font n (1-based); false for a number not in the list.
bool PsrChangeAltFont(PSRContext& ctx, int32_t n);

}  // namespace zorva
