#include "xfa/xfa_engine.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "document/doc.h"
#include "forms/xfa_packets.h"
#include "foundation/strings.h"
#include "foundation/xml_tree.h"
#include "xfa/xfa_bind.h"
#include "xfa/xfa_draw.h"
#include "xfa/xfa_layout.h"
#include "xfa/xfa_node.h"
#include "xfa/xfa_pagination.h"
#include "xfa/xfa_script_host.h"
#include "xfa/xfa_widgets.h"

namespace zorva {
namespace {

constexpr const char* kPrefix = "XFA render: ";

// The page size of a single-page form when its root subform gives none.
constexpr double kLetterWidth = 612;
constexpr double kLetterHeight = 792;

double MeasureOr(const TXfaMeasure& m, double fallback) { return m.valid ? m.ToPt(0) : fallback; }

// An occur maximum read as a C integer: blanks and a sign first, digits,
// anything after them ignored; false when no digit follows.
bool LeadingInteger(std::string_view text, int64_t& value) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (value < 1000000) value = value * 10 + (text[i] - '0');  // only "2 or more" matters
    if (negative) value = -value;
    return true;
}

// Two or more page areas, or one that may repeat (an occur max of 2 or
// more, or unbounded as a negative max), make a form span pages.
bool SpansPages(const XfaNode* pageSet) {
    if (!pageSet) return false;
    std::vector<const XfaNode*> areas;
    for (const auto& child : pageSet->children)
        if (child->cls == TXfaClass::PageArea) areas.push_back(child.get());
    if (areas.size() >= 2) return true;
    if (areas.size() != 1) return false;
    const XfaNode* occur = areas[0]->FindChildCls(TXfaClass::Occur);
    int64_t max = 1;
    if (!LeadingInteger(occur ? occur->AttrOr("max", "1") : std::string("1"), max)) return false;
    return max >= 2 || max < 0;
}

// The placeable children of a page area (footers, page headers) at their own
// place on the page, ahead of the content so that content paints over them.
void AddPageAreaContent(const XfaNode* area, int32_t page, XmlNode* dataRoot, const XfaRunSettings& run,
                        TXfaLayoutBox& pageBox) {
    if (!area) return;
    std::vector<TXfaLayoutBox> boxes;
    for (const auto& child : area->children) {
        const XfaNode* node = child.get();
        if (!XfaIsPlaceableCls(node->cls) || XfaIsSkippedPresence(node->presence)) continue;
        boxes.push_back(XfaLayoutNodeAt(node, MeasureOr(node->x, 0), MeasureOr(node->y, 0), dataRoot,
                                        dataRoot, page, run));
    }
    for (TXfaLayoutBox& box : pageBox.children) boxes.push_back(std::move(box));
    pageBox.children = std::move(boxes);
}

// A form on one page: inside a page set, the page area gives the page size
// and the root subform sits in its content area, whose corner is measured
// from the page's top-left; without one the root subform's own size and
// place count, letter size standing in for what it lacks.
TXfaLayoutBox SinglePage(const XfaNode& root, const XfaNode& rootSubform, XmlNode* dataTree,
                         const XfaRunSettings& run) {
    const XfaNode* pageSet = rootSubform.FindChildCls(TXfaClass::PageSet);
    const XfaNode* area = pageSet ? pageSet->FindChildCls(TXfaClass::PageArea) : nullptr;
    TXfaLayoutBox page;
    if (!area) {
        page.children.push_back(XfaLayoutPositioned(&root, dataTree, kLetterWidth, kLetterHeight, run));
        page.w = page.children.back().w > 0 ? page.children.back().w : kLetterWidth;
        page.h = page.children.back().h > 0 ? page.children.back().h : kLetterHeight;
        return page;
    }
    const TXfaResolvedPageArea resolved = XfaResolvePageArea(area);
    XmlNode* dataRoot = XfaDataRootOf(dataTree);
    page.w = resolved.pageWidth;
    page.h = resolved.pageHeight;
    page.children.push_back(XfaLayoutNodeAt(&rootSubform, resolved.contentX + MeasureOr(rootSubform.x, 0),
                                            resolved.contentY + MeasureOr(rootSubform.y, 0), dataRoot,
                                            dataRoot, 0, run));
    AddPageAreaContent(area, 0, dataRoot, run, page);
    return page;
}

bool IsFlowLayout(TXfaLayoutKind kind) { return kind == TXfaLayoutKind::Tb || kind == TXfaLayoutKind::LrTb || kind == TXfaLayoutKind::RlTb; }

// The page boxes of a form that spans pages, or a negative code.
int32_t PaginatedPages(const XfaNode& rootSubform, XmlNode* dataTree, const XfaRunSettings& run,
                       std::vector<TXfaLayoutBox>& pages) {
    XmlNode* dataRoot = XfaDataRootOf(dataTree);
    XmlNode* dataContext = XfaResolveContainerChildCtx(&rootSubform, dataRoot, dataRoot);
    const XfaNode* flow = nullptr;
    for (const auto& child : rootSubform.children)
        if (XfaIsPlaceableCls(child->cls) && IsFlowLayout(child->layout)) {
            flow = child.get();
            break;
        }
    if (!flow) return kXfaErrNoFlowRoot;
    const XfaNode* leader = nullptr;
    const XfaNode* trailer = nullptr;
    XfaResolveOverflow(flow, &rootSubform, leader, trailer);
    TXfaPaginator paginator(rootSubform.FindChildCls(TXfaClass::PageSet));
    paginator.Init();
    paginator.OpenFirstPage();
    if (paginator.pageCount == 0) return kXfaErrNoPageArea;
    paginator.SetOverflow(leader, trailer, leader ? MeasureOr(leader->h, 0) : 0, trailer ? MeasureOr(trailer->h, 0) : 0);

    std::vector<TXfaLayoutBox> placed;
    for (const auto& child : rootSubform.children) {
        const XfaNode* node = child.get();
        if (!XfaIsPlaceableCls(node->cls) || XfaIsSkippedPresence(node->presence) || node == flow || node == leader ||
            node == trailer)
            continue;
        placed.push_back(XfaLayoutNodeAt(node, MeasureOr(node->x, 0), MeasureOr(node->y, 0), dataRoot, dataContext, 0, run));
    }
    std::vector<TXfaLayoutBox> flowed = XfaLayoutRowsPaginated(
        flow, dataRoot, XfaResolveContainerChildCtx(flow, dataRoot, dataContext), paginator, run);
    for (int32_t j = 0; j < paginator.pageCount; ++j) {
        const TXfaResolvedPageArea area = paginator.PageAreaAt(j);
        TXfaLayoutBox page;
        page.page = j;
        page.w = area.pageWidth;
        page.h = area.pageHeight;
        AddPageAreaContent(area.pageArea, j, dataRoot, run, page);
        pages.push_back(std::move(page));
    }
    // Page-area content was put first on each page; content follows it.
    for (std::vector<TXfaLayoutBox>* list : {&placed, &flowed})
        for (TXfaLayoutBox& box : *list)
            if (box.page >= 0 && static_cast<size_t>(box.page) < pages.size())
                pages[static_cast<size_t>(box.page)].children.push_back(std::move(box));
    XfaPatchPageFields(pages);
    return 0;
}

}  // namespace

std::string XfaEngineErrorText(int32_t code) {
    switch (code) {
        case kXfaErrNoDocument: return "XFA render: Doc is nil";
        case kXfaErrNoTemplate: return "XFA render: no 'template' XFA packet present on this document";
        case kXfaErrTemplateNotXml: return "XFA render: the template packet bytes failed to parse as XML";
        case kXfaErrNoRootSubform: return "XFA render: the parsed template has no root <subform> element";
        case kXfaErrAppendPage: return "XFA render: AppendPage failed (document not open, or similar)";
        case kXfaErrNoFlowRoot:
            return "XFA render: <pageSet> can overflow but no flow-kind (tb/lr-tb/rl-tb) child of the top form was "
                   "found to serve as the paginating content root";
        case kXfaErrRootNotTemplate:
            return "XFA render: the template packet's root element is not <template>";
        case kXfaErrNoPageArea: return "XFA render: <pageSet> can overflow but resolved to zero actual <pageArea> children";
    }
    return std::string(kPrefix) + "unrecognized error code " + std::to_string(code);
}

bool FindXfaPacket(TRuzuvAduDoc& doc, std::string_view name, std::string& bytes) {
    bytes.clear();
    // Read without the host's last-read copies, whose pointers the host may
    // still hold.
    const std::string* found = doc.Part<XfaPackets>().Find(name);
    if (!found) return false;
    bytes = *found;
    return true;
}

int32_t XfaEngineRun(TRuzuvAduDoc& doc, bool draw, const XfaRunSettings& run) {
    std::string templateBytes;
    std::string dataBytes;
    if (!FindXfaPacket(doc, "template", templateBytes)) return kXfaErrNoTemplate;
    FindXfaPacket(doc, "datasets", dataBytes);
    const std::unique_ptr<XmlNode> templateXml = XmlParse(templateBytes);
    if (!templateXml) return kXfaErrTemplateNotXml;
    // A datasets packet that does not parse only leaves the form empty.
    const std::unique_ptr<XmlNode> dataTree = dataBytes.empty() ? nullptr : XmlParse(dataBytes);
    const std::unique_ptr<XfaNode> root = XfaParseTemplate(templateXml.get());
    if (!root) return kXfaErrTemplateNotXml;
    // Any other root (a bare subform, an unrelated document) is no template.
    if (root->cls != TXfaClass::Template) return kXfaErrRootNotTemplate;
    const XfaNode* rootSubform = root->FindChildCls(TXfaClass::Subform);
    if (!rootSubform) return kXfaErrNoRootSubform;
    if (run.RunsScripts()) run.scripts->RunInitializeScripts(*root, dataTree.get());

    std::vector<TXfaLayoutBox> pages;
    try {
        if (SpansPages(rootSubform->FindChildCls(TXfaClass::PageSet))) {
            const int32_t code = PaginatedPages(*rootSubform, dataTree.get(), run, pages);
            if (code < 0) return code;
        } else {
            pages.push_back(SinglePage(*root, *rootSubform, dataTree.get(), run));
        }
    } catch (const EXfaPageLimit&) {
        throw;  // a form that runs to too many pages says so in its own words
    } catch (const EXfaLayoutLimit&) {
        // Nested or repeated past what layout takes: the template is refused
        // as one that cannot be read.
        return kXfaErrTemplateNotXml;
    }
    if (!draw) return static_cast<int32_t>(pages.size());

    const int32_t renderMode = doc.xfa.renderMode;
    for (const TXfaLayoutBox& page : pages) {
        doc.SetPendingWidth(page.w);
        doc.SetPendingHeight(page.h);
        if (doc.AppendPage() == 0) return kXfaErrAppendPage;
        XfaRenderBoxTree(doc, page, page.h, renderMode, run);
        if (renderMode == 1) XfaSynthesizeWidgets(doc, page, page.h, "", run);
        doc.EndPage();
    }
    return static_cast<int32_t>(pages.size());
}

namespace {

int32_t RunWithDocumentSettings(TRuzuvAduDoc& doc, bool draw) {
    // The run's own scripts: nothing of them outlives the run or is shared
    // with a run on another document.
    TXfaBoundScripts scripts;
    XfaRunSettings run;
    run.scriptsEnabled = doc.xfa.scriptsEnabled;
    run.expandMode = doc.xfa.expandMode;
    run.scripts = &scripts;
    std::string failure;
    int32_t result = 0;
    try {
        result = XfaEngineRun(doc, draw, run);
        // The pages stand; the host learns which scripts had no say in them.
        for (const std::string& warning : scripts.BudgetWarnings())
            doc.RaiseErrorSimple(1, 0, std::string(kPrefix) + warning);
        if (result >= 0) return result;
        failure = XfaEngineErrorText(result);
        if (result == kXfaErrRootNotTemplate)
            result = kXfaErrTemplateNotXml;  // the host sees it as unreadable
    } catch (const std::bad_alloc&) {
        failure = std::string(kPrefix) + "Out of memory!";
        result = 0;
    } catch (const std::exception& e) {
        failure = std::string(kPrefix) + e.what();
        result = 0;
    }
    // A run that threw answers 0, as an empty form would: the stored and
    // reported text tells the two apart.
    doc.xfa.lastError = failure;
    doc.RaiseErrorSimple(1, 0, failure);
    return result;
}

}  // namespace

int32_t RenderForm(TRuzuvAduDoc& doc) { return RunWithDocumentSettings(doc, true); }

int32_t FormPageCount(TRuzuvAduDoc& doc) { return RunWithDocumentSettings(doc, false); }

}  // namespace zorva
