#include "xfa/xfa_pagination.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/xml_tree.h"
#include "xfa/xfa_node.h"

namespace zorva {
namespace {

std::unique_ptr<XfaNode> Template(const std::string& rootSubform) {
    return XfaParseTemplate(XmlParse("<template>" + rootSubform + "</template>").get());
}

std::string Repeat(const std::string& element, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += element;
    return out;
}

// What the engine driver does around the paginator: the page set and the
// first flowing child of the root subform, its overflow leader and trailer,
// then the flow.
struct Paginated {
    std::unique_ptr<XfaNode> tree;
    std::unique_ptr<TXfaPaginator> paginator;
    std::vector<TXfaLayoutBox> boxes;
};

Paginated Paginate(const std::string& rootSubform) {
    Paginated p;
    p.tree = Template(rootSubform);
    const XfaNode* root = p.tree->FindChildCls(TXfaClass::Subform);
    const XfaNode* flow = nullptr;
    for (const auto& child : root->children) {
        if (XfaIsPlaceableCls(child->cls) && child->layout == TXfaLayoutKind::Tb) {
            flow = child.get();
            break;
        }
    }
    const XfaNode* leader = nullptr;
    const XfaNode* trailer = nullptr;
    XfaResolveOverflow(flow, root, leader, trailer);
    p.paginator = std::make_unique<TXfaPaginator>(root->FindChildCls(TXfaClass::PageSet));
    p.paginator->Init();
    p.paginator->OpenFirstPage();
    p.paginator->SetOverflow(leader, trailer, leader ? leader->h.ToPt(0) : 0,
                             trailer ? trailer->h.ToPt(0) : 0);
    const XfaRunSettings run;
    p.boxes = XfaLayoutRowsPaginated(flow, nullptr, nullptr, *p.paginator, run);
    return p;
}

// Per page, "name@x,y" of its boxes in flow order.
std::vector<std::vector<std::string>> ByPage(const Paginated& p) {
    std::vector<std::vector<std::string>> pages(static_cast<size_t>(p.paginator->pageCount));
    for (const TXfaLayoutBox& box : p.boxes) {
        char line[128];
        std::snprintf(line, sizeof line, "%s@%g,%g", box.node ? box.node->name.c_str() : "-", box.x, box.y);
        if (box.page >= 0 && static_cast<size_t>(box.page) < pages.size()) {
            pages[static_cast<size_t>(box.page)].push_back(line);
        } else {
            ADD_FAILURE() << "box " << line << " on page " << box.page;
        }
    }
    return pages;
}

// `count` boxes named `name` stacked from y0 by `step` at x.
std::vector<std::string> Column(const char* name, int count, double x, double y0, double step) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "%s@%g,%g", name, x, y0 + step * i);
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A page set with one unbounded page area whose content area is 500 high at
// (20, 40): the page ends at y 540.
const std::string kUnboundedSet =
    "<pageSet><pageArea name='A'><occur max='-1'/>"
    "<contentArea x='20pt' y='40pt' w='500pt' h='500pt'/></pageArea></pageSet>";

TEST(XfaPagination, FlowFillsPagesInOrder) {
    struct Case {
        const char* what;
        std::string subform;
        std::vector<std::vector<std::string>> pages;
    };
    std::vector<Case> cases;
    {
        // 100 children of 50 on 500: ten to a page.
        Case c{"100 children of h 50 on a 500-high area", "", {}};
        c.subform = "<subform name='root'>" + kUnboundedSet + "<subform name='flow' layout='tb'>" +
                    Repeat("<field name='c' h='50pt'/>", 100) + "</subform></subform>";
        for (int p = 0; p < 10; ++p) c.pages.push_back(Column("c", 10, 20, 40, 50));
        cases.push_back(c);
    }
    {
        // A trailer of 50 leaves 450: nine children, the trailer at 40 + 450
        // on every page left; 100 = 11 * 9 + 1, so page 12 holds one child
        // and no trailer.
        Case c{"trailer of h 50", "", {}};
        c.subform = "<subform name='root'>" + kUnboundedSet +
                    "<subform name='flow' layout='tb'><overflow trailer='T'/>" +
                    Repeat("<field name='c' h='50pt'/>", 100) +
                    "</subform><subform name='T' h='50pt'/></subform>";
        for (int p = 0; p < 11; ++p) c.pages.push_back(Join({Column("c", 9, 20, 40, 50), {"T@20,490"}}));
        c.pages.push_back(Column("c", 1, 20, 40, 50));
        cases.push_back(c);
    }
    {
        // A leader of 30: page 1 holds ten from 40; later pages show the
        // leader at 40 and nine children from 70 (the tenth would end at
        // 570, below 540); 100 = 10 + 10 * 9.
        Case c{"leader of h 30", "", {}};
        c.subform = "<subform name='root'>" + kUnboundedSet +
                    "<subform name='flow' layout='tb'><overflow leader='L'/>" +
                    Repeat("<field name='c' h='50pt'/>", 100) +
                    "</subform><subform name='L' h='30pt'/></subform>";
        c.pages.push_back(Column("c", 10, 20, 40, 50));
        for (int p = 0; p < 10; ++p) c.pages.push_back(Join({{"L@20,40"}, Column("c", 9, 20, 70, 50)}));
        cases.push_back(c);
    }
    {
        // The first area serves two pages, the second one, and then the
        // content stays on page 3 below its bottom.
        Case c{"two page areas, the first with max 2", "", {}};
        c.subform =
            "<subform name='root'><pageSet>"
            "<pageArea name='A'><occur max='2'/><contentArea x='10pt' y='0pt' w='500pt' "
            "h='100pt'/></pageArea>"
            "<pageArea name='B'><contentArea x='30pt' y='5pt' w='500pt' h='100pt'/></pageArea>"
            "</pageSet><subform name='flow' layout='tb'>" +
            Repeat("<field name='c' h='50pt'/>", 8) + "</subform></subform>";
        c.pages = {Column("c", 2, 10, 0, 50), Column("c", 2, 10, 0, 50), Column("c", 4, 30, 5, 50)};
        cases.push_back(c);
    }
    {
        // Without h the hint is 0: b fits at 90 (its default 18 reaches
        // 108, below the bottom at 100), c finds the cursor past the bottom
        // and opens page 2, d's 90 does not fit below c's 18.
        Case c{"children without h", "", {}};
        c.subform =
            "<subform name='root'><pageSet><pageArea><occur max='-1'/><contentArea w='500pt' h='100pt'/>"
            "</pageArea></pageSet><subform name='flow' layout='tb'>"
            "<field name='a' h='90pt'/><field name='b'/><field name='c'/><field name='d' h='90pt'/>"
            "</subform></subform>";
        c.pages = {{"a@0,0", "b@0,90"}, {"c@0,0"}, {"d@0,0"}};
        cases.push_back(c);
    }
    {
        // Hidden and inactive children take no place; a repeated child
        // gives one box per instance (occur min 3).
        Case c{"skipped and repeated children", "", {}};
        c.subform =
            "<subform name='root'><pageSet><pageArea><occur max='-1'/><contentArea w='500pt' h='100pt'/>"
            "</pageArea></pageSet><subform name='flow' layout='tb'>"
            "<field name='h' h='50pt' presence='hidden'/><field name='i' h='50pt' presence='inactive'/>"
            "<subform name='r' h='40pt'><occur min='3' max='-1'/></subform>"
            "</subform></subform>";
        c.pages = {{"r@0,0", "r@0,40"}, {"r@0,0"}};
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        const Paginated p = Paginate(c.subform);
        EXPECT_EQ(p.paginator->pageCount, static_cast<int32_t>(c.pages.size())) << c.what;
        EXPECT_EQ(ByPage(p), c.pages) << c.what;
    }
}

TEST(XfaPagination, RepeatedInstancesKeepTheirIndex) {
    const Paginated p = Paginate(
        "<subform name='root'><pageSet><pageArea><occur max='-1'/><contentArea w='500pt' h='100pt'/>"
        "</pageArea></pageSet><subform name='flow' layout='tb'>"
        "<subform name='r' h='60pt'><occur min='3' max='-1'/></subform></subform></subform>");
    ASSERT_EQ(p.boxes.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p.boxes[static_cast<size_t>(i)].occurrence, i);
        EXPECT_EQ(p.boxes[static_cast<size_t>(i)].page, i);
    }
}

TEST(XfaPagination, TwoPageAreasGiveEachPageItsOwnSize) {
    const Paginated p = Paginate(
        "<subform name='root'><pageSet>"
        "<pageArea><occur max='2'/><medium short='8.5in' long='11in'/></pageArea>"
        "<pageArea><medium short='8.5in' long='14in'/><contentArea w='612pt' h='100pt'/></pageArea>"
        "</pageSet><subform name='flow' layout='tb'>" +
        Repeat("<field name='c' h='792pt'/>", 5) + "</subform></subform>");
    ASSERT_EQ(p.paginator->pageCount, 3);
    EXPECT_EQ(p.paginator->PageAreaAt(0).pageHeight, 792);
    EXPECT_EQ(p.paginator->PageAreaAt(1).pageHeight, 792);
    EXPECT_EQ(p.paginator->PageAreaAt(2).pageHeight, 1008);
    // Outside the pages: the current (last) page area.
    EXPECT_EQ(p.paginator->PageAreaAt(7).pageHeight, 1008);
    EXPECT_EQ(p.paginator->PageAreaAt(-1).pageHeight, 1008);
    // The sequence is exhausted: children 4 and 5 stay on page 3.
    EXPECT_EQ(p.boxes.back().page, 2);
}

TEST(XfaPagination, PageAreasResolveToPoints) {
    struct Case {
        const char* what;
        const char* pageArea;
        TXfaResolvedPageArea want;
    } cases[] = {
        {"letter medium, content area inset by half an inch without w and h",
         "<pageArea><medium short='8.5in' long='11in'/><contentArea x='0.5in' y='0.5in'/></pageArea>",
         {nullptr, 612, 792, 36, 36, 612, 792}},
        {"no content area: the whole page",
         "<pageArea><MEDIUM short='100pt' long='200pt'/></pageArea>",
         {nullptr, 100, 200, 0, 0, 100, 200}},
        {"content area sides left out keep the letter defaults on another medium",
         "<pageArea><medium short='100pt' long='200pt'/><contentArea w='50pt'/></pageArea>",
         {nullptr, 100, 200, 0, 0, 50, 792}},
        {"sizes that do not parse or overflow keep 612 and 792",
         "<pageArea><medium short='wide' long='1e307in'/></pageArea>",
         {nullptr, 612, 792, 0, 0, 612, 792}},
        {"orientation is not read",
         "<pageArea><medium short='8.5in' long='11in' orientation='landscape'/></pageArea>",
         {nullptr, 612, 792, 0, 0, 612, 792}},
    };
    for (const auto& c : cases) {
        const auto node = XfaParseTemplate(XmlParse(c.pageArea).get());
        const TXfaResolvedPageArea got = XfaResolvePageArea(node.get());
        EXPECT_EQ(got.pageArea, node.get()) << c.what;
        EXPECT_EQ(got.pageWidth, c.want.pageWidth) << c.what;
        EXPECT_EQ(got.pageHeight, c.want.pageHeight) << c.what;
        EXPECT_EQ(got.contentX, c.want.contentX) << c.what;
        EXPECT_EQ(got.contentY, c.want.contentY) << c.what;
        EXPECT_EQ(got.contentW, c.want.contentW) << c.what;
        EXPECT_EQ(got.contentH, c.want.contentH) << c.what;
    }
    const TXfaResolvedPageArea none = XfaResolvePageArea(nullptr);
    EXPECT_EQ(none.pageWidth, 612);
    EXPECT_EQ(none.contentH, 792);
}

// Pages the first of two page areas serves when every page is forced, for
// the occur max it is given; the second area (max 1) ends the sequence.
TEST(XfaPagination, OccurMaxLimitsTheUsesOfAPageArea) {
    struct Case {
        const char* occur;
        int32_t firstAreaPages;
    } cases[] = {
        {"", 1},                             // no occur child
        {"<occur/>", 1},                     // default max 1
        {"<occur max=' +3'/>", 3},           // leading blanks and a sign
        {"<occur max='3 '/>", 1},            // characters after the number
        {"<occur max='3x'/>", 1},            //
        {"<occur max=''/>", 1},              // no digits
        {"<occur max='0'/>", 1},             // max 0 still yields a page
        {"<occur max='-1'/>", 50},           // unbounded: every forced page
        {"<occur max='99999999999'/>", 50},  // beyond 32 bits stays huge
    };
    for (const auto& c : cases) {
        const auto set = XfaParseTemplate(XmlParse(std::string("<pageSet><pageArea name='A'>") + c.occur +
                                                   "</pageArea><pageArea name='B'/></pageSet>")
                                              .get());
        TXfaPaginator paginator(set.get());
        paginator.Init();
        paginator.OpenFirstPage();
        for (int i = 0; i < 60; ++i) paginator.ForceNewPage();
        int32_t onFirst = 0;
        for (const TXfaResolvedPageArea& page : paginator.pageList)
            onFirst += page.pageArea->name == "A" ? 1 : 0;
        const int32_t expectedPages = c.firstAreaPages >= 50 ? 61 : c.firstAreaPages + 1;
        EXPECT_EQ(onFirst, c.firstAreaPages >= 50 ? 61 : c.firstAreaPages) << c.occur;
        EXPECT_EQ(paginator.pageCount, expectedPages) << c.occur;
    }
}

TEST(XfaPagination, WithoutPageAreasNoPageOpens) {
    for (const char* set : {"<pageSet/>", "<pageSet><pageSet><pageArea/></pageSet></pageSet>"}) {
        const auto node = XfaParseTemplate(XmlParse(set).get());
        TXfaPaginator paginator(node.get());
        paginator.Init();
        paginator.OpenFirstPage();
        EXPECT_EQ(paginator.pageCount, 0) << set;
        paginator.NeedSpace(1e6);
        paginator.ForceNewPage();
        EXPECT_EQ(paginator.pageCount, 0) << set;
    }
    TXfaPaginator unopened(nullptr);
    unopened.Init();
    EXPECT_EQ(unopened.NextAreaNode(), nullptr);
}

TEST(XfaPagination, OverflowNamesResolveFromTheRoot) {
    const auto tree = Template(
        "<subform name='root'><subform name='flow' layout='tb'>"
        "<OVERFLOW leader='L' trailer='missing'/><overflow trailer='L'/></subform>"
        "<subform name='x'><draw name='L'/></subform><subform name='L'/></subform>");
    const XfaNode* root = tree->FindChildCls(TXfaClass::Subform);
    const XfaNode* leader = root;
    const XfaNode* trailer = root;
    XfaResolveOverflow(root->children[0].get(), root, leader, trailer);
    ASSERT_NE(leader, nullptr);
    // Pre-order: the draw inside x comes before the later subform L.
    EXPECT_EQ(leader->cls, TXfaClass::Draw);
    EXPECT_EQ(trailer, nullptr);
    XfaResolveOverflow(nullptr, root, leader, trailer);
    EXPECT_EQ(leader, nullptr);
    EXPECT_EQ(FindNodeByName(root, ""), nullptr);
    EXPECT_EQ(FindNodeByName(nullptr, "L"), nullptr);
}

TEST(XfaPagination, PageNumberPlaceholdersShowPageAndCount) {
    // Five pages, one text draw on each; the count placeholder also inside a
    // field nested in a subform, and a line box whose text is left alone.
    const Paginated p = Paginate(
        "<subform name='root'><pageSet><pageArea><occur max='-1'/><contentArea w='500pt' h='100pt'/>"
        "</pageArea></pageSet><subform name='flow' layout='tb'>" +
        Repeat(
            "<draw name='d' h='100pt'><value><text>Page {{xfa:pageNum}} of {{xfa:pageCount}}</text></value>"
            "</draw>",
            5) +
        "</subform></subform>");
    ASSERT_EQ(p.paginator->pageCount, 5);
    std::vector<TXfaLayoutBox> pages(5);
    for (size_t i = 0; i < pages.size(); ++i) pages[i].page = static_cast<int32_t>(i);
    for (const TXfaLayoutBox& box : p.boxes) pages[static_cast<size_t>(box.page)].children.push_back(box);
    TXfaLayoutBox nested;
    nested.kind = kXfaBoxContainer;
    nested.page = 2;
    TXfaLayoutBox field;
    field.kind = kXfaBoxField;
    field.page = 2;
    field.text = "{{xfa:pageNum}}/{{xfa:pageNum}} {{xfa:pageCount}}{{xfa:pageCount}}";
    nested.children.push_back(field);
    TXfaLayoutBox line;
    line.kind = kXfaBoxLine;
    line.text = "{{xfa:pageNum}}";
    nested.children.push_back(line);
    pages[2].children.push_back(nested);

    XfaPatchPageFields(pages);
    EXPECT_EQ(pages[0].children[0].text, "Page 1 of 5");
    EXPECT_EQ(pages[2].children[0].text, "Page 3 of 5");
    EXPECT_EQ(pages[4].children[0].text, "Page 5 of 5");
    EXPECT_EQ(pages[2].children[1].children[0].text, "3/3 55");
    EXPECT_EQ(pages[2].children[1].children[1].text, "{{xfa:pageNum}}");
}

TEST(XfaPagination, KeepAndBreakAreReadNotApplied) {
    struct Case {
        const char* subform;
        int32_t keep;
        bool before, after;
        const char* beforeTarget;
    } cases[] = {
        {"<subform/>", kXfaKeepNone, false, false, ""},
        {"<subform><keep intact='contentArea'/><break before='auto' after='AUTO'/></subform>",
         kXfaKeepContentArea, false, false, ""},
        {"<subform><KEEP intact='PAGEAREA'/><break before='pageArea' beforeTarget='#p2' after=''/></subform>",
         kXfaKeepPageArea, true, false, "#p2"},
        {"<subform><keep intact='none'/><break after='contentArea'/></subform>", kXfaKeepNone, false, true,
         ""},
    };
    for (const auto& c : cases) {
        const auto node = XfaParseTemplate(XmlParse(c.subform).get());
        EXPECT_EQ(XfaResolveKeep(node.get()), c.keep) << c.subform;
        const TXfaBreakInfo info = XfaResolveBreak(node.get());
        EXPECT_EQ(info.breakBefore, c.before) << c.subform;
        EXPECT_EQ(info.breakAfter, c.after) << c.subform;
        EXPECT_EQ(info.beforeTarget, c.beforeTarget) << c.subform;
    }
    EXPECT_EQ(XfaResolveKeep(nullptr), kXfaKeepNone);
    EXPECT_FALSE(XfaResolveBreak(nullptr).breakBefore);

    // A break before page area does not move a child that fits.
    const Paginated p = Paginate("<subform name='root'>" + kUnboundedSet +
                                 "<subform name='flow' layout='tb'><field name='a' h='50pt'/>"
                                 "<field name='b' h='50pt'><break before='pageArea'/><keep "
                                 "intact='pageArea'/></field></subform></subform>");
    EXPECT_EQ(p.paginator->pageCount, 1);
}

// Forms that would never fill a page: each child instance opens at most one
// page, so the page count follows the instances.
TEST(XfaPagination, HostileAreasStayBounded) {
    struct Case {
        const char* what;
        std::string subform;
        std::vector<std::vector<std::string>> pages;
    };
    const std::string area100 =
        "<pageSet><pageArea><occur max='-1'/><contentArea w='500pt' h='100pt'/></pageArea></pageSet>";
    const Case cases[] = {
        // Even the first does not fit on page 1, which stays empty.
        {"children taller than the area get a page each and overflow it",
         "<subform name='root'>" + area100 + "<subform name='flow' layout='tb'>" +
             Repeat("<field name='c' h='300pt'/>", 3) + "</subform></subform>",
         {{}, {"c@0,0"}, {"c@0,0"}, {"c@0,0"}}},
        // Leader 60 + trailer 60 exceed 100: page 1 has 40 above the
        // trailer, every later page has none, so each child gets a page.
        {"leader and trailer taller than the area",
         "<subform name='root'>" + area100 +
             "<subform name='flow' layout='tb'><overflow leader='L' trailer='T'/>" +
             Repeat("<field name='c' h='10pt'/>", 6) +
             "</subform><draw name='L' h='60pt'/><draw name='T' h='60pt'/></subform>",
         {{"c@0,0", "c@0,10", "c@0,20", "c@0,30", "T@0,40"},
          {"L@0,0", "c@0,60", "T@0,40"},
          {"L@0,0", "c@0,60"}}},
        // Nothing of height 10 fits in 0; page 1 stays empty.
        {"zero-height content area",
         "<subform name='root'><pageSet><pageArea><occur max='-1'/><contentArea w='500pt' h='0pt'/>"
         "</pageArea></pageSet><subform name='flow' layout='tb'>" +
             Repeat("<field name='c' h='10pt'/>", 3) + "</subform></subform>",
         {{}, {"c@0,0"}, {"c@0,0"}, {"c@0,0"}}},
        {"negative and huge heights",
         "<subform name='root'>" + area100 +
             "<subform name='flow' layout='tb'><field name='n' h='-50pt'/><field name='b' h='1e300in'/>"
             "<field name='c' h='10pt'/></subform></subform>",
         {{"n@0,0"}, {"b@0,0"}, {"c@0,0"}}},
    };
    for (const Case& c : cases) {
        const Paginated p = Paginate(c.subform);
        EXPECT_EQ(ByPage(p), c.pages) << c.what;
    }
}

TEST(XfaPagination, PageCountIsCapped) {
    const auto set =
        XfaParseTemplate(XmlParse("<pageSet><pageArea><occur max='-1'/></pageArea></pageSet>").get());
    TXfaPaginator paginator(set.get());
    paginator.Init();
    paginator.OpenFirstPage();
    bool stopped = false;
    for (int32_t i = 0; i < kXfaMaxPages + 10 && !stopped; ++i) {
        try {
            paginator.NeedSpace(1e6);
        } catch (const EXfaLayoutLimit&) {
            stopped = true;
        }
    }
    EXPECT_TRUE(stopped);
    EXPECT_EQ(paginator.pageCount, kXfaMaxPages);

    // An exhausted sequence opens nothing more, however often it is asked.
    const auto two = XfaParseTemplate(XmlParse("<pageSet><pageArea/><pageArea/></pageSet>").get());
    TXfaPaginator finite(two.get());
    finite.Init();
    finite.OpenFirstPage();
    for (int32_t i = 0; i < kXfaMaxPages + 10; ++i) finite.NeedSpace(1e6);
    EXPECT_EQ(finite.pageCount, 2);
}

TEST(XfaPagination, FlowPastThePageCapFailsCleanly) {
    // 101 repeated children of 1000 blank instances each, every one taller
    // than the area: 101,000 pages wanted.
    const std::string child = "<subform h='200pt'><occur min='1000' max='-1'/></subform>";
    EXPECT_THROW(Paginate("<subform name='root'><pageSet><pageArea><occur max='-1'/>"
                          "<contentArea w='500pt' h='100pt'/></pageArea></pageSet>"
                          "<subform name='flow' layout='tb'>" +
                          Repeat(child, 101) + "</subform></subform>"),
                 EXfaPageLimit);
}

TEST(XfaPagination, FlowOnAnExhaustedPageFailsPastTheBoxLimit) {
    // One page area of one page: 501 children of 1000 instances all stay
    // on page 1, past the box limit.
    const std::string child = "<subform h='200pt'><occur min='1000' max='-1'/></subform>";
    EXPECT_THROW(Paginate("<subform name='root'><pageSet><pageArea/></pageSet>"
                          "<subform name='flow' layout='tb'>" +
                          Repeat(child, 501) + "</subform></subform>"),
                 EXfaPageLimit);
}

TEST(XfaPagination, DeepTreesAreWalkedWithoutRecursion) {
    const int depth = 9000;
    std::string xml;
    for (int i = 0; i < depth; ++i) xml += "<subform>";
    xml += "<draw name='deep'/>";
    for (int i = 0; i < depth; ++i) xml += "</subform>";
    const auto tree = XfaParseTemplate(XmlParse(xml).get());
    ASSERT_NE(tree, nullptr);
    const XfaNode* found = FindNodeByName(tree.get(), "deep");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->cls, TXfaClass::Draw);

    // A box chain 200,000 deep with the placeholder at the bottom.
    std::vector<TXfaLayoutBox> pages(1);
    TXfaLayoutBox* at = &pages[0];
    for (int i = 0; i < 200000; ++i) {
        at->children.emplace_back();
        at = &at->children.back();
    }
    at->kind = kXfaBoxText;
    at->text = "{{xfa:pageCount}}";
    XfaPatchPageFields(pages);
    EXPECT_EQ(at->text, "1");
}

}  // namespace
}  // namespace zorva
