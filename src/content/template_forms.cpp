/*
 * Finds the forms a page's content draws, and reads or replaces their decoded content in the pool
 * of imported objects. FindDrawnForms scans the page's text for Do operators while following the
 * matrix, resolves the name to a pool entry, reads it through ReadPoolForm and then scans the
 * form's own text the same way. The pool number it reports is what StorePoolForm takes to write
 * edited text back. A list gathered before an edit still holds the old content.
 */
#include "content/template_forms.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "content/imported_fonts.h"
#include "content/page_text_replace.h"
#include "content/text_runs.h"
#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "document/render_sync.h"
#include "document/work_report.h"
#include "import/object_importer.h"

namespace zorva {

// The form comes from the graphics resources, its text from decoding the stream against the pool.
// A stream that decodes to nothing resets form as well, so no half-filled result stays behind.
bool ReadImportedTemplate(TRuzuvAduDoc& doc, int32_t index, ImportedTemplateForm& form,
                          std::string& content) {
    content.clear();
    if (!doc.Part<GraphicsResources>().GetImportedTemplateFormH(index, form)) return false;
    const PdfImpRes ctx(nullptr, &doc.Part<ImportedObjects>());
    content = DecodedStream(ctx, form.stream);
    if (content.empty()) form = ImportedTemplateForm{};
    return !content.empty();
}

namespace {

using Matrix = std::array<double, 6>;

// a then b, row vectors: a point goes through a first.
Matrix Mul(const Matrix& a, const Matrix& b) {
    // Order matters: scaling by 2 and then moving by 10 gives {2,0,0,2,10,0}, so x = 3 lands on
    // 16. The other way round it would land on 26.
    return {a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3],        a[2] * b[0] + a[3] * b[2],
            a[2] * b[1] + a[3] * b[3], a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
}

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0'; }
bool IsDelimiter(char c) { return std::string_view("/[]<>(){}%").find(c) != std::string_view::npos; }

// A name token's bytes without the slash, #xx escapes read.
std::string NameOf(std::string_view token) {
    std::string out;
    for (size_t i = 1; i < token.size(); ++i) {
        // Both hex digits must be present and readable, else the # stays a plain character: /A#20B
        // becomes "A B", while /A#2G keeps all four characters.
        if (token[i] == '#' && i + 2 < token.size()) {
            unsigned v = 0;
            const auto r = std::from_chars(token.data() + i + 1, token.data() + i + 3, v, 16);
            if (r.ec == std::errc() && r.ptr == token.data() + i + 3) {
                out.push_back(static_cast<char>(v));
                i += 2;
                continue;
            }
        }
        out.push_back(token[i]);
    }
    return out;
}

// A Do of content: the name it draws, where it stands and the matrix in
// force there.
struct DoSite {
    std::string name;
    size_t pos = 0;
    Matrix ctm{};
};

// The Do operators of content in order, following q, Q and cm from ctm.
std::vector<DoSite> DoSites(std::string_view c, const Matrix& start) {
    std::vector<DoSite> sites;
    std::vector<Matrix> stack;
    Matrix ctm = start;
    // Holds the numeric operands, while operands counts all kinds; comparing the two shows whether
    // anything else stood among them.
    std::vector<double> numbers;
    size_t operands = 0;
    std::string name;
    size_t i = 0;
    while (i < c.size()) {
        const char ch = c[i];
        if (IsWhite(ch)) {
            ++i;
            continue;
        }
        if (const size_t opaque = OpaqueEnd(c, i); opaque != i) {
            // A comment may stand between operands and leaves them alone; any other skipped
            // stretch ends the pending operands as an operator would.
            if (ch != '%') operands = 0, numbers.clear(), name.clear();
            i = opaque;
            continue;
        }
        size_t j = i + 1;
        if (ch == '(') {
            j = LiteralEnd(c, i);
        } else if (ch == '<' && i + 1 < c.size() && c[i + 1] == '<') {
            j = ContentDictEnd(c, i);
        } else if (ch == '<') {
            j = HexEnd(c, i);
        } else if (ch == '[' || ch == ']' || ch == '{' || ch == '}' || ch == ')' || ch == '>') {
            // Array brackets and stray closers: the items inside count as
            // operands, which only blurs cm and Do, as a reader would.
        } else {
            while (j < c.size() && !IsWhite(c[j]) && !IsDelimiter(c[j])) ++j;
        }
        const std::string_view token = c.substr(i, j - i);
        const bool number = (ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == '.';
        if (ch == '/') {
            name = NameOf(token);
            ++operands;
        } else if (number) {
            double v = 0;
            // std::from_chars takes no leading plus sign, so it is stepped over. An unreadable
            // number still goes in as 0, which keeps the operand count right for cm.
            const char* first = token.data() + (ch == '+' ? 1 : 0);
            const auto r = std::from_chars(first, token.data() + token.size(), v);
            numbers.push_back(r.ec == std::errc() && std::isfinite(v) ? v : 0);
            ++operands;
        } else if (ch == '(' || ch == '<' || IsDelimiter(ch)) {
            ++operands;
        } else {
            if (token == "q" && stack.size() < 4096) {
                stack.push_back(ctm);
            } else if (token == "Q" && !stack.empty()) {
                ctm = stack.back();
                stack.pop_back();
            } else if (token == "cm" && operands == 6 && numbers.size() == 6) {
                // Exactly six operands, all numbers, are required: [1 0 0 1 5 5] cm counts eight
                // with its brackets and is ignored. The new matrix goes in front, so it acts
                // before the one in force.
                ctm = Mul({numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]}, ctm);
            } else if (token == "Do" && operands == 1 && !name.empty()) {
                sites.push_back({name, i, ctm});
            }
            operands = 0;
            numbers.clear();
            name.clear();
        }
        i = j;
    }
    return sites;
}

// A missing or short /Matrix gives the identity, the default for a form. Items may be references,
// so each is looked up; one that is no finite number counts as 0.
Matrix MatrixOf(const ImportedObjects& pool, const IPtr<IPdfDict>& dict) {
    Matrix m{1, 0, 0, 1, 0, 0};
    IPtr<IPdfArray> a = DynamicIPtrCast<IPdfArray>(pool.Lookup(dict->Get("Matrix")));
    if (!a || a->Count() < 6) return m;
    for (int32_t k = 0; k < 6; ++k) {
        const double v = PdfGetReal(pool.Lookup(a->Items(k)), 0);
        m[static_cast<size_t>(k)] = std::isfinite(v) ? v : 0;
    }
    return m;
}

// The pool form an /XObject dictionary names, by reference only: a form
// written inline has no entry of its own to store an edit in.
uint32_t FormInXObjects(const ImportedObjects& pool, const IPtr<IPdfDict>& resources,
                        const std::string& name) {
    if (!resources) return 0;
    IPtr<IPdfDict> xobjects = DynamicIPtrCast<IPdfDict>(pool.Lookup(resources->Get("XObject")));
    IPtr<IPdfObj> entry = xobjects ? xobjects->Get(name) : IPtr<IPdfObj>();
    // The dynamic_cast below is dereferenced unchecked and relies on this test. A result of 0
    // means "no form" and lets the caller try the next scope.
    if (!entry || entry->Kind() != PdfObjKind::Ref) return 0;
    const uint32_t n = dynamic_cast<const IPdfRefNums*>(entry.get())->RefObjNum();
    IPtr<IPdfStreamObj> stream = DynamicIPtrCast<IPdfStreamObj>(pool.PoolAt(n));
    if (!stream || PdfGetName(pool.Lookup(stream->Get("Subtype"))) != "Form") return 0;
    return n;
}

}  // namespace

bool ReadPoolForm(TRuzuvAduDoc& doc, uint32_t pool, std::string& content) {
    content.clear();
    const ImportedObjects& objects = doc.Part<ImportedObjects>();
    IPtr<IPdfStreamObj> stream = DynamicIPtrCast<IPdfStreamObj>(objects.PoolAt(pool));
    if (!stream) return false;
    const PdfImpRes ctx(nullptr, &objects);
    content = DecodedStream(ctx, stream);
    return !content.empty();
}

// Builds a new stream under the same pool number, so references to the form elsewhere in the pool
// reach the new text.
bool StorePoolForm(TRuzuvAduDoc& doc, int32_t pageIndex, uint32_t pool, const std::string& content) {
    ImportedObjects& objects = doc.Part<ImportedObjects>();
    IPtr<IPdfStreamObj> form = DynamicIPtrCast<IPdfStreamObj>(objects.PoolAt(pool));
    if (!form) return false;
    IPtr<IPdfStreamObj> stream = PdfStreamObj();
    for (int32_t k = 0; k < form->Count(); ++k) {
        const std::string key = form->KeyAt(k);
        // These three keys describe the old, encoded bytes; copied along, they would make a reader
        // decode plain text. The other keys, such as /Matrix and /Resources, go over unchanged.
        if (key != "Length" && key != "Filter" && key != "DecodeParms") stream->Put(key, form->ValAt(k));
    }
    stream->SetData(content.data(), content.size());
    objects.StoreObject(pool, stream);
    // GetPagePtr counts from 1, pageIndex from 0. Without such a page the form is still stored and
    // the render cache still dropped.
    if (TRuzuvAduPage* page = doc.GetPagePtr(pageIndex + 1)) page->NoteChange();
    InvalidateRenderCache(doc);
    return true;
}

std::vector<DrawnForm> FindDrawnForms(TRuzuvAduDoc& doc, int32_t pageIndex, const std::string& content) {
    std::vector<DrawnForm> forms;
    TRuzuvAduPage* page = doc.GetPagePtr(pageIndex + 1);
    if (!page) return forms;
    const ImportedObjects& pool = doc.Part<ImportedObjects>();
    GraphicsResources& graphics = doc.Part<GraphicsResources>();
    IPtr<IPdfDict> pageResources;
    if (page->imported) {
        const uint32_t res = page->ImportedResLocal();
        if (res > 0) pageResources = DynamicIPtrCast<IPdfDict>(pool.PoolAt(res));
    }
    // Entries go in before their form is read, so one that can't be decoded isn't tried again at a
    // later Do.
    std::set<uint32_t> seen;
    std::vector<uint32_t> chain;  // the forms being walked, outermost first
    // Depth first, so each form's own forms follow it as they are drawn.
    struct Frame {
        int32_t self;  // -1: the page
        int32_t depth;
    };
    // Names are looked up in the drawing form's resources, then in those
    // of the forms and page around it: a form without resources of its own
    // takes its parent's, as readers do.
    auto visit = [&](auto&& self, const Frame& frame, std::string_view text, const Matrix& ctm,
                     const std::vector<IPtr<IPdfDict>>& scopes) -> void {
        if (frame.depth >= kTextFormDepthLimit) return;
        for (const DoSite& site : DoSites(text, ctm)) {
            uint32_t n = 0;
            Matrix matrix{1, 0, 0, 1, 0, 0};
            // Template aliases are matched for the page's own Do operators alone, and win over its
            // /XObject names. The page must list the alias and the template must be an imported
            // one.
            if (frame.self < 0) {
                const auto& used = page->templateAliases;
                const int32_t count = graphics.RenderTemplateCountH();
                for (int32_t t = 0; t < count && n == 0; ++t) {
                    ImportedTemplateForm form;
                    if (std::find(used.begin(), used.end(), site.name) == used.end() ||
                        graphics.graphics.templates[static_cast<size_t>(t)].alias != site.name ||
                        !graphics.GetImportedTemplateFormH(t, form))
                        continue;
                    n = static_cast<uint32_t>(
                        graphics.graphics.templates[static_cast<size_t>(t)].objectIndex);
                    matrix = form.matrix;
                }
            }
            for (auto scope = scopes.rbegin(); n == 0 && scope != scopes.rend(); ++scope) {
                n = FormInXObjects(pool, *scope, site.name);
                if (n != 0) matrix = MatrixOf(pool, DynamicIPtrCast<IPdfDict>(pool.PoolAt(n)));
            }
            // Has to come before the seen test: a form on the chain is in seen as well, so the
            // other order would drop a self-drawing form without the report.
            if (n != 0 && std::find(chain.begin(), chain.end(), n) != chain.end()) {
                WorkReport::Cut(WorkReport::DrawnInsideItself("form", site.name));
                continue;
            }
            if (n == 0 || !seen.insert(n).second) continue;
            DrawnForm form;
            form.pool = n;
            form.parent = frame.self;
            form.doPos = site.pos;
            // A point goes through the form's own matrix, then the one in force at the Do: halving
            // under a move by 100 gives {0.5,0,0,0.5,100,0}.
            form.ctm = Mul(matrix, site.ctm);
            if (!ReadPoolForm(doc, n, form.content)) continue;
            forms.push_back(std::move(form));
            const auto index = static_cast<int32_t>(forms.size() - 1);
            IPtr<IPdfStreamObj> stream = DynamicIPtrCast<IPdfStreamObj>(pool.PoolAt(n));
            std::vector<IPtr<IPdfDict>> inner = scopes;
            // A form without /Resources adds a null scope, which FormInXObjects answers with 0, so
            // its names fall through to the scopes around it. stream isn't null here, since
            // ReadPoolForm has just decoded the same entry.
            inner.push_back(DynamicIPtrCast<IPdfDict>(pool.Lookup(stream->Get("Resources"))));
            // Copies: the list grows while the form's text is walked.
            const std::string text = forms.back().content;
            const Matrix formCtm = forms.back().ctm;
            // The chain holds a form just while its own text is walked, so drawing it twice side
            // by side isn't taken for a cycle.
            chain.push_back(n);
            self(self, Frame{index, frame.depth + 1}, text, formCtm, inner);
            chain.pop_back();
        }
    };
    // The lambda gets itself as first argument so that it can recurse. Starting from the identity
    // makes the listed matrices end in the page's user space.
    visit(visit, Frame{-1, 0}, content, Matrix{1, 0, 0, 1, 0, 0}, std::vector<IPtr<IPdfDict>>{pageResources});
    return forms;
}

}  // namespace zorva
