// Operator edits of a parsed page and writing them back.

#include "content/psr_edit.h"

#include <algorithm>
#include <stdexcept>

#include "content/psr_context.h"
#include "content/psr_serialize.h"
#include "content/template_forms.h"
#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "document/render_sync.h"
#include "foundation/content_writer.h"

namespace zorva {

namespace {

// The first and last operator behind an index: a record's range while the
// index names a record, else that single operator.
bool ResolveRange(const PSRContext& ctx, int32_t index, size_t& first, size_t& last) {
    if (ctx.page <= 0 || index < 0) return false;
    const size_t n = ctx.program.size();
    if (static_cast<size_t>(index) < ctx.recFirstOp.size()) {
        const int32_t f = ctx.recFirstOp[index];
        const int32_t l = ctx.recLastOp[index];
        if (f < 0 || l < 0 || static_cast<size_t>(l) >= n || f > l) return false;
        first = static_cast<size_t>(f);
        last = static_cast<size_t>(l);
        return true;
    }
    if (static_cast<size_t>(index) >= n) return false;
    first = last = static_cast<size_t>(index);
    return true;
}

// The program as text becomes the pending edit. The text is built before
// anything is stored, so a failure leaves the previous edit in place.
void Commit(PSRContext& ctx) {
    int64_t importedLength = -1;
    std::string text;
    const int64_t split = ctx.importedOps;
    if (split >= 0 && static_cast<size_t>(split) <= ctx.program.size()) {
        // Both parts are written alike, one line per operator, so the two
        // texts joined are the text of the whole program.
        const auto mid = ctx.program.begin() + static_cast<std::ptrdiff_t>(split);
        text = PsrSerProgram(std::vector<PsrOp>(ctx.program.begin(), mid));
        importedLength = static_cast<int64_t>(text.size());
        text += PsrSerProgram(std::vector<PsrOp>(mid, ctx.program.end()));
    } else {
        text = PsrSerProgram(ctx.program);
    }
    ctx.editedContent = std::move(text);
    ctx.editedPage = ctx.page;
    ctx.hasEdit = true;
    ctx.editedImportedLength = importedLength;
}

// Keeps the count of copied operators right when one is inserted before
// position p.
void NoteInsert(PSRContext& ctx, size_t p) {
    if (ctx.importedOps >= 0 && static_cast<int64_t>(p) < ctx.importedOps) ++ctx.importedOps;
}

PsrOp NewOp(const char* keyword) {
    PsrOp op;
    op.op = keyword;
    return op;
}

}  // namespace

bool PsrDeleteOperator(PSRContext& ctx, int32_t index) {
    size_t first = 0, last = 0;
    if (!ResolveRange(ctx, index, first, last)) return false;
    if (ctx.importedOps >= 0) {
        const int64_t end = static_cast<int64_t>(last) + 1;
        const int64_t begin = static_cast<int64_t>(first);
        if (begin < ctx.importedOps) ctx.importedOps -= std::min(end, ctx.importedOps) - begin;
    }
    ctx.program.erase(ctx.program.begin() + static_cast<std::ptrdiff_t>(first),
                      ctx.program.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    Commit(ctx);
    return true;
}

bool PsrTransformOp(PSRContext& ctx, int32_t index, double a, double b, double c, double d, double e,
                    double f) {
    size_t first = 0, last = 0;
    if (!ResolveRange(ctx, index, first, last)) return false;
    std::vector<PsrOp>& program = ctx.program;
    // A range that starts or ends inside a text object takes the whole
    // object, so the new q ... Q never splits BT ... ET.
    // An ET named itself belongs to the object it ends: the search starts
    // before it, where a plain reading would stop at once and put q and cm
    // inside the text object.
    const size_t from = program[first].op == "ET" && first > 0 ? first : first + 1;
    for (size_t i = from; i-- > 0;) {
        if (program[i].op == "ET") break;
        if (program[i].op == "BT") {
            first = i;
            break;
        }
    }
    if (program[last].op != "ET") {
        for (size_t i = last + 1; i < program.size(); ++i) {
            if (program[i].op == "BT") break;
            if (program[i].op == "ET") {
                last = i;
                break;
            }
        }
    }
    program.insert(program.begin() + static_cast<std::ptrdiff_t>(last) + 1, NewOp("Q"));
    NoteInsert(ctx, last + 1);
    PsrOp cm = NewOp("cm");
    for (double v : {a, b, c, d, e, f}) {
        PsrOperand o;
        o.kind = kPsrNumber;
        o.num = v;
        cm.operands.push_back(o);
    }
    std::vector<PsrOp> head;
    head.push_back(NewOp("q"));
    head.push_back(std::move(cm));
    program.insert(program.begin() + static_cast<std::ptrdiff_t>(first), head.begin(), head.end());
    NoteInsert(ctx, first);
    NoteInsert(ctx, first);
    Commit(ctx);
    return true;
}

bool PsrHasPendingEdit(const PSRContext& ctx) {
    return (ctx.hasEdit && ctx.editedPage >= 1) || (!ctx.editedForms.empty() && ctx.editedFormsPage >= 1);
}

bool PsrWriteToPage(TRuzuvAduDoc& doc, PSRContext& ctx) {
    const bool forms = !ctx.editedForms.empty() && doc.GetPagePtr(ctx.editedFormsPage) != nullptr;
    if (!(ctx.hasEdit && ctx.editedPage >= 1) && !forms) return false;
    if (ctx.hasEdit && ctx.editedPage >= 1) {
        TRuzuvAduPage* page = doc.GetPagePtr(ctx.editedPage);
        if (!page) return false;
        MaterializeImportedPage(&doc, page);
        std::string copy = ctx.editedContent;
        RuzuvAduContent* writer = page->EnsureOwnContent();
        writer->Buffer() = std::move(copy);
        if (page->imported) {
            // The copied part ends where the edit says; without a known split
            // the whole edited text reads as copied content.
            page->importedContentLength = ctx.editedImportedLength >= 0
                                              ? static_cast<uint64_t>(ctx.editedImportedLength)
                                              : static_cast<uint64_t>(writer->Buffer().size());
        }
        page->NoteChange();
        InvalidateRenderCache(doc);
        ctx.hasEdit = false;
    }
    if (forms) {
        // The forms live in the pool, so a save writes them as edited.
        for (const auto& [pool, text] : ctx.editedForms)
            StorePoolForm(doc, ctx.editedFormsPage - 1, pool, text);
        ctx.editedForms.clear();
    }
    return true;
}

int64_t PsrEditBaseSplit(TRuzuvAduDoc& doc, const PSRContext& ctx, size_t baseSize) {
    if (ctx.hasEdit && ctx.editedPage == ctx.page) return ctx.editedImportedLength;
    const TRuzuvAduPage* page = doc.GetPagePtr(ctx.page);
    if (!page || !page->imported) return -1;
    return static_cast<int64_t>(std::min<uint64_t>(page->importedContentLength, baseSize));
}

void PsrCommitText(PSRContext& ctx, std::string text, int64_t importedLength) {
    // One page's edits are pending at a time, its forms' included.
    if (ctx.editedFormsPage != ctx.page) ctx.editedForms.clear();
    ctx.editedContent = std::move(text);
    ctx.editedPage = ctx.page;
    ctx.hasEdit = true;
    ctx.editedImportedLength = importedLength;
}

void PsrCommitForm(PSRContext& ctx, uint32_t pool, std::string text) {
    if (ctx.editedFormsPage != ctx.page) ctx.editedForms.clear();
    if (ctx.hasEdit && ctx.editedPage != ctx.page) ctx.hasEdit = false;
    ctx.editedFormsPage = ctx.page;
    ctx.editedForms[pool] = std::move(text);
}

int32_t PsrAddAltFont(PSRContext& ctx, std::string name) {
    ctx.altFonts.push_back(std::move(name));
    if (ctx.altFonts.size() > static_cast<size_t>(INT32_MAX)) throw std::length_error("alternative fonts");
    ctx.altFontCount = static_cast<int32_t>(ctx.altFonts.size());
    return ctx.altFontCount;
}

bool PsrChangeAltFont(PSRContext& ctx, int32_t n) {
    if (n <= 0 || n > ctx.altFontCount) return false;
    ctx.altFont = n;
    return true;
}

}  // namespace zorva
