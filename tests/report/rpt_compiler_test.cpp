// The report compiler and its text tags: segments of tagged texts, the
// expression of a tag, and the checks a definition must pass, each failure
// with its code, the item it names and its message.

#include "report/rpt_compiler.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "report/rpt_error.h"
#include "report/rpt_tags.h"
#include "report/rpt_xml.h"

namespace zorva {
namespace {

using Segs = std::vector<std::string>;

// The result alternates: even positions hold literal text, odd ones the content of a tag. It
// begins and ends with a literal, empty if need be, so n tags give 2n + 1 segments and a reader
// can tell the two apart by position alone. "{{a}}{{b}}" gives five, three of them empty.
TEST(RptTagSplit, SplitsLiteralsAndTagsInTurn) {
    struct Case {
        const char* text;
        Segs segs;
    };
    // Text is read from the left, and four braces are taken before two. In "{{{{x}}" that uses up
    // the opening braces, so x and the closing pair stay text; in "x{{{{" no tag is left open and
    // the text is not refused.
    const Case cases[] = {
        {"Total: {{Sum(Amount)}} EUR", {"Total: ", "Sum(Amount)", " EUR"}},
        {"{{{{x}}", {"{{x}}"}},                  // four braces are two literal ones
        {"{{{x}}", {"", "{x", ""}},              // three open a tag whose content starts with one
        {"a{", {"a{"}},                          // a lone brace, also the last byte
        {"}}", {"}}"}},                          // closing braces outside a tag are text
        {"", {""}},                              // an empty text is one empty literal
        {"{{a}}{{b}}", {"", "a", "", "b", ""}},  // adjacent tags keep an empty literal between them
        {"{{ {{x }}y}}", {"", " {{x ", "y}}"}},  // tags do not nest; the first }} closes
        {"{{  }}", {"", "  ", ""}},              // blank content splits; the snippet refuses it
        {"x{{{{", {"x{{"}},
        {"\xC3\xA9{{\xE2\x82\xAC}}", {"\xC3\xA9", "\xE2\x82\xAC", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(RptTagSplit(c.text, 1), c.segs) << c.text;
}

// Positions count bytes from 1 and name the first byte after the opening pair that was never
// closed. In "ok {{a}} {{b" that pair is bytes 10 and 11, so the error is at 12. For a bare "{{"
// it is 3, one past the end.
TEST(RptTagSplit, RefusesUnterminatedTagsAtTheirFirstContentByte) {
    struct Case {
        const char* text;
        int32_t position;
    };
    const Case cases[] = {{"{{x", 3}, {"{{}", 3}, {"ab{{x", 5}, {"{{", 3}, {"ok {{a}} {{b", 12}};
    for (const Case& c : cases) {
        try {
            RptTagSplit(c.text, 1);
            ADD_FAILURE() << c.text << " split";
        } catch (const ERptExprError& e) {
            EXPECT_EQ(e.code, 2102) << c.text;
            EXPECT_EQ(e.position, c.position) << c.text;
            EXPECT_STREQ(e.what(), "Unterminated {{ }} interpolation") << c.text;
        }
    }
}

// The text holds no tag, so the version is checked even when there is nothing to interpolate. The
// position is 0 because no byte of the text is at fault.
TEST(RptTagSplit, RefusesEveryTagLanguageVersionButOne) {
    for (int version : {0, 2, -1}) {
        try {
            RptTagSplit("plain", version);
            ADD_FAILURE() << version;
        } catch (const ERptExprError& e) {
            EXPECT_EQ(e.code, 2007);
            EXPECT_EQ(e.position, 0);
            EXPECT_EQ(std::string(e.what()), "Tag language version " + std::to_string(version) +
                                                 " is not supported by this runtime (max 1)");
        }
    }
}

// Outer blanks go, then one prefix in any case, then the blanks behind the prefix: "EXPR:  a + 1 "
// becomes "a + 1". A second prefix stays, so "expr:var:x" keeps its "var:". A prefix must match
// whole, with its dot or colon, which leaves "fields" and "field.x" as they are.
TEST(RptTagSnippet, StripsBlanksAndOnePrefix) {
    struct Case {
        const char* tag;
        const char* expr;
    };
    // "var:" yields an empty expression without an error here, while a tag of blanks alone is
    // refused. Byte 0x01 is stripped like a blank, 0x7F is not.
    const Case cases[] = {
        {"fields.Amount", "Amount"}, {"var:Amount", "Amount"},  {"expr:Amount", "Amount"},
        {"Amount", "Amount"},        {" FIELDS.Name ", "Name"}, {"var:", ""},
        {"EXPR:  a + 1 ", "a + 1"},  {"\t\nVar:x\r", "x"},      {"expr:var:x", "var:x"},
        {"fields", "fields"},        {"field.x", "field.x"},    {"\x01x\x7f", "x\x7f"},
    };
    for (const Case& c : cases) EXPECT_EQ(RptTagSnippetToExpr(c.tag), c.expr) << c.tag;
}

TEST(RptTagSnippet, RefusesBlankTags) {
    for (const char* tag : {"", "  ", "\t\r\n", "\x01 \x20"}) {
        try {
            RptTagSnippetToExpr(tag);
            ADD_FAILURE() << "accepted a blank tag";
        } catch (const ERptExprError& e) {
            EXPECT_EQ(e.code, 2102);
            EXPECT_EQ(e.position, 0);
            EXPECT_STREQ(e.what(), "Empty {{ }} interpolation");
        }
    }
}

// The first argument is the prefix, the second the text it is looked for in. An empty prefix
// matches, and one longer than the text does not. The last two pairs each differ only in the bit
// that separates upper from lower case in ASCII, so folding by that bit without checking for a
// letter would match them.
TEST(RptTagSnippet, StartsTextComparesOnlyAsciiLettersWithoutCase) {
    EXPECT_TRUE(StartsTextCI("expr:", "EXPR:x"));
    EXPECT_TRUE(StartsTextCI("", ""));
    EXPECT_TRUE(StartsTextCI("ab", "ab"));
    EXPECT_FALSE(StartsTextCI("abc", "ab"));
    EXPECT_FALSE(StartsTextCI("\xC3\xA9", "\xC3\x89"));  // é is not É
    EXPECT_FALSE(StartsTextCI("[", "{"));                // no folding outside the letters
}

// A report of the given bands, after the sections in `extra`.
std::string Xml(const std::string& bands, const std::string& extra = "", const std::string& root = "") {
    // The root text lands directly behind the tag name, so a caller has to begin it with a blank,
    // as in " tagLangVersion='2'". Nothing is escaped here; the pieces must already be valid XML.
    return "<report" + root + ">" + extra + "<bands>" + bands + "</bands></report>";
}

struct Refusal {
    const char* what;
    std::string xml;
    int32_t code;
    // Named bands and elements appear as their sort and the quoted name. An unnamed band is "band
    // #0 (summary)" and an unnamed element "summary[1]", the band's kind and the element's index;
    // both count from 0. A failing expression in them adds its attribute or tag, as in "summary[0]
    // {{Sum(}}".
    const char* context;
    const char* message;
    // Set where the expression parser's own words follow, which this test does not pin down.
    bool messageIsPrefix = false;
};

// A tag language above 1 is refused for the report as a whole, even without bands. Version 0
// passes that check and fails only when a text is split, so its error names the text,
// "summary[1]", and not the line at index 0 before it.
TEST(RptCompiler, RefusesTheFirstFaultWithItsCodeItemAndMessage) {
    // A detail band must name its data only when the report has a source, so this one is needed to
    // bring out that refusal.
    const std::string source = "<datasources><ds alias='main' provider='csv'/></datasources>";
    // Names of sources, bands and elements are compared without case, and the second of a pair is
    // blamed. Page limits are in points, 72 to the 25.4 mm of an inch: 1.05 mm is about 2.98
    // points and 5080.1 mm about 14400.3, both just outside. A cycle is reported from a source
    // that lies on it: in the case of three, d only leads in, so the error names a and the path
    // runs a, c, b, a.
    const Refusal cases[] = {
        {"a newer tag language", Xml("", "", " tagLangVersion='2'"), 2007, "report",
         "Tag language version 2 unsupported (max 1)"},
        {"tag language 0 at the first text",
         Xml("<band kind='summary'><line w='0' h='0'/><text>x</text></band>", "", " tagLangVersion='0'"),
         2007, "summary[1]", "summary[1]: Tag language version 0 is not supported by this runtime (max 1)"},
        {"two aliases in other cases",
         Xml("", "<datasources><ds alias='Main'/><ds alias='MAIN'/></datasources>"), 2104,
         "datasource \"MAIN\"", "Duplicate name \"MAIN\" at datasource \"MAIN\""},
        {"an undefined master",
         Xml("",
             "<datasources><ds alias='d' masterAlias='m' masterField='a' detailField='b'/></datasources>"),
         2103, "datasource \"d\"", "masterAlias \"m\" is not a defined datasource"},
        {"a link without its detail field",
         Xml("", "<datasources><ds alias='m'/><ds alias='d' masterAlias='M' masterField='a'/></datasources>"),
         2101, "datasource \"d\"", "master-detail link requires masterField= and detailField="},
        {"a parameter default that does not parse", Xml("", "<params><p name='p' default='1 +'/></params>"),
         2102, "param \"p\"", "Expression error at param \"p\": ", true},
        {"a variable start that does not parse", Xml("", "<variables><v name='v' init='(1'/></variables>"),
         2102, "variable \"v\"", "Expression error at variable \"v\": ", true},
        {"two band names in other cases",
         Xml("<band kind='summary' name='Detail'/><band kind='summary' name='detail'/>"), 2104,
         "band \"detail\"", "Duplicate name \"detail\" at band \"detail\""},
        {"a band of height 0", Xml("<band kind='summary' height='0'/>"), 2101, "band #0 (summary)",
         "band #0 (summary): height must be > 0"},
        {"a band of negative height", Xml("<band kind='pagefooter' name='f' height='-1'/>"), 2101,
         "band \"f\"", "band \"f\": height must be > 0"},
        {"a group header without group", Xml("<band kind='summary'/><band kind='groupheader'/>"), 2101,
         "band #1 (groupheader)", "band #1 (groupheader): group band requires group="},
        {"a group footer without group", Xml("<band kind='groupfooter' name='gf'/>"), 2101, "band \"gf\"",
         "band \"gf\": group band requires group="},
        {"an unnamed detail band without data beside a source",
         Xml("<band kind='pageheader'/><band kind='summary'/><band kind='detail'/>", source), 2101,
         "band #2 (detail)", "band #2 (detail): detail band requires data="},
        {"a band over an undefined alias", Xml("<band kind='detail' name='b' data='x'/>"), 2103, "band \"b\"",
         "band \"b\": data alias \"x\" not defined"},
        {"a group that does not parse", Xml("<band kind='groupheader' name='g' group='a +'/>"), 2102,
         "band \"g\".group", "Expression error at band \"g\".group: ", true},
        {"a condition that does not parse", Xml("<band kind='summary' condition='1 2 )'/>"), 2102,
         "band #0 (summary).condition", "Expression error at band #0 (summary).condition: ", true},
        {"two element names in one band", Xml("<band kind='summary'><text name='a'/><line name='A'/></band>"),
         2104, "element \"A\"", "Duplicate name \"A\" at element \"A\""},
        {"a text of height 0", Xml("<band kind='summary'><text name='t' h='0'/></band>"), 2101,
         "element \"t\"", "element \"t\": width/height must be > 0"},
        {"an image of width 0", Xml("<band kind='summary'><text/><image w='0'/></band>"), 2101, "summary[1]",
         "summary[1]: width/height must be > 0"},
        {"an undefined style", Xml("<band kind='summary'><shape name='s' style='nope'/></band>"), 2103,
         "element \"s\"", "element \"s\": style \"nope\" not defined"},
        {"a visibility that does not parse", Xml("<band kind='pageheader'><text visible='=='/></band>"), 2102,
         "pageheader[0].visible", "Expression error at pageheader[0].visible: ", true},
        {"a tag that does not parse", Xml("<band kind='summary'><text>Total {{Sum(}}</text></band>"), 2102,
         "summary[0] {{Sum(}}", "Expression error at summary[0] {{Sum(}}: ", true},
        {"an unterminated tag", Xml("<band kind='summary'><text name='t'>ab{{x</text></band>"), 2102,
         "element \"t\"", "element \"t\": Unterminated {{ }} interpolation"},
        {"a barcode tag that does not parse", Xml("<band kind='summary'><barcode text='{{ (1 }}'/></band>"),
         2102, "summary[0] {{ (1 }}", "Expression error at summary[0] {{ (1 }}: ", true},
        {"a subreport without ref", Xml("<band kind='summary'><subreport/></band>"), 2101, "summary[0]",
         "summary[0]: subreport requires ref="},
        // Page sides a PDF page may have: 3 to 14400 points. Every output
        // draws the same size, so none may stand in a default for another.
        {"a page width of 0", Xml("", "<page width='0'/>"), 2101, "page",
         "page width 0 mm is outside 3 to 14400 points (about 1.06 to 5080 mm)"},
        {"a page width of 1e308", Xml("", "<page width='1e308'/>"), 2101, "page",
         "page width 1E308 mm is outside 3 to 14400 points (about 1.06 to 5080 mm)"},
        {"a negative page width", Xml("", "<page width='-210'/>"), 2101, "page",
         "page width -210 mm is outside 3 to 14400 points (about 1.06 to 5080 mm)"},
        {"a page just under 3 points", Xml("", "<page height='1.05'/>"), 2101, "page",
         "page height 1.05 mm is outside 3 to 14400 points (about 1.06 to 5080 mm)"},
        {"a page just over 14400 points", Xml("", "<page width='5080.1'/>"), 2101, "page",
         "page width 5080.1 mm is outside 3 to 14400 points (about 1.06 to 5080 mm)"},
        // A detail opens after its master: a cycle could never open.
        {"a source that is its own master",
         Xml("",
             "<datasources><ds alias='a' masterAlias='A' masterField='x' detailField='y'/></datasources>"),
         2103, "datasource \"a\"", "master-detail cycle: \"a\" -> \"a\""},
        {"two sources that are each other's master",
         Xml("",
             "<datasources><ds alias='a' masterAlias='b' masterField='x' detailField='y'/>"
             "<ds alias='b' masterAlias='a' masterField='y' detailField='x'/></datasources>"),
         2103, "datasource \"a\"", "master-detail cycle: \"a\" -> \"b\" -> \"a\""},
        {"a cycle of three behind a plain detail",
         Xml("",
             "<datasources><ds alias='d' masterAlias='a' masterField='x' detailField='y'/>"
             "<ds alias='a' masterAlias='c' masterField='x' detailField='y'/>"
             "<ds alias='b' masterAlias='a' masterField='x' detailField='y'/>"
             "<ds alias='c' masterAlias='b' masterField='x' detailField='y'/></datasources>"),
         2103, "datasource \"a\"", "master-detail cycle: \"a\" -> \"c\" -> \"b\" -> \"a\""},
    };
    for (const Refusal& c : cases) {
        try {
            // An unterminated tag arrives as a format error with the item put before its message,
            // so one handler serves both structure and expression faults. The blank tag is
            // different and has its own test below.
            RptCompileFromXml(c.xml);
            ADD_FAILURE() << c.what << ": compiled";
        } catch (const ERptFormatError& e) {
            EXPECT_EQ(e.code, c.code) << c.what << ": " << e.what();
            EXPECT_EQ(e.context, c.context) << c.what;
            const std::string message = e.what();
            if (c.messageIsPrefix) {
                // A backward search from position 0 can match only there, so this tests for a
                // prefix.
                EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.what << ": " << message;
                EXPECT_GT(message.size(), std::string(c.message).size()) << c.what << ": the parser's words";
            } else {
                EXPECT_EQ(message, c.message) << c.what;
            }
        }
    }
}

// Sizes the definition text cannot spell (it reads only decimal numbers)
// still reach the check from a compiled file or a report built in code.
TEST(RptCompiler, RefusesPagesNoOutputCanDraw) {
    // Every ordered comparison with NaN is false, so a check that only asks whether a side is too
    // small or too large would let it pass.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        TRptPageDef page;
        const char* message;
    };
    const std::string range = " mm is outside 3 to 14400 points (about 1.06 to 5080 mm)";
    TRptPageDef wide, tall, nanTall, infMargin, nanGap;
    wide.width = inf;
    tall.height = -inf;
    nanTall.height = nan;
    infMargin.marginLeft = inf;
    nanGap.columnGap = nan;
    const Case cases[] = {
        {wide, "page width INF"},
        {tall, "page height -INF"},
        {nanTall, "page height NAN"},
        {infMargin, "page marginLeft must be a finite number"},
        {nanGap, "page columnGap must be a finite number"},
    };
    for (const Case& c : cases) {
        auto report = std::make_unique<TRptReport>();
        *report->page = c.page;
        try {
            // The compiler takes ownership of the report, which is why each case builds a new one.
            RptCompileReport(std::move(report));
            ADD_FAILURE() << c.message << ": compiled";
        } catch (const ERptFormatError& e) {
            EXPECT_EQ(e.code, 2101) << c.message;
            EXPECT_EQ(e.context, "page");
            // The word "finite" marks a message that is already complete; the others get the range
            // behind them, so "page width INF" goes on with " mm is outside 3 to 14400 points".
            const std::string want = std::string(c.message).find("finite") == std::string::npos
                                         ? c.message + range
                                         : std::string(c.message);
            EXPECT_EQ(std::string(e.what()), want);
        }
    }
}

TEST(RptCompiler, PassesWhatTheChecksAllow) {
    // Several cases are the near side of a refusal above. 1.0584 mm is about 3.0002 points, just
    // inside, and 5080 mm is exactly 14400, so the upper limit itself is allowed.
    const char* cases[] = {
        "<report/>",
        // Unnamed bands are no duplicates; one element name in two bands is fine.
        "<report><bands><band kind='summary'><text name='x'/></band><band kind='summary'><text name='X'/>"
        "</band></bands></report>",
        // A line of no size; a detail band without data where there is no source.
        "<report><bands><band kind='detail'><line w='0' h='0'/><line w='-3' h='-1'/></band></bands></report>",
        // Names of sources match in any case; an empty link on a source without master.
        "<report><datasources><ds alias='Orders'/><ds alias='lines' masterAlias='ORDERS' masterField='id' "
        "detailField='order'/></datasources><bands><band kind='detail' data='LINES'/></bands></report>",
        // Styles are found in any case, and expressions are only parsed, not resolved.
        "<report><styles><style name='Big'/></styles><params><p name='p' default='Nobody(1)'/></params>"
        "<bands><band kind='summary' condition='Unknown &gt; 3'><text style='BIG' visible='x = 1'>"
        "{{fields.Amount}} {{var:Amount}} {{expr:Amount}} {{{{literal}}</text></band></bands></report>",
        // The smallest and largest page sides a PDF page may have.
        "<report><page width='1.0584' height='5080'/></report>",
        // A chain of masters without a cycle.
        "<report><datasources><ds alias='c' masterAlias='b' masterField='x' detailField='y'/>"
        "<ds alias='b' masterAlias='a' masterField='x' detailField='y'/><ds "
        "alias='a'/></datasources></report>",
        // Negative tag language versions fail only at a text; no text, no failure.
        "<report tagLangVersion='-4'><bands><band kind='summary'><line/><shape/></band></bands></report>",
    };
    for (const char* xml : cases) {
        try {
            EXPECT_TRUE(RptCompileFromXml(xml)) << xml;
        } catch (const std::exception& e) {
            ADD_FAILURE() << xml << ": " << e.what();
        }
    }
}

// Blanks between the braces get past the splitter and fail later, when the tag is turned into an
// expression. That error leaves as ERptExprError, without the element name that an unterminated
// tag carries, so a caller of the compiler has to expect both types.
TEST(RptCompiler, BlankTagFailsWithTheSnippetErrorUnchanged) {
    try {
        RptCompileFromXml(Xml("<band kind='summary'><text name='t'>a {{  }} b</text></band>"));
        ADD_FAILURE() << "compiled";
    } catch (const ERptExprError& e) {
        EXPECT_EQ(e.code, 2102);
        EXPECT_STREQ(e.what(), "Empty {{ }} interpolation");
    }
}

// Only texts and barcodes get an entry, but the element index counts all elements of the band: the
// line at 1 is passed over and the barcode keeps 2. The last text is empty and still has an entry
// with one empty literal. Band and index together lead from an entry back to its element.
TEST(RptCompiler, SplitsTextAndBarcodeElementsInBandAndElementOrder) {
    const auto compiled = RptCompileFromXml(
        Xml("<band kind='pageheader'><text>A{{x}}</text><line/><barcode text='{{ y }}!'/></band>"
            "<band kind='summary'><image/><subreport ref='s.zrpt'/><text/></band>"));
    ASSERT_TRUE(compiled);
    ASSERT_TRUE(compiled->report);
    // A fatal check, because the lines that follow index three entries and would read past a
    // shorter list.
    ASSERT_EQ(compiled->texts.size(), 3u);
    EXPECT_EQ(compiled->texts[0].band, 0);
    EXPECT_EQ(compiled->texts[0].element, 0);
    EXPECT_EQ(compiled->texts[0].segs, (Segs{"A", "x", ""}));
    EXPECT_EQ(compiled->texts[1].band, 0);
    EXPECT_EQ(compiled->texts[1].element, 2);
    // The blanks inside the tag are kept: splitting does not trim, that is left to the step that
    // makes the expression.
    EXPECT_EQ(compiled->texts[1].segs, (Segs{"", " y ", "!"}));
    EXPECT_EQ(compiled->texts[2].band, 1);
    EXPECT_EQ(compiled->texts[2].element, 2);
    EXPECT_EQ(compiled->texts[2].segs, (Segs{""}));
}

// A fault found while reading the XML has the same exception type but its own naming: the band's
// bare name and the index 3, since the text, line and shape before the label count as 0 to 2.
TEST(RptCompiler, ReaderErrorsPassThrough) {
    try {
        RptCompileFromXml(Xml("<band kind='summary' name='Body'><text/><line/><shape/><label/></band>"));
        ADD_FAILURE() << "compiled";
    } catch (const ERptFormatError& e) {
        EXPECT_EQ(e.code, 2002);
        EXPECT_EQ(e.context, "Body[3]");
        EXPECT_STREQ(e.what(), "Unknown element <label>");
    }
}

}  // namespace
}  // namespace zorva
