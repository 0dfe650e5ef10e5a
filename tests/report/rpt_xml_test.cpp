// The report definition XML: reading rules, errors, the writer's form judged
// by Python's own XML reader, and a full round trip.
#include "report/rpt_xml.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "report/rpt_error.h"
#include "report/rpt_model.h"
#include "support/child_process.h"
#include "support/oracle.h"

namespace zorva {
namespace {

// A format error becomes a test failure that shows its code, context, message and the XML, and the
// caller still gets a default report to look at. Callers can therefore dereference the result
// without a null check. Such a default report has no bands or styles, so the tests index those
// lists with .at(), or check the size first, rather than read past the end.
std::unique_ptr<TRptReport> Read(const std::string& xml) {
    try {
        return RptReportFromXml(xml);
    } catch (const ERptFormatError& e) {
        ADD_FAILURE() << "unexpected error " << e.code << " [" << e.context << "] " << e.what() << "\n"
                      << xml;
        return std::make_unique<TRptReport>();
    }
}

// Holds copies of what the exception carried, so the values outlive the catch block. A code of 0
// means that nothing was thrown, which differs from the codes the tests expect, 2001 and 2002.
struct FormatError {
    int32_t code = 0;
    std::string context;
    std::string message;
};

// The counterpart of Read for input that should be refused. Input that is accepted comes back as
// code 0 with empty strings. An empty context alone therefore proves no error, and tests must
// check the code as well.
FormatError ReadError(const std::string& xml) {
    try {
        RptReportFromXml(xml);
    } catch (const ERptFormatError& e) {
        return FormatError{e.code, e.context, e.what()};
    }
    return FormatError{};
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// --- attribute value rules ---------------------------------------------------

struct RuleCase {
    const char* value;  // null: the attribute is missing
    // A double, so that one case type serves decimals, integers, booleans, colours and enum
    // values. Each 32-bit integer has an exact double, so comparing 0xFFFFFFFF or -2147483648
    // loses nothing.
    double expected;
};

// Reads one document per case, the attribute written (or left out) where
// `document` puts {}, and compares the field `field` picks.
void CheckRule(const char* attr, const std::function<std::string(const std::string&)>& document,
               const std::function<double(const TRptReport&)>& field, std::initializer_list<RuleCase> cases) {
    for (const RuleCase& c : cases) {
        // The leading blank belongs to the inserted piece, so a document builder can put it
        // straight after a tag name or another attribute: "100" for width turns <page/> into <page
        // width="100"/>. The value is pasted in unescaped, so a case must not contain a double
        // quote, & or <.
        const std::string written = c.value ? " " + std::string(attr) + "=\"" + c.value + "\"" : "";
        const auto report = Read(document(written));
        EXPECT_EQ(field(*report), c.expected) << attr << "=\"" << (c.value ? c.value : "(missing)") << "\"";
    }
}

std::string PageDoc(const std::string& attr) { return "<report><page" + attr + "/></report>"; }
std::string StyleDoc(const std::string& attr) {
    return "<report><styles><style" + attr + "/></styles></report>";
}
// An inline style over a base style aligned right and bottom, so that a
// rejected alignment visibly keeps the base's value.
std::string InlineDoc(const std::string& attr) {
    // Right and bottom both have the value 2, so 2 is the result that stands for "kept from the
    // base" in the alignment tables. The alignment written on the text element is what calls for
    // an inline style on top of S.
    return "<report><styles><style name=\"S\" hAlign=\"right\" vAlign=\"bottom\"/></styles>"
           "<bands><band kind=\"detail\"><text style=\"S\"" +
           attr + "/></band></bands></report>";
}
const TRptStyle& FirstStyle(const TRptReport& r) { return *r.styles.at(0); }
// Goes through the style name stored in the element instead of a fixed index, so the link from
// element to inline style is tested too. The lookup result is dereferenced at once, so the element
// must name a style that the report holds.
const TRptStyle& InlineStyle(const TRptReport& r) {
    return *r.FindStyle(r.bands.at(0)->elements.at(0)->style);
}

TEST(ReportXmlRules, DecimalNumbersAllowBlanksAroundAndNothingElse) {
    // 210 is the default page width and so marks a rejected value. A number with anything else
    // behind it is rejected as a whole, not read up to the bad character: "100mm" gives 210, not
    // 100. Exponents and a leading sign are accepted, while a decimal comma, hexadecimal digits
    // and inner blanks are not.
    CheckRule("width", PageDoc, [](const TRptReport& r) { return r.page->width; },
              {{nullptr, 210},
               {"100", 100},
               {" 100 ", 100},
               {"\t100\r\n", 100},
               {"100mm", 210},
               {"", 210},
               {"1e2", 100},
               {"-5.25", -5.25},
               {"+7", 7},
               {"1,5", 210},
               {"nan", 210},
               {"0x10", 210},
               {"1 00", 210},
               {".", 210}});
}

TEST(ReportXmlRules, IntegersKeepTheirLowThirtyTwoBits) {
    // 4294967298 is 2^32 + 2, so its low 32 bits give 2. 2147483648 is 2^31, which sets the sign
    // bit and gives -2147483648. The twenty nines do not fit in 64 bits either and fall back to
    // the default of 1, as do fractions and blanks after the sign.
    CheckRule("columns", PageDoc, [](const TRptReport& r) { return r.page->columns; },
              {{nullptr, 1},
               {"2", 2},
               {" 3 ", 3},
               {"+4", 4},
               {"-1", -1},
               {"2.5", 1},
               {"", 1},
               {"3x", 1},
               {"- 3", 1},
               {"4294967298", 2},
               {"2147483648", -2147483648.0},
               {"99999999999999999999", 1}});
}

TEST(ReportXmlRules, BooleansAreTrueOnlyForOneOrTrue) {
    // Unlike numbers, booleans are not trimmed: " 1 " is false. Letter case does not matter. The
    // field converts to 0 or 1 for the comparison.
    CheckRule("bold", StyleDoc, [](const TRptReport& r) { return FirstStyle(r).bold; },
              {{nullptr, 0}, {"1", 1}, {"TRUE", 1}, {"true", 1}, {"yes", 0}, {"", 0}, {" 1 ", 0}, {"0", 0}});
    // A missing attribute keeps a true default; any other present value is false.
    const auto textDoc = [](const std::string& attr) {
        return "<report><bands><band kind=\"detail\"><text" + attr + "/></band></bands></report>";
    };
    CheckRule("wordWrap", textDoc,
              [](const TRptReport& r) { return r.bands.at(0)->elements.at(0)->wordWrap; },
              {{nullptr, 1}, {"", 0}, {"yes", 0}, {"True", 1}});
}

TEST(ReportXmlRules, ColoursAreHexadecimalWithoutAHashInBlueGreenRedOrder) {
    // Red is the low byte, so "0000ff" is red. Surrounding blanks and a 0x prefix in either case
    // are accepted, but the prefix alone is no number. Nine digits keep the low 32 bits: 123456789
    // loses its leading 1 and becomes 0x23456789.
    CheckRule("textColor", StyleDoc, [](const TRptReport& r) { return FirstStyle(r).textColor; },
              {{nullptr, 0},
               {"0000ff", 0x000000FF},
               {"#0000ff", 0},
               {" FF ", 0xFF},
               {"0XAbC", 0xABC},
               {"123456789", 0x23456789},
               {"0x", 0},
               {"", 0},
               {"G0", 0},
               {"-1", 0}});
    // The text colour defaults to 0, so there a rejected value looks the same as black. The back
    // colour defaults to 0xFFFFFFFF, which makes the fallback for "zz" visible.
    CheckRule(
        "backColor", StyleDoc, [](const TRptReport& r) { return FirstStyle(r).backColor; },
        {{nullptr, 0xFFFFFFFF}, {"0x00FFFFFF", 0x00FFFFFF}, {"FF0000", 0x00FF0000}, {"zz", 0xFFFFFFFF}});
}

TEST(ReportXmlRules, AlignmentsAreWordsOrSmallNumbersAfterTrimming) {
    // Numbers are accepted from 0 to 3 here, because justify exists only horizontally. "4", "-1"
    // and unknown words leave the base's 2 in place. "middle" is a vertical word and is rejected
    // for hAlign.
    CheckRule("hAlign", InlineDoc, [](const TRptReport& r) { return InlineStyle(r).hAlign; },
              {{" Right ", 2},
               {"3", 3},
               {"justify", 3},
               {"CENTER", 1},
               {"left", 0},
               {"0", 0},
               {"4", 2},
               {"-1", 2},
               {"", 2},
               {"middle", 2},
               {"1x", 2}});
    // The vertical range ends at 2, so "3" is rejected although hAlign accepts it. Both "middle"
    // and "center" mean 1.
    CheckRule("vAlign", InlineDoc, [](const TRptReport& r) { return InlineStyle(r).vAlign; },
              {{"middle", 1}, {"center", 1}, {" Bottom\n", 2}, {"top", 0}, {"0", 0}, {"3", 2}, {"", 2}});
}

TEST(ReportXmlRules, TheFirstOfTwoEqualAttributesCounts) {
    // Attribute names are compared without regard to case, so WIDTH is a duplicate of width.
    // Standard XML forbids an exact repeat like the one in the second document, but this reader
    // takes it and keeps the first value.
    EXPECT_EQ(Read("<report><page width=\"100\" WIDTH=\"200\"/></report>")->page->width, 100);
    EXPECT_EQ(Read("<report><page width=\"100\" width=\"200\" width=\"300\"/></report>")->page->width, 100);
    EXPECT_EQ(Read("<report name=\"a&amp;b\" Name=\"c\"/>")->name, "a&b");
}

// --- the document ------------------------------------------------------------

TEST(ReportXmlDocument, AnEmptyRootGivesTheModelDefaults) {
    const auto report = Read("<report/>");
    const TRptReport fresh;
    EXPECT_EQ(report->name, "Report");
    EXPECT_EQ(report->tagLangVersion, 1);
    // The page is compared as a whole with that of a fresh report, so a changed model default
    // needs no edit here. The name and the version are spelled out and do need one.
    EXPECT_EQ(*report->page, *fresh.page);
    EXPECT_TRUE(report->datasources.empty() && report->params.empty() && report->variables.empty());
    EXPECT_TRUE(report->styles.empty() && report->bands.empty());
}

TEST(ReportXmlDocument, TheRootIsKnownByItsLocalNameInAnyCase) {
    // The opening and closing tags have to agree in case with each other, while the comparison
    // with "report" ignores case. A namespace prefix is cut off before that comparison.
    EXPECT_EQ(Read("<Report name=\"A\"></Report>")->name, "A");
    EXPECT_EQ(Read("<x:report xmlns:x=\"urn:x\" NAME=\"B\"/>")->name, "B");
    // The quoted entity value contains a ">", so skipping the DOCTYPE must not end at the first
    // ">" it meets. Comments before and after the root are allowed.
    EXPECT_EQ(Read("<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<!DOCTYPE report [<!ENTITY e \"x>\">]>"
                   "<report tagLangVersion=\"2\"/>\n<!-- end -->\n")
                  ->tagLangVersion,
              2);
    // A byte-order mark, as editors write one, is not part of the document.
    EXPECT_EQ(Read("\xEF\xBB\xBF<?xml version=\"1.0\"?><report name=\"C\"/>")->name, "C");
}

// Code 2001 is for text that cannot be parsed and has an empty context. Code 2002 is for XML that
// parses but is no report definition, and its context says where.
TEST(ReportXmlDocument, UnreadableTextAndAWrongRootAreRefused) {
    struct Case {
        std::string xml;
        int32_t code;
        std::string context;
        std::string message;
    };
    // A parse error names the line where reading stopped and why.
    const auto parse = [](const char* where) { return std::string(".zrpt XML parse error at ") + where; };
    // For a wrong root the context is the local name, without its prefix: <r:reports/> gives
    // "reports", and <report:/> gives an empty string because nothing follows the colon.
    const std::string root = "Root element must be <report>";
    const Case cases[] = {
        {"", 2001, "", parse("line 1: no root element")},
        {"   \n", 2001, "", parse("line 2: no root element")},
        {"<report name=\"x", 2001, "", parse("line 1: value of attribute name not closed")},
        {"<report name=\"x\"", 2001, "", parse("line 1: start tag <report> not closed")},
        {"<report><page></report>", 2001, "", parse("line 1: end tag </report> does not match <page>")},
        {"<report>\n<page>\n\n</report>", 2001, "", parse("line 4: end tag </report> does not match <page>")},
        {"<report>\r\n  <bands>\r\n", 2001, "", parse("line 3: element <bands> not closed at the end")},
        {"<report></Report>", 2001, "", parse("line 1: end tag </Report> does not match <report>")},
        {"<report/>junk", 2001, "", parse("line 1: content after the root element")},
        {"<report/>\n<report/>", 2001, "", parse("line 2: content after the root element")},
        {"<report\nwidth=100/>", 2001, "", parse("line 2: value of attribute width not quoted")},
        {"<report>\n<!-- open </report>", 2001, "", parse("line 2: \"-->\" missing before the end")},
        {"<report><![CDATA[ open </report>", 2001, "", parse("line 1: \"]]>\" missing before the end")},
        {"just text", 2001, "", parse("line 1: text where the root element should start")},
        {std::string("\x00\xff<report/>", 11), 2001, "",
         parse("line 1: text where the root element should start")},
        {"<reports/>", 2002, "reports", root},
        {"<r:reports/>", 2002, "reports", root},
        {"<report:/>", 2002, "", root},
    };
    for (const Case& c : cases) {
        const FormatError e = ReadError(c.xml);
        EXPECT_EQ(e.code, c.code) << c.xml;
        EXPECT_EQ(e.context, c.context) << c.xml;
        EXPECT_EQ(e.message, c.message) << c.xml;
    }
}

// Cuts one document at each possible length, which reaches the inside of tags, attribute values,
// CDATA, comments and the XML declaration without a case written for each.
TEST(ReportXmlDocument, EveryTruncationOfADocumentIsAParseError) {
    const std::string xml =
        "<?xml version=\"1.0\"?><report name=\"R\"><page width=\"100\"/>"
        "<datasources><datasource alias=\"a\" conn=\"x.csv\"/></datasources>"
        "<bands><band kind=\"detail\" name=\"Body\"><text x=\"1\">Hello <![CDATA[<world>]]></text>"
        "<!-- note --><line toX=\"5\"/></band></bands></report>";
    // Proves that the whole document is readable, so the failures below come from the cut. It also
    // shows that plain text and the CDATA section after it are joined into one text.
    ASSERT_EQ(Read(xml)->bands.at(0)->elements.at(0)->text, "Hello <world>");
    // The loop starts with the empty string and stops one short of the full length. Even the
    // longest piece lacks the final ">", so no piece is a complete document.
    for (size_t n = 0; n < xml.size(); ++n) {
        const FormatError e = ReadError(xml.substr(0, n));
        EXPECT_EQ(e.code, 2001) << n;
        EXPECT_EQ(e.context, "") << n;
    }
}

TEST(ReportXmlDocument, HundredThousandLevelsAreAParseErrorWithoutCrashing) {
    // Runs in a child process, since a stack overflow would end the whole test program and could
    // not be caught as an exception. The child returns 0 for the expected parse error, 2 for a
    // different format error and 1 when the document was accepted.
    const int result = testsupport::RunInChild([] {
        const std::string xml = "<report>" + Repeat("<a>", 100000) + Repeat("</a>", 100000) + "</report>";
        try {
            RptReportFromXml(xml);
        } catch (const ERptFormatError& e) {
            return e.code == 2001 && e.context.empty() ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(result, 0);
    // Depth the reader does not look into is no obstacle while the tree can hold it.
    const std::string nested = "<report><bands><band kind=\"detail\"><text>a" + Repeat("<b>", 5000) + "b" +
                               Repeat("</b>", 5000) + "</text></band></bands></report>";
    // The 5000 nested <b> elements lie inside the text and do not count as elements of the band.
    // This part runs in the test process itself, so reading the tree and releasing it must both
    // cope with that depth.
    EXPECT_EQ(Read(nested)->bands.at(0)->elements.size(), 1u);
}

TEST(ReportXmlDocument, SectionsAreFoundByNameAndOnlyTheFirstCounts) {
    const auto report = Read(
        "<report><PAGE width=\"100\"/><page width=\"50\" height=\"60\"/>"
        "<variables><v name=\"Total\" init=\"0\"/><variable name=\"\"/></variables>"
        "<params><p name=\"Year\" default=\"2024\"/></params>"
        "<datasources><source alias=\"orders\" provider=\"csv\" conn=\"o.csv\" query=\"q\"/>"
        "<ds:x alias=\"lines\" masterAlias=\"orders\" masterField=\"id\" "
        "detailField=\"orderId\"/></datasources>"
        "<datasources><datasource alias=\"ignored\"/></datasources><unknown/></report>");
    // The second page is ignored entirely, not merged: its height of 60 would otherwise replace
    // the default 297. In the same way the second datasources section adds no third source.
    EXPECT_EQ(report->page->width, 100);
    EXPECT_EQ(report->page->height, 297);
    ASSERT_EQ(report->datasources.size(), 2u);
    EXPECT_EQ(report->datasources[0], (TRptDataSourceDef{"orders", "csv", "o.csv", "q", "", "", ""}));
    EXPECT_EQ(report->datasources[1], (TRptDataSourceDef{"lines", "", "", "", "orders", "id", "orderId"}));
    EXPECT_EQ(report->params, (std::vector<TRptParamDef>{{"Year", "2024"}}));
    // Entries inside a section are taken whatever their tag is called, here <v> and <variable>. An
    // entry with an empty name is kept, whereas a data source without an alias is refused.
    EXPECT_EQ(report->variables, (std::vector<TRptVariableDef>{{"Total", "0"}, {"", ""}}));
}

TEST(ReportXmlDocument, ADataSourceWithoutAliasIsRefusedWithItsPosition) {
    // An empty alias counts the same as a missing one. The position in the context is zero-based,
    // so the third data source is reported as datasources[2].
    const FormatError e = ReadError(
        "<report><datasources><datasource alias=\"a\"/><datasource alias=\"b\"/>"
        "<datasource alias=\"\" provider=\"csv\"/></datasources></report>");
    EXPECT_EQ(e.code, 2002);
    EXPECT_EQ(e.context, "datasources[2]");
    EXPECT_EQ(e.message, "datasource requires alias=");
    EXPECT_EQ(ReadError("<report><datasources><x/></datasources></report>").context, "datasources[0]");
}

TEST(ReportXmlDocument, StylesKeepDocumentOrderAndEqualNames) {
    const auto report = Read(
        "<report><styles><style name=\"A\" fontSize=\"12\"/><style/><style name=\"a\" fontName=\"Times\""
        " padTop=\"2\"/></styles></report>");
    ASSERT_EQ(report->styles.size(), 3u);
    // A style without a name gets "Default", and equal names are not merged: "A" and "a" both stay
    // in the list. The lookup below returns the first of the two, the one with size 12.
    EXPECT_EQ(report->styles[1]->name, "Default");
    EXPECT_EQ(report->FindStyle("A")->fontSize, 12);
    EXPECT_EQ(report->styles[2]->fontName, "Times");
    EXPECT_EQ(report->styles[2]->padTop, 2);
    // An attribute that is not given keeps its own default, even when its neighbours are set:
    // padTop is 2 and padLeft stays 0.5.
    EXPECT_EQ(report->styles[2]->padLeft, 0.5);
}

// --- bands and elements ------------------------------------------------------

TEST(ReportXmlBands, BandsReadTheirKindAndAttributes) {
    const auto report = Read(
        "<report><bands><band kind=\"PageHeader\" name=\"Top\"/>"
        "<b kind=\"groupfooter\" name=\"G\" height=\"7.5\" group=\"[o.region]\" condition=\"x &gt; 1\""
        " data=\"o\"/></bands></report>");
    ASSERT_EQ(report->bands.size(), 2u);
    const TRptBand& top = *report->bands[0];
    EXPECT_EQ(top.kind, kRptBandPageHeader);
    // 10 is what the reader assumes when the height is missing. A band created in code starts at 0
    // instead, as the writer test for line words shows, so the two defaults must not be confused.
    EXPECT_EQ(top.height, 10);
    const TRptBand& group = *report->bands[1];
    EXPECT_EQ(group.kind, kRptBandGroupFooter);
    EXPECT_EQ(group.height, 7.5);
    EXPECT_EQ(group.group, "[o.region]");
    EXPECT_EQ(group.condition, "x > 1");
    EXPECT_EQ(group.data, "o");
}

TEST(ReportXmlBands, UnknownBandKindsAndElementsAreRefused) {
    struct Case {
        std::string bands;
        std::string context;
        std::string message;
    };
    // An unknown kind is reported by the band's index, an unknown element by the band's name and
    // the element's index: the label after text, line and shape is Body[3]. A band without a name
    // leaves just "[1]". The kind ignores case but is not trimmed, so " detail" is refused.
    const Case cases[] = {
        {"<band/>", "bands[0]", "Unknown band kind \"\""},
        {"<band kind=\"detail\"/><band kind=\"footer\"/>", "bands[1]", "Unknown band kind \"footer\""},
        {"<band kind=\" detail\"/>", "bands[0]", "Unknown band kind \" detail\""},
        {"<band kind=\"detail\" name=\"Body\"><text/><line/><shape/><label>x</label></band>", "Body[3]",
         "Unknown element <label>"},
        {"<band kind=\"detail\" name=\"Body\"><x:label/></band>", "Body[0]", "Unknown element <label>"},
        {"<band kind=\"summary\"><image/><texts/></band>", "[1]", "Unknown element <texts>"},
        {"<band kind=\"detail\" name=\"B\"><r:/></band>", "B[0]", "Unknown element <>"},
    };
    for (const Case& c : cases) {
        const FormatError e = ReadError("<report><bands>" + c.bands + "</bands></report>");
        EXPECT_EQ(e.code, 2002) << c.bands;
        EXPECT_EQ(e.context, c.context) << c.bands;
        EXPECT_EQ(e.message, c.message) << c.bands;
    }
}

TEST(ReportXmlBands, ElementsAreKnownByLocalNameInAnyCase) {
    const auto report = Read(
        "<report><bands><band kind=\"detail\"><Text/><r:line/><SHAPE shape=\"2\"/>"
        "<image source=\"a.png\" stretch=\"1\"/><barcode type=\"7\" text=\"{{id}}\">ignored</barcode>"
        "<subreport ref=\"sub.zrpt\"/></band></bands></report>");
    const auto& elements = report->bands.at(0)->elements;
    ASSERT_EQ(elements.size(), 6u);
    // Relies on the document listing the elements in the order of the TRptElementKind values. A
    // new kind in the middle of that enum needs the XML above and the indexes below changed with
    // it.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(elements[i]->kind, static_cast<TRptElementKind>(i));
    EXPECT_EQ(elements[2]->shape, kRptShapeEllipse);
    EXPECT_EQ(elements[3]->source, "a.png");
    EXPECT_TRUE(elements[3]->stretch);
    EXPECT_EQ(elements[4]->type, 7);
    // The barcode's data comes from its text attribute, and the content between its tags is
    // dropped.
    EXPECT_EQ(elements[4]->barcodeData, "{{id}}");
    EXPECT_EQ(elements[5]->ref, "sub.zrpt");
}

TEST(ReportXmlBands, OnlyTheElementsOwnKindIsRead) {
    const auto report = Read(
        "<report><bands><band kind=\"detail\"><shape source=\"a.png\" toX=\"5\" ref=\"r\" wordWrap=\"0\"/>"
        "</band></bands></report>");
    // Comparing with a newly made shape covers all fields that the equality looks at, so an
    // attribute read for the wrong kind would show up without being named here.
    EXPECT_EQ(*report->bands.at(0)->elements.at(0), TRptElement(kRptElemShape));
}

TEST(ReportXmlBands, TextContentIsKeptAsTheXmlReaderDeliversIt) {
    const auto report = Read(
        "<report><bands><band kind=\"detail\"><text/><text>  Total:\n\t{{Sum([o.amount])}} &amp; more </text>"
        "</band></bands></report>");
    const auto& elements = report->bands.at(0)->elements;
    EXPECT_EQ(elements[0]->text, "");
    // Leading and trailing blanks, the line break and the tab all stay, and only the entity is
    // decoded. Trimming here would change what the report prints.
    EXPECT_EQ(elements[1]->text, "  Total:\n\t{{Sum([o.amount])}} & more ");
}

TEST(ReportXmlBands, LineWordsMatchWholeInAnyCase) {
    struct Case {
        const char* attrs;
        int32_t orient, scope, dash, cap;
    };
    // Several words share a value, such as dot and dotted for 1, or dashdot and dash-dot for 3.
    // Anything else gives 0: "dashes" only begins like a known word, " round" is not trimmed, and
    // numbers are not accepted, so orient="1" stays 0.
    const Case cases[] = {
        {"", 0, 0, 0, 0},
        {"orient=\"H\" scope=\"band\" dash=\"Dash-Dot\" cap=\"Round\"", 1, 1, 3, 1},
        {"orient=\"horizontal\" scope=\"Section\" dash=\"dotted\" cap=\"SQUARE\"", 1, 1, 1, 2},
        {"orient=\"v\" scope=\"page\" dash=\"dot\" cap=\"butt\"", 2, 2, 1, 0},
        {"orient=\"Vertical\" scope=\"box\" dash=\"dashed\" cap=\"1\"", 2, 0, 2, 0},
        {"orient=\"free\" dash=\"dashes\" cap=\" round\"", 0, 0, 0, 0},
        {"orient=\"1\" scope=\"pages\" dash=\"DASHDOT\"", 0, 0, 3, 0},
        {"dash=\"dash\"", 0, 0, 2, 0},
    };
    for (const Case& c : cases) {
        const auto report = Read("<report><bands><band kind=\"detail\"><line " + std::string(c.attrs) +
                                 "/></band></bands></report>");
        const TRptElement& line = *report->bands.at(0)->elements.at(0);
        EXPECT_EQ(line.orient, c.orient) << c.attrs;
        EXPECT_EQ(line.scope, c.scope) << c.attrs;
        EXPECT_EQ(line.dash, c.dash) << c.attrs;
        EXPECT_EQ(line.cap, c.cap) << c.attrs;
    }
}

TEST(ReportXmlBands, ALineColourIsSetWheneverTheAttributeIsPresent) {
    const auto report = Read(
        "<report><bands><band kind=\"detail\"><line color=\"zz\"/><line color=\"FF\"/><line/>"
        "</band></bands></report>");
    const auto& lines = report->bands.at(0)->elements;
    // An unreadable colour gives 0, the same number as a field left alone, so hasColor is what
    // tells the two apart.
    EXPECT_TRUE(lines[0]->hasColor);
    EXPECT_EQ(lines[0]->color, 0u);
    EXPECT_TRUE(lines[1]->hasColor);
    EXPECT_EQ(lines[1]->color, 0xFFu);
    EXPECT_FALSE(lines[2]->hasColor);
    const std::string xml = RptReportToXml(*report);
    // The writer goes by hasColor and not by the value, so colour 0 is still written. The searched
    // text runs to the closing "/>", which also shows that this line gets no further attributes.
    EXPECT_NE(
        xml.find("<line name=\"\" x=\"0\" y=\"0\" w=\"30\" h=\"5\" toX=\"0\" toY=\"0\" color=\"00000000\"/>"),
        std::string::npos)
        << xml;
}

TEST(ReportXmlBands, StyleAttributesOnAnElementMakeANumberedInlineStyle) {
    const auto report = Read(
        "<report><styles><style name=\"S\" fontName=\"Times\" fontSize=\"14\" textColor=\"FF\""
        " backColor=\"FF00\" hAlign=\"center\" vAlign=\"bottom\" padLeft=\"3\" "
        "padBottom=\"4\"/></styles><bands>"
        "<band kind=\"pageheader\"><text style=\"s\" bold=\"1\"/><text style=\"S\"/><text "
        "style=\"Missing\"/></band>"
        "<band kind=\"detail\"><image style=\"Missing\" fontSize=\"20\"/><line hAlign=\"2\" "
        "style=\"S\"/></band>"
        "</bands></report>");
    // One declared style plus three inline ones. They are appended in document order and the
    // numbering runs on across bands. Elements without style attributes of their own use up no
    // number, so the image in the second band gets @i2.
    ASSERT_EQ(report->styles.size(), 4u);
    const auto& header = report->bands.at(0)->elements;
    const auto& detail = report->bands.at(1)->elements;
    EXPECT_EQ(header[0]->style, "@i1");
    // Expects a full copy of the base with just the name and the bold flag changed. The element
    // asks for "s" and still finds "S", because style lookup ignores case.
    TRptStyle expected = *report->styles[0];
    expected.name = "@i1";
    expected.bold = true;
    EXPECT_EQ(*report->styles[1], expected);
    // No style attribute: the element keeps the name, even of a missing style.
    EXPECT_EQ(header[1]->style, "S");
    EXPECT_EQ(header[2]->style, "Missing");
    // A missing base starts from the defaults.
    EXPECT_EQ(detail[0]->style, "@i2");
    TRptStyle fromDefaults;
    fromDefaults.name = "@i2";
    fromDefaults.fontSize = 20;
    EXPECT_EQ(*report->styles[2], fromDefaults);
    // A line's own alignment attributes count as style attributes too.
    EXPECT_EQ(detail[1]->hAlign, 2);
    EXPECT_EQ(detail[1]->style, "@i3");
    EXPECT_EQ(report->styles[3]->hAlign, kRptHAlignRight);
    EXPECT_EQ(report->styles[3]->fontName, "Times");
}

// --- the writer ----------------------------------------------------------------

// Every element of the writer's output as Python's XML reader sees it, one line
// each: the tag, the attributes in order, and "|" with the text when there is one.
std::vector<std::string> PythonView(const std::string& xml) {
    // The document goes in as bytes, so its own encoding declaration applies, and output goes out
    // as bytes, so the host's encoding does not matter. Iteration visits a parent before its
    // children. A text with a line break would be split into several lines, so tests that compare
    // this view use texts without one.
    const char* script =
        "import sys, xml.etree.ElementTree as ET\n"
        "root = ET.fromstring(sys.argv[1].encode('utf-8'))\n"
        "for el in root.iter():\n"
        "    line = el.tag + ''.join(' %s=%s' % kv for kv in el.attrib.items())\n"
        "    if el.text: line += '|' + el.text\n"
        "    sys.stdout.buffer.write((line + '\\n').encode('utf-8'))\n";
    return testsupport::SplitLines(testsupport::RunPython(script, {xml}));
}

TEST(ReportXmlWriter, WritesEverySectionAndOnlyTheAttributesThatCarryMeaning) {
    TRptReport report;
    report.name = "Sales & Co";
    report.page->width = 210.5;
    // This source has no master alias, so its master and detail fields carry no meaning. The
    // expected output drops both "lost" values.
    report.AddDataSource(TRptDataSourceDef{"orders", "csv", "a.csv", "", "", "lost", "lost"});
    report.AddDataSource(TRptDataSourceDef{"lines", "csv", "b.csv", "q", "orders", "id", "orderId"});
    report.AddParam(TRptParamDef{"Year", "2024"});
    report.AddVariable(TRptVariableDef{"Total", "0"});
    report.AddStyle(std::make_unique<TRptStyle>());
    // The report takes ownership of the band. The reference stays good while more is added,
    // because the object lives on the heap and only the pointer to it is stored in the list.
    TRptBand& band = *report.AddBand(std::make_unique<TRptBand>());
    band.kind = kRptBandDetail;
    band.name = "Body";
    band.height = 12.5;
    band.data = "orders";
    TRptElement& text = *band.AddElement(std::make_unique<TRptElement>(kRptElemText));
    text.name = "T";
    text.x = 1;
    text.y = 2;
    text.text = "Hello <you>";
    text.wordWrap = false;
    text.canGrow = true;
    TRptElement& freeLine = *band.AddElement(std::make_unique<TRptElement>(kRptElemLine));
    freeLine.toX = 10;
    TRptElement& line = *band.AddElement(std::make_unique<TRptElement>(kRptElemLine));
    line.style = "Default";
    line.rotation = 90;
    line.orient = 2;
    line.scope = 1;
    line.dash = kRptDashDashDot;
    line.cap = 2;
    line.doubleLine = true;
    line.length = 4;
    line.hAlign = 1;
    line.vAlign = 2;
    line.width = 0.3;
    line.color = 0xFF;
    line.hasColor = true;
    band.AddElement(std::make_unique<TRptElement>(kRptElemShape))->shape = kRptShapeEllipse;
    TRptElement& image = *band.AddElement(std::make_unique<TRptElement>(kRptElemImage));
    image.source = "logo.png";
    image.stretch = true;
    TRptElement& barcode = *band.AddElement(std::make_unique<TRptElement>(kRptElemBarcode));
    barcode.type = 7;
    barcode.barcodeData = "{{id}}";
    band.AddElement(std::make_unique<TRptElement>(kRptElemSubreport))->ref = "sub.zrpt";

    const std::string xml = RptReportToXml(report);
    // The XML declaration is exactly 38 characters long and the root follows it directly.
    // Indentation between tags would also appear as element text in the Python view and break the
    // comparison below.
    EXPECT_EQ(xml.substr(0, 38), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ(xml.substr(38, 8), "<report ");
    EXPECT_EQ(xml.find('\n'), std::string::npos);

    const std::string box = " name= x=0 y=0 w=30 h=5";
    // The order of attributes counts here. Flags appear only when they differ from their default,
    // so wordWrap is written when false and canGrow when true. The free line shows no orient,
    // scope, dash or cap, since all four are 0.
    const std::vector<std::string> expected = {
        "report name=Sales & Co tagLangVersion=1 romVersion=1",
        "page width=210.5 height=297 marginLeft=10 marginTop=10 marginRight=10 marginBottom=10 columns=1 "
        "columnGap=5",
        "datasources",
        "datasource alias=orders provider=csv conn=a.csv query=",
        "datasource alias=lines provider=csv conn=b.csv query=q masterAlias=orders masterField=id "
        "detailField=orderId",
        "params",
        "param name=Year default=2024",
        "variables",
        "variable name=Total init=0",
        "styles",
        "style name=Default fontName=Helvetica fontSize=10 bold=0 italic=0 underline=0 textColor=00000000 "
        "backColor=FFFFFFFF borderColor=00000000 borderWidth=0 hAlign=0 vAlign=0 padLeft=0.5 padTop=0.5 "
        "padRight=0.5 padBottom=0.5",
        "bands",
        "band kind=detail name=Body height=12.5 data=orders",
        "text name=T x=1 y=2 w=30 h=5 wordWrap=0 canGrow=1|Hello <you>",
        "line" + box + " toX=10 toY=0",
        "line" + box +
            " style=Default rotation=90 toX=0 toY=0 orient=v scope=section dash=dashdot cap=square double=1 "
            "length=4 hAlign=1 vAlign=2 width=0.3 color=000000FF",
        "shape" + box + " shape=2",
        "image" + box + " source=logo.png stretch=1",
        "barcode" + box + " type=7 text={{id}}",
        "subreport" + box + " ref=sub.zrpt",
    };
    EXPECT_EQ(PythonView(xml), expected);
}

TEST(ReportXmlWriter, LineWordsAreWrittenInTheirShortForms) {
    TRptReport report;
    TRptBand& band = *report.AddBand(std::make_unique<TRptBand>());
    // The last row lies outside the known values. A zero leaves its attribute out, whereas an
    // unknown value is written as the default word: orient=free, dash=solid, cap=butt. For scope,
    // both cases write nothing.
    const int32_t values[][4] = {{1, 2, 1, 1}, {2, 0, 2, 0}, {7, 7, 7, 7}};
    for (const auto& v : values) {
        TRptElement& line = *band.AddElement(std::make_unique<TRptElement>(kRptElemLine));
        line.orient = v[0];
        line.scope = v[1];
        line.dash = static_cast<TRptLineDash>(v[2]);
        line.cap = v[3];
    }
    const std::vector<std::string> lines = PythonView(RptReportToXml(report));
    const std::string box = " name= x=0 y=0 w=30 h=5 toX=0 toY=0";
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[7], "band kind=reportheader name= height=0");
    EXPECT_EQ(lines[8], "line" + box + " orient=h scope=page dash=dot cap=round");
    EXPECT_EQ(lines[9], "line" + box + " orient=v dash=dash");
    EXPECT_EQ(lines[10], "line" + box + " orient=free dash=solid cap=butt");
}

TEST(ReportXmlWriter, NumbersIgnoreTheHostsDecimalComma) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string that the pointer
    // refers to.
    const std::string saved = old ? old : "C";
    // A failed setlocale call changes nothing, so skipping at this point leaves no locale to
    // restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no comma locale installed";
    TRptReport report;
    report.page->width = 210.5;
    const std::string xml = RptReportToXml(report);
    std::unique_ptr<TRptReport> back;
    // The locale belongs to the whole process, so an exception from the read must not jump past
    // the call that restores it. A failed read leaves back null, which is checked afterwards.
    try {
        back = RptReportFromXml("<report><page height=\"12.25\" columnGap=\"1e-1\"/></report>");
    } catch (...) {
    }
    // Restored before the checks, because ASSERT_NE leaves the function on failure and later tests
    // would then run with a decimal comma.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_NE(xml.find("<page width=\"210.5\" height=\"297\""), std::string::npos) << xml;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->page->height, 12.25);
    EXPECT_EQ(back->page->columnGap, 0.1);
}

// A report in which every field the format carries differs from its default.
std::unique_ptr<TRptReport> EveryFieldSet() {
    auto r = std::make_unique<TRptReport>();
    // Combines a character outside ASCII with quotes, an ampersand and angle brackets, so both the
    // UTF-8 bytes and the escaping inside an attribute are put to the test.
    r->name = "Quarterly \xE2\x9C\x93 \"Q3\" & <more>";
    r->tagLangVersion = 2;
    *r->page = TRptPageDef{215.9, 279.4, 12.7, 15, 8.25, 20, 3, 4.5};
    r->AddDataSource(TRptDataSourceDef{"orders", "csv", "orders.csv", "sep=;", "", "", ""});
    r->AddDataSource(
        TRptDataSourceDef{"lines", "json", "{\"a\": [1]}", "$.items", "orders", "id", "orderId"});
    r->AddParam(TRptParamDef{"Year", "2000 + 24"});
    r->AddParam(TRptParamDef{"Who", "'a' & \"b\" < c"});
    r->AddVariable(TRptVariableDef{"Total", "0"});
    r->AddVariable(TRptVariableDef{"Count", "1 > 0"});
    TRptStyle body;
    body.name = "Body";
    body.fontName = "Times New Roman";
    body.fontSize = 11.5;
    body.bold = body.italic = body.underline = true;
    body.textColor = 0x00123456;
    body.backColor = 0x00FFFFFF;
    body.borderColor = 0x000000FF;
    body.borderWidth = 0.25;
    body.hAlign = kRptHAlignJustify;
    body.vAlign = kRptVAlignMiddle;
    body.padLeft = 1;
    body.padTop = 2;
    body.padRight = 3;
    body.padBottom = 4;
    r->AddStyle(std::make_unique<TRptStyle>(body));
    // The same local style is changed and copied again, so Head differs from Body in its name and
    // vertical alignment only. Head comes second, so a base taken by position instead of by name
    // would be noticed.
    body.name = "Head";
    body.vAlign = kRptVAlignBottom;
    r->AddStyle(std::make_unique<TRptStyle>(body));

    // One band for each value from 0 to 9, so bands[i] has kind i, and the indexes used further
    // down select a kind. The height grows with the index, from 3.75 to 12.75, so swapped bands
    // would not compare equal.
    for (int kind = 0; kind < 10; ++kind) {
        TRptBand& band = *r->AddBand(std::make_unique<TRptBand>());
        band.kind = static_cast<TRptBandKind>(kind);
        band.name = "Band" + std::to_string(kind);
        band.height = 3.75 + kind;
        band.group = "[orders.region]";
        band.condition = "[orders.amount] > 0";
        band.data = "orders";
    }
    // Sets the fields shared by all element kinds. The style name matters for the line, whose
    // inline style is based on Head when the report is read back.
    const auto common = [](TRptElement& e, const char* name) {
        e.name = name;
        e.x = 1.5;
        e.y = 2.5;
        e.w = 40;
        e.h = 6.125;
        e.style = "Head";
        e.visible = "[orders.amount] <> 0";
        e.rotation = -45;
    };
    TRptBand& detail = *r->bands[3];
    TRptElement& text = *detail.AddElement(std::make_unique<TRptElement>(kRptElemText));
    common(text, "Amount");
    text.text = "  Total:\n\t{{Sum([orders.amount])}} & <b> ";
    text.wordWrap = false;
    text.autoSize = text.canGrow = text.canShrink = text.keepTogether = true;
    TRptElement& line = *detail.AddElement(std::make_unique<TRptElement>(kRptElemLine));
    common(line, "Rule");
    line.toX = 100;
    line.toY = 0.5;
    line.orient = 1;
    line.scope = 2;
    line.dash = kRptDashDot;
    line.cap = 1;
    line.doubleLine = true;
    line.length = 20;
    line.hAlign = 2;
    line.vAlign = 1;
    line.color = 0x00ABCDEF;
    line.hasColor = true;
    line.width = 0.35;
    TRptElement& shape = *r->bands[0]->AddElement(std::make_unique<TRptElement>(kRptElemShape));
    common(shape, "Oval");
    shape.shape = kRptShapeEllipse;
    TRptElement& image = *r->bands[1]->AddElement(std::make_unique<TRptElement>(kRptElemImage));
    common(image, "Logo");
    image.source = "images/logo.png";
    image.stretch = true;
    TRptElement& barcode = *r->bands[6]->AddElement(std::make_unique<TRptElement>(kRptElemBarcode));
    common(barcode, "Code");
    barcode.type = 12;
    barcode.barcodeData = "{{[orders.id]}}";
    TRptElement& sub = *r->bands[7]->AddElement(std::make_unique<TRptElement>(kRptElemSubreport));
    common(sub, "Lines");
    sub.ref = "lines.zrpt";
    return r;
}

TEST(ReportXmlRoundTrip, AWrittenReportReadsBackEqual) {
    const std::unique_ptr<TRptReport> original = EveryFieldSet();
    const std::string xml = RptReportToXml(*original);
    // The script parses before it prints, so ill-formed XML would leave the output empty. This
    // check is independent of the project's own reader, which might accept a mistake that the
    // writer makes.
    EXPECT_FALSE(PythonView(xml).empty());
    const std::unique_ptr<TRptReport> back = Read(xml);

    EXPECT_EQ(back->name, original->name);
    EXPECT_EQ(back->tagLangVersion, 2);
    EXPECT_EQ(*back->page, *original->page);
    EXPECT_EQ(back->datasources, original->datasources);
    EXPECT_EQ(back->params, original->params);
    EXPECT_EQ(back->variables, original->variables);
    // The line's own alignments read back as style attributes as well: one
    // more inline style, its line's style based on the one it named.
    ASSERT_EQ(back->styles.size(), original->styles.size() + 1);
    for (size_t i = 0; i < original->styles.size(); ++i) EXPECT_EQ(*back->styles[i], *original->styles[i]);
    // Head is justified and bottom-aligned. The line carries hAlign 2 and vAlign 1, so its inline
    // style must become right and middle while all other fields stay as in Head.
    TRptStyle lineStyle = *original->FindStyle("Head");
    lineStyle.name = "@i1";
    lineStyle.hAlign = kRptHAlignRight;
    lineStyle.vAlign = kRptVAlignMiddle;
    EXPECT_EQ(*back->styles.back(), lineStyle);

    ASSERT_EQ(back->bands.size(), original->bands.size());
    for (size_t i = 0; i < original->bands.size(); ++i) {
        const TRptBand& want = *original->bands[i];
        const TRptBand& got = *back->bands[i];
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.height, want.height);
        EXPECT_EQ(got.group, want.group);
        EXPECT_EQ(got.condition, want.condition);
        EXPECT_EQ(got.data, want.data);
        // Stops the test when the counts differ, because the loop below indexes both lists by the
        // same j.
        ASSERT_EQ(got.elements.size(), want.elements.size()) << want.name;
        for (size_t j = 0; j < want.elements.size(); ++j) {
            TRptElement expected = *want.elements[j];
            // The line is the one element whose style name changes on the way, from "Head" to
            // "@i1". The change is made on a copy, so all its other fields, and all other
            // elements, must match exactly.
            if (expected.kind == kRptElemLine) expected.style = "@i1";
            EXPECT_EQ(*got.elements[j], expected) << want.name << " element " << j;
        }
    }
}

}  // namespace
}  // namespace zorva
