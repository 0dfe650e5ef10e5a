// The parser context: creation, deletion, parsing a page, reset.

#include "content/psr_context.h"

#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "content/page_text_area.h"
#include "content/text_providers.h"
#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "document/page_content_bytes.h"
#include "foundation/content_writer.h"
#include "text/text_output.h"

namespace zorva {

PSRContext* GLastPsrCtx = nullptr;

PSRContext::~PSRContext() {
    if (GLastPsrCtx == this) GLastPsrCtx = nullptr;
}

int32_t PSRContext::ClearSel() {
    hasSel = false;
    selFirstRun = -1;
    selFirstChar = 0;
    selLength = 0;
    selSpansRuns = false;
    selLastRun = -1;
    selLastEnd = 0;
    return -1;
}

void PSRContext::ClearOps() {
    rawBlocks.clear();
    ops.clear();
    recFirstOp.clear();
    recLastOp.clear();
}

uint8_t* PSRContext::AllocRaw(size_t n) {
    const size_t size = n < 1 ? 1 : n;
    rawBlocks.push_back(std::make_unique<uint8_t[]>(size));  // value-initialised: zero-filled
    return rawBlocks.back().get();
}

bool PSRContext::EditBase(TRuzuvAduDoc& doc, std::string& text) {
    text.clear();
    if (page <= 0) return false;
    if (hasEdit && editedPage == page) {
        text = editedContent;
        return true;
    }
    if (static_cast<size_t>(page) > doc.content.pages.size()) return false;
    return GetPageContentBytes(doc, page - 1, text);
}

bool PSRContext::FormBase(TRuzuvAduDoc& doc, uint32_t pool, std::string& text) const {
    if (editedFormsPage == page)
        if (auto it = editedForms.find(pool); it != editedForms.end()) {
            text = it->second;
            return true;
        }
    return ReadPoolForm(doc, pool, text);
}

std::vector<PsrTextRun> PsrFormRuns(TRuzuvAduDoc& doc, int32_t pageIndex, const DrawnForm& form,
                                    const std::string& content, std::vector<PsrOp>& program) {
    program = PsrContentParser(content).Parse();
    // The form is read where it is drawn: its matrix to the page leads it.
    std::vector<PsrOp> placed(1);
    placed[0].op = "cm";
    for (double v : form.ctm) {
        PsrOperand o;
        o.kind = kPsrNumber;
        o.num = v;
        placed[0].operands.push_back(o);
    }
    placed.insert(placed.end(), program.begin(), program.end());
    DecodeInFontFn pageDecode;
    AdvanceInFontFn pageAdvance;
    BuildTextProvidersH(doc, pageIndex, &pageDecode, &pageAdvance);
    auto fonts = std::make_shared<TemplateFontDecoder>(doc, pageIndex);
    const DecodeInFontFn decode = [fonts, pageDecode](const std::string& font, const std::string& bytes) {
        std::u16string text;
        if (fonts->Decode(font, bytes, text)) return text;
        return pageDecode(font, bytes);
    };
    const AdvanceInFontFn advance = [fonts, pageAdvance](const std::string& font, const std::string& bytes) {
        double a = 0;
        if (fonts->Advance(font, bytes, a)) return a;
        return pageAdvance(font, bytes);
    };
    // Forms it draws are runs of their own, each from its own content.
    return ExtractRuns(placed, DecodeBytesFn(), decode, advance, IsVerticalFn(), LookupFormFn());
}

PSRContext* FindPsrContext(const void* handle) { return ResolveHandleAs<PSRContext>(handle); }

const void* CreatePsrContext() {
    auto ctx = std::make_unique<PSRContext>();
    const void* handle = GHandleTable()->Register(ctx.get());
    if (!handle) return nullptr;
    ctx.release();
    return handle;
}

void DeletePsrContext(const void* handle) {
    PSRContext* ctx = FindPsrContext(handle);
    if (!ctx) return;
    GHandleTable()->Unregister(handle);
    delete ctx;
}

namespace {

// Enough for the distinct strings of a long page; a hostile page of ever
// new strings stops filling the memo there.
constexpr size_t kDecodeMemoEntries = 1 << 16;

// Where the content copied from an import file ends inside the program, as
// a count of its leading operators; -1 when the page makes no split.
int64_t ImportedOperatorCount(const TRuzuvAduPage& page, const std::string& content,
                              const std::vector<PsrOp>& program) {
    if (!page.imported) return -1;
    if (page.importedContentLength >= content.size()) return static_cast<int64_t>(program.size());
    const size_t split = static_cast<size_t>(page.importedContentLength);
    const size_t head = PsrContentParser(content.substr(0, split)).Parse().size();
    const size_t tail = PsrContentParser(content.substr(split)).Parse().size();
    // An operator cut in two by the split leaves the counts unequal; then
    // the whole page counts as copied, as the writer would read it.
    if (head + tail != program.size()) return static_cast<int64_t>(program.size());
    return static_cast<int64_t>(head);
}

}  // namespace

bool PsrParsePage(TRuzuvAduDoc& doc, PSRContext& ctx, bool option, int32_t pageNum, int32_t flags,
                  PsrContentRec& content) {
    content.count = 0;
    content.ops = nullptr;
    if (ctx.aborted) return false;
    if (pageNum < 1 || static_cast<size_t>(pageNum) > doc.content.pages.size()) return false;
    std::string text;
    if (!GetPageContentBytes(doc, pageNum - 1, text)) return false;
    ctx.program = PsrContentParser(text).Parse();
    ctx.importedOps = -1;
    if (const TRuzuvAduPage* page = doc.GetPagePtr(pageNum))
        ctx.importedOps = ImportedOperatorCount(*page, text, ctx.program);

    DecodeInFontFn fontDecode;
    AdvanceInFontFn advanceInFont;
    BuildTextProvidersH(doc, pageNum - 1, &fontDecode, &advanceInFont);
    // The same strings and codes come back many times on a page (every
    // code of a two-byte font is decoded once more on its own), and each
    // decode looks its font up afresh: answers are kept for the page.
    auto answers = std::make_shared<std::unordered_map<std::string, std::u16string>>();
    DecodeInFontFn decodeInFont = [fontDecode, answers](const std::string& font, const std::string& bytes) {
        std::string key;
        key.reserve(font.size() + 1 + bytes.size());
        key.append(font).push_back('\0');
        key.append(bytes);
        if (auto it = answers->find(key); it != answers->end()) return it->second;
        std::u16string text = fontDecode(font, bytes);
        if (answers->size() < kDecodeMemoEntries) answers->emplace(std::move(key), text);
        return text;
    };
    ctx.runs = ExtractRuns(ctx.program, DecodeBytesFn(), decodeInFont, advanceInFont, IsVerticalFn(),
                           LookupFormFn());
    ctx.runForm.assign(ctx.runs.size(), -1);
    // Text a page shows through the forms of the pool it draws (a page
    // imported whole shows all of it so) is found, replaced and deleted
    // there: each such form adds its runs, in drawing order.
    ctx.forms = FindDrawnForms(doc, pageNum - 1, text);
    for (size_t f = 0; f < ctx.forms.size(); ++f) {
        std::vector<PsrOp> formProgram;
        for (PsrTextRun& run :
             PsrFormRuns(doc, pageNum - 1, ctx.forms[f], ctx.forms[f].content, formProgram)) {
            ctx.runs.push_back(std::move(run));
            ctx.runForm.push_back(static_cast<int32_t>(f));
        }
    }

    const TextSettings& settings = doc.Part<TextOutput>().settings;
    const double sx = settings.extractScaleX, sy = settings.extractScaleY;
    if (sx != 1.0 || sy != 1.0) {
        // Positions along the run (charPos, advance) are scaled with x, so a
        // selection's box is measured in one space.
        for (PsrTextRun& run : ctx.runs) {
            run.x *= sx;
            run.xEnd *= sx;
            run.advance *= sx;
            for (double& p : run.charPos) p *= sx;
            run.y *= sy;
            run.size *= sy;
        }
    }
    ctx.page = pageNum;
    GLastPsrCtx = &ctx;
    ctx.ClearSel();
    ctx.BuildContentOps(content, option ? (flags | 0x40) : flags);
    return true;
}

void PsrReset(PSRContext& ctx) {
    ctx.ClearSel();
    ctx.hasEdit = false;
    ctx.editedContent.clear();
    ctx.editedPage = 0;
    ctx.editedImportedLength = -1;
    ctx.editedForms.clear();
    ctx.editedFormsPage = 0;
    ctx.aborted = false;
}

}  // namespace zorva
