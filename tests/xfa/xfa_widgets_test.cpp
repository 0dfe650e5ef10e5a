// AcroForm widgets made over laid-out XFA fields, read back by qpdf's JSON
// view of the form (names, kinds, flags, values, rectangles, actions) and
// by pdftotext.

#include "xfa/xfa_widgets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "annotations/actions.h"
#include "forms/field_ops.h"
#include "foundation/xml_tree.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "xfa/box_tree_support.h"
#include "xfa/xfa_draw.h"
#include "zorva.h"

using namespace testsupport;
using namespace zorva::boxtest;

namespace zorva {
namespace {

// Page height in points, used for the page, the root box and the flip from top-down layout to
// bottom-up PDF coordinates. The three must agree, or every expected rectangle shifts.
constexpr double kPageH = 600;

// One line per terminal field as qpdf lists the form: full name, type,
// flags, value, the widget rectangle rounded to points, and its choices.
const char* kFormLines = R"(
import json, re, subprocess, sys
out = subprocess.run(['qpdf', '--json', '--json-key=acroform', '--json-key=qpdf', sys.argv[1]],
                     capture_output=True, text=True).stdout
doc = json.loads(re.sub(r'(\d)\.(?=[,\s\]}])', r'\1.0', out))
objs = doc['qpdf'][1]
def text(v):
    if isinstance(v, str) and v.startswith('u:'):
        return v[2:]
    if isinstance(v, str) and v.startswith('b:'):
        b = bytes.fromhex(v[2:])
        return b[2:].decode('utf-16-be') if b[:2] == b'\xfe\xff' else b.decode('latin-1')
    return str(v)
for f in doc['acroform']['fields']:
    r = objs['obj:' + f['annotation']['object']]['value']['/Rect']
    opts = objs['obj:' + f['object']]['value'].get('/Opt', [])
    shown = [text(o[1] if isinstance(o, list) else o) for o in opts]
    print('|'.join([f['fullname'], f['fieldtype'], str(f['fieldflags']), text(f['value']),
                    ' '.join(str(round(v)) for v in r), ','.join(shown)]))
)";

// The actions of each widget that has /A: its /T, then /S and the flags or
// the script for each action in its /A chain.
const char* kActionLines = R"(
import json, re, subprocess, sys
out = subprocess.run(['qpdf', '--json', '--json-key=qpdf', '--decode-level=all', sys.argv[1]],
                     capture_output=True, text=True).stdout
objs = json.loads(re.sub(r'(\d)\.(?=[,\s\]}])', r'\1.0', out))['qpdf'][1]
def s(x):
    return x[2:] if isinstance(x, str) and x.startswith('u:') else x
def get(ref):
    return objs.get('obj:' + ref, {}).get('value') if isinstance(ref, str) and ref.endswith(' R') else ref
lines = []
for key, o in objs.items():
    v = o.get('value')
    if not isinstance(v, dict) or v.get('/Subtype') != '/Widget' or '/A' not in v:
        continue
    acts, a = [], get(v['/A'])
    while a:
        acts.append(a.get('/S', '') + ' ' + str(s(a.get('/Flags', a.get('/JS', '')))))
        nxt = a.get('/Next')
        a = get(nxt[0] if isinstance(nxt, list) and nxt else nxt)
    lines.append(s(v.get('/T', '')) + ': ' + '; '.join(acts))
print('\n'.join(sorted(lines)))
)";

// Builds a template and a hand-placed box tree with one field per case, turns it into a PDF, and
// compares what qpdf and pdftotext read back. Field names, kinds and values come from template and
// boxes together, so a new field needs a template entry, a box, a new widget count and an expected
// line.
TEST(XfaWidgets, FieldsCarryTheirNamesKindsValuesAndPlaces) {
    if (ToolsMissing({"qpdf", "pdftotext"})) GTEST_SKIP() << "qpdf or pdftotext missing";
    // The parsed XML is a temporary that ends with this statement; only the template lives on. The
    // boxes below are given pointers to its nodes, so tpl has to outlive them.
    const auto tpl = XfaParseTemplate(
        XmlParse(
            "<template><subform name='form'>"
            "<subform name='Row'><field name='Name'><ui><textEdit multiLine='1'/></ui></field></subform>"
            "<subform><field name='Name'><ui><textEdit/></ui></field></subform>"
            "<subform name='Plain'><field name='Solo'><ui><numericEdit/></ui><font "
            "size='20pt'/></field></subform>"
            "<field><ui><dateTimeEdit/></ui></field>"
            "<field name='left'><ui><textEdit/></ui><caption reserve='50pt'><value><text>L</text></value>"
            "</caption></field>"
            "<field name='top'><ui><textEdit/></ui><caption placement='top'><value><text>T</text></value>"
            "</caption></field>"
            "<field name='yes'><ui><checkButton/></ui><items><text>1</text></items></field>"
            "<field name='no'><ui><checkButton/></ui><items><text>1</text></items></field>"
            "<exclGroup name='Choice'>"
            "<field name='a'><ui><checkButton/></ui><items><text>A</text></items></field>"
            "<field name='b'><ui><checkButton/></ui><items><text>B</text></items></field></exclGroup>"
            "<field name='combo'><ui><choiceList "
            "open='True'/></ui><items><text>x</text><text>\xC3\xA9t\xC3\xA9</text>"
            "</items></field>"
            "<field name='list'><ui><choiceList/></ui><items><text>x</text><text>y</text></items></field>"
            "<field name='always'><ui><choiceList open='always'/></ui><items><text>x</text></items></field>"
            "<field name='pic'><ui><imageEdit/></ui></field>"
            "<field name='tiny'><ui><textEdit/></ui></field>"
            "</subform></template>")
            .get());
    // Lookup by name serves most fields. The two called Name are reached through their parents
    // instead, since the name alone would not tell them apart.
    const XfaNode* root = tpl.get();
    TXfaLayoutBox page = Box(nullptr, kXfaBoxContainer, 0, 0, 500, kPageH);
    // The last argument is the occurrence number, which shows up in the field name: 2 gives the
    // prefix Row[2]. Children are added before the box is moved into the page, because row must
    // not be used after the move.
    TXfaLayoutBox row = Box(Named(root, "Row"), kXfaBoxContainer, 0, 0, 500, 40, {}, 2);
    // The literal is split before the final e because a hex escape takes in every hex digit that
    // follows, so \x9Fe would be read as one oversized escape.
    row.children.push_back(Box(Named(root, "Row")->children.front().get(), kXfaBoxField, 10, 10, 100, 20,
                               "Gr\xC3\xBC\xC3\x9F"
                               "e"));
    page.children.push_back(std::move(row));
    // Index 1 is the subform without a name. Its occurrence number still has to appear in the
    // path, with item standing in for the missing name: item[2].Name.
    const XfaNode* unnamed = Named(root, "form")->children.at(1).get();
    TXfaLayoutBox item = Box(unnamed, kXfaBoxContainer, 0, 40, 500, 40, {}, 2);
    item.children.push_back(Box(unnamed->children.front().get(), kXfaBoxField, 10, 50, 100, 20, "v"));
    page.children.push_back(std::move(item));
    // No occurrence number is passed here, so Plain adds nothing to the path and the field is
    // listed as just Solo.
    TXfaLayoutBox plain = Box(Named(root, "Plain"), kXfaBoxContainer, 0, 80, 500, 40);
    plain.children.push_back(Box(Named(root, "Solo"), kXfaBoxField, 10, 90, 100, 10, "12"));
    page.children.push_back(std::move(plain));
    // Index 3 is the field without a name, which is expected to be listed as Field.
    page.children.push_back(
        Box(Named(root, "form")->children.at(3).get(), kXfaBoxField, 10, 120, 100, 20, "2024-01-31"));
    // The side caption reserves 50 points, so the widget starts at 10 + 50 = 60 and still ends at
    // 10 + 200 = 210.
    page.children.push_back(Box(Named(root, "left"), kXfaBoxField, 10, 150, 200, 20, "l"));
    // The box spans 390 to 420 in page coordinates. The expected widget stops at 405, leaving the
    // upper 15 points to the caption placed on top.
    page.children.push_back(Box(Named(root, "top"), kXfaBoxField, 10, 180, 200, 30, "t"));
    // The value 1 equals the item text, so this box reads back as /1, while the next one holds 0
    // and reads back as /Off.
    page.children.push_back(Box(Named(root, "yes"), kXfaBoxField, 10, 220, 12, 12, "1"));
    page.children.push_back(Box(Named(root, "no"), kXfaBoxField, 30, 220, 12, 12, "0"));
    // The group is nested inside out: two fields in a row box without a template node, that row in
    // Choice, and Choice in occurrence 0 of Row. The nodeless row must not break the path, and
    // both buttons are expected as Row[0].Choice. Only b is on, so both report the shared value
    // /B.
    TXfaLayoutBox group = Box(Named(root, "Choice"), kXfaBoxContainer, 0, 240, 500, 20);
    TXfaLayoutBox groupRow = Box(nullptr, kXfaBoxContainer, 0, 240, 500, 20);
    groupRow.children.push_back(Box(Named(root, "a"), kXfaBoxField, 10, 240, 12, 12, "0"));
    groupRow.children.push_back(Box(Named(root, "b"), kXfaBoxField, 30, 240, 12, 12, "1"));
    // Occurrence 0 is passed explicitly and does appear in the name, as Row[0], unlike Plain,
    // which is given no number.
    TXfaLayoutBox repeated = Box(Named(root, "Row"), kXfaBoxContainer, 0, 240, 500, 20, {}, 0);
    group.children.push_back(std::move(groupRow));
    repeated.children.push_back(std::move(group));
    page.children.push_back(std::move(repeated));
    page.children.push_back(Box(Named(root, "combo"), kXfaBoxField, 10, 270, 100, 20, "\xC3\xA9t\xC3\xA9"));
    page.children.push_back(Box(Named(root, "list"), kXfaBoxField, 10, 300, 100, 40, "y"));
    page.children.push_back(Box(Named(root, "always"), kXfaBoxField, 10, 350, 100, 40, "x"));
    // An image field has a value here but gets no widget.
    page.children.push_back(Box(Named(root, "pic"), kXfaBoxField, 10, 400, 100, 40, "img"));
    // Only 3 points high, so no widget is made for it even though its kind would allow one.
    page.children.push_back(Box(Named(root, "tiny"), kXfaBoxField, 10, 450, 100, 3, "small"));

    TempDir dir;
    const std::string path = dir.Path("widgets.pdf");
    void* pdf = pdfNewPDF();
    // These pdf calls report success as -1, so a check for nonzero or for 0 would misread them.
    ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    pdfSetPageWidth(pdf, 500);
    pdfSetPageHeight(pdf, kPageH);
    ASSERT_EQ(pdfAppend(pdf), -1);
    TRuzuvAduDoc& doc = DocOf(pdf);
    XfaRunSettings run;
    // Both calls work on the open page with the same tree and height. Drawing in widget mode
    // leaves the text values to the widgets made next; otherwise each value would be on the page
    // twice, which the pdftotext check at the end would catch.
    XfaRenderBoxTree(doc, page, kPageH, kXfaRenderWidgets, run);
    // Every UI but imageEdit and the field too low for a widget.
    EXPECT_EQ(XfaSynthesizeWidgets(doc, page, kPageH, "", run), 13);
    pdfEndPage(pdf);
    // The file has to be complete on disk before qpdf and pdftotext open it. doc was obtained from
    // pdf, so it is not used after the delete.
    ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);

    std::string report;
    EXPECT_TRUE(QpdfCheckClean(path, &report)) << report;
    // Rectangles: x, H - (y + h), x + w, H - y. Flags: 4096 multi-line,
    // 32768 radio, 131072 combo.
    const std::vector<std::string> lines = SplitLines(RunPython(kFormLines, {path}));
    // Compared by position, so this follows the order in which qpdf lists the fields. For the
    // first line, y 10 and height 20 give 600 - 30 = 570 and 600 - 10 = 590. Of the three choice
    // lists, only the one with open='True' carries the combo flag.
    const std::vector<std::string> expected = {
        "Row[2].Name|/Tx|4096|Gr\xC3\xBC\xC3\x9F"
        "e|10 570 110 590|",
        "item[2].Name|/Tx|0|v|10 530 110 550|",
        "Solo|/Tx|0|12|10 500 110 510|",
        "Field|/Tx|0|2024-01-31|10 460 110 480|",
        "left|/Tx|0|l|60 430 210 450|",
        "top|/Tx|0|t|10 390 210 405|",
        "yes|/Btn|0|/1|10 368 22 380|",
        "no|/Btn|0|/Off|30 368 42 380|",
        "Row[0].Choice|/Btn|32768|/B|10 348 22 360|",
        "Row[0].Choice|/Btn|32768|/B|30 348 42 360|",
        "combo|/Ch|131072|\xC3\xA9t\xC3\xA9|10 310 110 330|x,\xC3\xA9t\xC3\xA9",
        "list|/Ch|0|y|10 260 110 300|x,y",
        "always|/Ch|0|x|10 210 110 250|x",
    };
    // Stops on a length mismatch, since the loop indexes expected by the position in lines. The
    // raw listing is printed to show which field is extra or absent.
    ASSERT_EQ(lines.size(), expected.size()) << RunPython(kFormLines, {path});
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]);

    // The text widgets show their values and the drawing does not repeat
    // them: each accented value appears once on the page.
    const std::string text = RunTool({"pdftotext", path, "-"}).output;
    const std::string value =
        "Gr\xC3\xBC\xC3\x9F"
        "e";
    // If the value is absent, first is npos and first + 1 wraps to 0, so the second search finds
    // nothing either and only the first expectation fails.
    const size_t first = text.find(value);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(value, first + 1), std::string::npos) << text;
}

// Font sizes follow the field's font, bounded by its height less 4 points.
TEST(XfaWidgets, FontSizeFollowsTheFieldHeight) {
    const auto tpl = XfaParseTemplate(
        XmlParse("<template><subform><field name='big'><font size='20pt'/></field><field name='plain'/>"
                 "</subform></template>")
            .get());
    // Height 10 less 4 gives 6, while height 40 stops at the font's own size: 20 for big, 10 for
    // plain, which sets none. Height 6 would give 2 but is expected as 4, so there is a lower
    // bound as well.
    struct Case {
        const char* field;
        double h, size;
    } cases[] = {{"plain", 10, 6}, {"plain", 6, 4}, {"plain", 40, 10}, {"big", 12, 8}, {"big", 40, 20}};
    for (const Case& c : cases)
        EXPECT_EQ(XfaFieldFontSize(Named(tpl.get(), c.field), c.h), c.size) << c.field << c.h;
}

// Click events of push buttons become JavaScript and submit actions.
TEST(XfaWidgets, ButtonClicksBecomeActions) {
    if (ToolsMissing({"qpdf"})) GTEST_SKIP() << "qpdf missing";
    // The buttons cover the filters on events. Click in capitals still counts, while the FormCalc
    // script and the enter event add nothing to go. The blank script and the submit without a
    // target are expected to yield no action.
    const auto tpl = XfaParseTemplate(
        XmlParse(
            "<template><subform>"
            "<field name='blank'><ui><button/></ui><event activity='click'><script> "
            "\n</script></event></field>"
            "<field name='go'><ui><button/></ui><caption><value><text>Go</text></value></caption>"
            "<event activity='Click'><script>app.alert(1)</script>"
            "<script contentType='application/x-formcalc'>1+1</script>"
            "<submit target='http://example.invalid/a' format='PDF'/></event>"
            "<event activity='enter'><script>app.alert(2)</script></event></field>"
            "<field name='js'><ui><button/></ui><event activity='click'><script>app.alert(3)</script></event>"
            "</field>"
            "<field name='xml'><ui><button/></ui><event activity='click'><submit target='t' format='xdp'/>"
            "<submit format='pdf'/></event></field>"
            "</subform></template>")
            .get());
    // Only names and actions are checked in this test, not rectangles, so the page size is left at
    // its default.
    TXfaLayoutBox page = Box(nullptr, kXfaBoxContainer, 0, 0, 300, 300);
    page.children.push_back(Box(Named(tpl.get(), "blank"), kXfaBoxField, 10, 10, 80, 20));
    page.children.push_back(Box(Named(tpl.get(), "go"), kXfaBoxField, 10, 40, 80, 20));
    page.children.push_back(Box(Named(tpl.get(), "js"), kXfaBoxField, 10, 70, 80, 20));
    page.children.push_back(Box(Named(tpl.get(), "xml"), kXfaBoxField, 10, 100, 80, 20));
    TempDir dir;
    const std::string path = dir.Path("buttons.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    TRuzuvAduDoc& doc = DocOf(pdf);
    // All four buttons become widgets, including blank, whose script holds only white space and
    // gives no action.
    EXPECT_EQ(XfaSynthesizeWidgets(doc, page, 300, "", XfaRunSettings{}), 4);
    // The go button holds both its click actions, the script first.
    const uint32_t go = FindFieldByNameH(doc, std::string("go"));
    const Actions& actions = doc.Part<Actions>();
    // Asked of the document in memory while it is still open, because the written file no longer
    // shows both actions. The exact count also makes the two fixed indexes below valid.
    ASSERT_EQ(actions.GetObjActionCountFor(4, go), 2);
    std::vector<int32_t> kinds;
    for (uint32_t i = 0; i < 2; ++i) {
        uint32_t action = 0;
        int32_t event = 0;
        ASSERT_TRUE(actions.GetObjActionAt(4, go, i, action, event));
        EXPECT_EQ(event, 3);
        kinds.push_back(actions.ActionKindOf(action));
    }
    // Order matters: the script was bound before the submit, and the last one bound is what
    // reaches the file.
    EXPECT_EQ(kinds, (std::vector<int32_t>{kActionJavaScript, kActionSubmitForm}));
    pdfEndPage(pdf);
    ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);
    EXPECT_TRUE(QpdfCheckClean(path));
    const std::vector<std::string> lines = SplitLines(RunPython(kActionLines, {path}));
    std::string joined;
    // Lines arrive sorted by field name. go shows only its submit, with flags 256 for PDF. xml
    // shows 32 from its xdp submit; had the later submit without a target produced an action, that
    // one would have replaced it. blank has no line because it has no action.
    for (const std::string& l : lines) joined += l + "\n";
    // The writer keeps one action per event: the last bound.
    EXPECT_EQ(joined, "go: /SubmitForm 256\njs: /JavaScript app.alert(3)\nxml: /SubmitForm 32\n");
}

}  // namespace
}  // namespace zorva
