/*
 * Keeps a tree of tagged elements as a flat table while a document is drawn, and writes the
 * matching BDC and EMC operators into page content. Opening an element appends a record and pushes
 * its position on a stack; closing pops it and ends the marked content on the page where it began.
 * Parents, the stack and the object references all hold table positions, so records are appended
 * but not removed or reordered until a reset empties everything together. When pages move or are
 * copied, the records are adjusted so that each still names the right page and MCIDs stay unique
 * there.
 */
#include "document/structure.h"

#include <algorithm>
#include <utility>

#include "document/doc.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "foundation/number_text.h"

namespace zorva {

namespace {

// A name's position is its type number (0 is "Art", 30 is "Span", 51 is "Sup"), so a name inserted
// in the middle would renumber every one after it.
constexpr std::string_view kStructTypes[] = {
    "Art",     "Artifact",  "Annot",     "BibEntry", "BlockQuote", "Caption", "Code",    "Div", "Document",
    "Figure",  "Form",      "Formula",   "H",        "H1",         "H2",      "H3",      "H4",  "H5",
    "H6",      "Index",     "Link",      "L",        "LI",         "LBody",   "Note",    "P",   "Part",
    "Quote",   "Reference", "Sect",      "Span",     "Table",      "TD",      "TH",      "TR",  "TOC",
    "TOCI",    "CL",        "Lbl",       "Ruby",     "Warichu",    "Abbr",    "Callout", "Dek", "Em",
    "LineNum", "Reason",    "Redaction", "Sidebar",  "Strong",     "Sub",     "Sup"};

constexpr int32_t kStructTypeCount = static_cast<int32_t>(std::size(kStructTypes));
static_assert(kStructTypeCount == 52);

// The element an ID or title goes to: the innermost open one, else the last.
StructElem* TagTarget(StructTables& st) {
    if (st.elems.empty()) return nullptr;
    // With element 0 open and its child 1 already closed, the target is 0; once both are closed it
    // is 1, the last record.
    const int32_t index =
        st.openStack.empty() ? static_cast<int32_t>(st.elems.size() - 1) : st.openStack.back();
    if (index < 0 || static_cast<size_t>(index) >= st.elems.size()) return nullptr;
    return &st.elems[index];
}

}  // namespace

std::string_view StructTypeName(int32_t type) {
    return type >= 0 && type < kStructTypeCount ? kStructTypes[type] : std::string_view("Span");
}

std::string StructTextFromU16(std::u16string_view text) {
    // One unit above FF switches the whole text to the wide form: U+00E9 alone gives the byte E9,
    // but together with U+20AC it gives FE FF 00 E9 20 AC. Empty text counts as narrow and stays
    // empty, without a byte order mark.
    const bool narrow = std::all_of(text.begin(), text.end(), [](char16_t u) { return u <= 0xFF; });
    std::string out;
    if (narrow) {
        for (char16_t u : text) out += static_cast<char>(u);
        return out;
    }
    out.reserve(2 + 2 * text.size());
    out += "\xFE\xFF";
    for (char16_t u : text) {
        out += static_cast<char>(u >> 8);
        out += static_cast<char>(u & 0xFF);
    }
    return out;
}

Structure::Structure(TRuzuvAduDoc& doc) : doc_(doc) {}

void Structure::OnReset() { tables = StructTables{}; }

bool Structure::OpenStructTagEx(int32_t type, const std::string& alt, const std::string& lang,
                                const std::string& expansion, const std::string& actualText,
                                bool noMarkedContent) {
    StructTables& st = tables;
    RuzuvAduContent* writer = nullptr;
    TRuzuvAduPage* page = nullptr;
    if (!noMarkedContent) {
        writer = doc_.EnsureCurrentContent();
        // Failing before any record is made leaves the table and the stack as they were, so the
        // caller has nothing to close.
        if (!writer) return false;
        // A template, pattern or group canvas is not page content: marked
        // content written there would be claimed by the page's parent tree
        // (once per placement), so such an element encloses none.
        if (!doc_.content.currentCanvas) page = doc_.CurrentPagePtr();
    }

    StructElem elem;
    elem.tag = StructTypeName(type);
    if (page) {
        const int32_t pageIndex = doc_.content.currentPage;
        elem.page = pageIndex;
        // The next MCID is the number of elements already recorded for this page: the third one
        // gets 2. This works because records are kept after closing, and twins made by
        // CopyPageElements count for the copy.
        elem.mcid = static_cast<int32_t>(
            std::count_if(st.elems.begin(), st.elems.end(),
                          [pageIndex](const StructElem& e) { return e.page == pageIndex; }));
        elem.openedOn = page;
    }
    // Read before the push below; afterwards the top of the stack would be the element itself.
    elem.parent = st.openStack.empty() ? -1 : st.openStack.back();
    elem.alt = alt;
    elem.lang = lang;
    elem.expansion = expansion;
    elem.actualText = actualText;
    st.elems.push_back(std::move(elem));
    st.openStack.push_back(static_cast<int32_t>(st.elems.size() - 1));

    if (page) {
        // The tag comes from the stored record because elem has been moved from.
        const StructElem& added = st.elems.back();
        writer->WriteRaw("/" + added.tag + " <</MCID " + IntToStr(added.mcid) + ">> BDC");
    }
    return true;
}

// The box goes to the element opened last, even if it is already closed, whereas an ID or title
// prefers the innermost open one.
void Structure::SetLastTagBBox(double x1, double y1, double x2, double y2) {
    StructTables& st = tables;
    if (st.elems.empty()) return;
    st.elems.back().hasBBox = true;
    st.elems.back().bbox = {x1, y1, x2, y2};
}

bool Structure::SetLastTagID(const std::string& id) {
    StructElem* target = TagTarget(tables);
    if (!target) return false;
    target->id = id;
    return true;
}

bool Structure::SetLastTagTitle(const std::string& title) {
    StructElem* target = TagTarget(tables);
    if (!target) return false;
    target->title = title;
    return true;
}

bool Structure::AddObjRefToStruct(uint32_t annot) {
    StructTables& st = tables;
    // Unlike an ID or title, an object reference needs an open element and does not fall back to
    // the last closed one.
    if (st.elems.empty() || st.openStack.empty()) return false;
    const int32_t top = st.openStack.back();
    if (top < 0 || static_cast<size_t>(top) >= st.elems.size()) return false;
    st.objRefs.push_back({top, annot});
    return true;
}

bool Structure::CloseStructTag() {
    StructTables& st = tables;
    if (st.openStack.empty()) return true;
    const int32_t top = st.openStack.back();
    const bool valid = top >= 0 && static_cast<size_t>(top) < st.elems.size();
    // An element without marked content has no EMC to write, so it is only popped. That also
    // covers one whose page was deleted while it was open, since FollowPages resets its MCID.
    if (!valid || st.elems[top].mcid < 0) {
        st.openStack.pop_back();
        return true;
    }
    // Without a surface the element stays on the stack, and the close can be repeated later.
    if (!doc_.EnsureCurrentContent()) return false;

    // The end goes where the opening went, so each page's content stays
    // balanced even when the element is closed while another page is open.
    StructElem& elem = st.elems[top];
    const auto& pages = doc_.content.pages;
    // The page may have been deleted since the opening, so the stored pointer is only compared
    // with the living pages before it is followed.
    const bool alive =
        std::any_of(pages.begin(), pages.end(), [&](const auto& p) { return p.get() == elem.openedOn; });
    if (elem.openedOn && alive)
        if (RuzuvAduContent* writer = elem.openedOn->Content()) {
            writer->WriteRaw("EMC");
            elem.openedOn->NoteChange();
        }
    // Cleared even if nothing could be written, so that UnendedOn no longer counts this element.
    elem.openedOn = nullptr;
    st.openStack.pop_back();
    return true;
}

bool Structure::AddRoleMapEntryH(const std::string& type, const std::string& standardType) {
    if (type.empty() || standardType.empty()) return false;
    tables.roleMap.push_back({type, standardType});
    return true;
}

bool Structure::AddClassMapEntryH(const std::string& className, const std::string& owner,
                                  const std::string& attribute, const std::string& value) {
    if (className.empty()) return false;
    // Only the class name is required. Entries are appended without merging, so one class can
    // carry several attributes.
    tables.classMap.push_back({className, owner, attribute, value});
    return true;
}

// With newIndex {0, -1, 1}, elements of page 1 lose their content and those of page 2 move to page
// 1. Indexes outside the list stay unchanged.
void Structure::FollowPages(const std::vector<int32_t>& newIndex) {
    for (StructElem& e : tables.elems) {
        if (e.page < 0 || static_cast<size_t>(e.page) >= newIndex.size()) continue;
        e.page = newIndex[e.page];
        if (e.page >= 0) continue;
        // Its content went with the page; the element stays as a container.
        e.mcid = -1;
        e.openedOn = nullptr;
    }
}

void Structure::CopyPageElements(int32_t source, int32_t copy) {
    std::vector<StructElem>& elems = tables.elems;
    // Fixed before the loop, so the twins appended below are not copied again.
    const size_t count = elems.size();
    // Position of each element's twin, so copied children hang under
    // copied parents; others keep the original's parent.
    std::vector<int32_t> twin(count, -1);
    for (size_t i = 0; i < count; ++i) {
        if (elems[i].page != source || elems[i].mcid < 0) continue;
        // A copy, not a reference: the push_back below may move the whole table.
        StructElem e = elems[i];
        e.page = copy;
        // A parent is recorded before its children, so its twin, if it has one, is known by now.
        // In a table of five, if 2 and 3 are on the source and 3 is a child of 2, the twins are 5
        // and 6, and 6 hangs under 5.
        if (e.parent >= 0 && static_cast<size_t>(e.parent) < count && twin[e.parent] >= 0)
            e.parent = twin[e.parent];
        e.id.clear();  // an identifier names one element
        // The copied content holds the source's BDC as it was; its EMC, if
        // still due, is owed to the copy as well.
        e.openedOn = e.openedOn ? doc_.GetPagePtr(copy + 1) : nullptr;
        twin[i] = static_cast<int32_t>(elems.size());
        elems.push_back(std::move(e));
    }
}

// Matches by page pointer, not by index or open stack, so twins from CopyPageElements count too
// although they were never pushed on the stack.
int32_t Structure::UnendedOn(const TRuzuvAduPage* page) const {
    if (!page) return 0;
    return static_cast<int32_t>(std::count_if(tables.elems.begin(), tables.elems.end(),
                                              [page](const StructElem& e) { return e.openedOn == page; }));
}

}  // namespace zorva
