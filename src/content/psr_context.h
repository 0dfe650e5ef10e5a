#pragma once

// The parser context of the psr* exports: one page taken apart into its
// operators, its text runs and the public records handed to the host, with
// the selection and the pending edit that the editing calls work on. Edits
// never touch the page; they leave content text here until it is written
// back.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/psr_records.h"
#include "content/template_forms.h"
#include "content/text_runs.h"
#include "foundation/zorva_memory.h"
#include "reader/psr_content.h"

namespace zorva {

class TRuzuvAduDoc;

class PSRContext : public ZObject {
public:
    PSRContext() = default;
    // Clears GLastPsrCtx when it names this context, so no later call can
    // reach a destroyed one through it.
    ~PSRContext() override;

    // Empties the selection; returns -1 as the exports do.
    int32_t ClearSel();
    // Frees every record block and empties the record lists.
    void ClearOps();
    // A new zero-filled block of max(n, 1) bytes that stays put until the
    // next ClearOps.
    uint8_t* AllocRaw(size_t n);
    // The content a text edit starts from: the pending edit of the parsed
    // page, else that page's content. False without a parsed page or when
    // the page is gone.
    bool EditBase(TRuzuvAduDoc& doc, std::string& text);
    // Fills ops, recFirstOp and recLastOp from program and runs, and points
    // content at the records.
    void BuildContentOps(PsrContentRec& content, int32_t flags);

    std::vector<PsrTextRun> runs;
    int32_t page = 0;
    std::u16string extractedText;
    std::u16string returnedText;
    // Every text a search handed out; entries are never removed, so their
    // buffers stay valid as long as the context.
    std::deque<std::u16string> foundTexts;
    bool hasSel = false;
    int32_t selFirstRun = -1;
    int32_t selFirstChar = 0;
    int32_t selLength = 0;
    bool selSpansRuns = false;
    int32_t selLastRun = -1;
    int32_t selLastEnd = 0;
    bool aborted = false;
    std::string editedContent;
    int32_t editedPage = 0;
    bool hasEdit = false;
    std::vector<PsrOp> program;
    std::vector<std::string> altFonts;
    int32_t altFontCount = 0;
    int32_t altFont = 0;
    std::vector<PsrContentOpRec> ops;
    std::vector<std::unique_ptr<uint8_t[]>> rawBlocks;
    std::vector<int32_t> recFirstOp;
    std::vector<int32_t> recLastOp;

    // An imported page keeps the content copied from its file apart from
    // what was drawn on it later (the two name resources differently when
    // it is written). The operators of the copied part lead program; this
    // counts them, -1 when the page makes no such split. Edits keep it up
    // to date so the split survives writing back.
    int64_t importedOps = -1;
    // The length of the copied part inside editedContent, -1 for none.
    int64_t editedImportedLength = -1;

    // The forms of the pool the parsed page draws (a page imported whole
    // shows all its text through one), and for each run the form whose
    // content shows it, -1 for the page's own. Their runs follow the page's.
    std::vector<DrawnForm> forms;
    std::vector<int32_t> runForm;
    // Text edits of those forms waiting for psrWriteToPage, by pool entry;
    // they belong to page editedFormsPage, as editedContent to editedPage.
    std::map<uint32_t, std::string> editedForms;
    int32_t editedFormsPage = 0;
    // The content a text edit of the form in pool entry pool starts from:
    // its pending edit for the parsed page, else the pool's. False when the
    // entry holds no form content.
    bool FormBase(TRuzuvAduDoc& doc, uint32_t pool, std::string& text) const;
};

// The runs that form shows from its content text, in the page's user space,
// its fonts read as the import file's own; program gets the parsed content.
std::vector<PsrTextRun> PsrFormRuns(TRuzuvAduDoc& doc, int32_t pageIndex, const DrawnForm& form,
                                    const std::string& content, std::vector<PsrOp>& program);

// The context last parsed or searched; read by the one export that takes
// no context handle. Null when none, or when that context was deleted.
extern PSRContext* GLastPsrCtx;

// Resolves a host handle to a parser context; null for anything else.
PSRContext* FindPsrContext(const void* handle);

// Registers a new context and returns its handle.
const void* CreatePsrContext();
// Deletes the context a handle names; other handles are ignored.
void DeletePsrContext(const void* handle);

// Takes page pageNum (1-based) of the document apart into the context and
// fills content. option not null asks for zero path boxes. False on any
// refusal; content then holds count 0 and a null pointer.
bool PsrParsePage(TRuzuvAduDoc& doc, PSRContext& ctx, bool option, int32_t pageNum, int32_t flags,
                  PsrContentRec& content);

// Clears the selection, the pending edit and the abort flag.
void PsrReset(PSRContext& ctx);

}  // namespace zorva
