// Action dictionaries and where a save puts them. The builder's output is
// compared entry by entry in a printed form; saved files are judged by qpdf
// (--check, --json), mutool and pikepdf. Actions and bindings are put into
// the tables directly, as the creators leave them.

#include "serializer/action_dicts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "annotations/actions.h"
#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/optional_content.h"
#include "forms/form_fields.h"
#include "foundation/byte_stream.h"
#include "foundation/pdf_write.h"
#include "support/imported_pool.h"

namespace {

using zorva::Action;
using zorva::Annot;
using zorva::IPdfObj;
using zorva::IPtr;
using zorva::PdfObjKind;

// Objects as text: names /N, integers as digits, reals with %g and a
// trailing "r" (so 1r is a real, 1 an integer), strings (bytes), references
// "N R", arrays [..], dictionaries << /K v .. >>.
std::string Show(const IPtr<IPdfObj>& obj) {
    // A null pointer is printed rather than dereferenced, so a builder call that yields no
    // dictionary can be compared with the expected text "null" like any other result.
    if (!obj) return "null";
    switch (obj->Kind()) {
        case PdfObjKind::Name:
            return "/" + zorva::PdfGetName(obj);
        case PdfObjKind::Int:
            return std::to_string(zorva::PdfGetInt(obj, 0));
        case PdfObjKind::Real: {
            char text[32];
            // %g drops trailing zeros, so 10.0 comes out as 10r and 1.5 as 1.5r. It keeps six
            // significant digits, so longer values in an expected string would never match.
            std::snprintf(text, sizeof text, "%gr", zorva::PdfGetReal(obj, 0));
            return text;
        }
        case PdfObjKind::Bool:
            return zorva::PdfGetBool(obj, false) ? "true" : "false";
        case PdfObjKind::Ref:
            // The reference is printed by number and not followed, which ends the recursion here.
            // A destination therefore shows as [12 R /Fit] and does not drag in the page object.
            return std::to_string(zorva::PdfGetRefNum(obj)) + " R";
        case PdfObjKind::Array: {
            const auto* a = dynamic_cast<const zorva::IPdfArray*>(obj.get());
            std::string text = "[";
            // The space goes before each element except the first, so an empty array prints as []
            // and two elements as [a b].
            for (int32_t i = 0; i < a->Count(); ++i) text += (i ? " " : "") + Show(a->Items(i));
            return text + "]";
        }
        case PdfObjKind::Dict: {
            const auto* d = dynamic_cast<const zorva::IPdfDict*>(obj.get());
            std::string text = "<<";
            // Entries come out in the dictionary's own index order, not sorted. An expected string
            // therefore fixes the order of the keys as well as their values, and reordering the
            // builder's Put calls would fail these tests.
            for (int32_t i = 0; i < d->Count(); ++i) text += " /" + d->KeyAt(i) + " " + Show(d->ValAt(i));
            return text + " >>";
        }
        default:
            // Strings are printed without escaping: the bytes a(b) show as (a(b)). Escaping
            // belongs to the writer and is tested separately on written output.
            if (obj->Kind() == PdfObjKind::String) return "(" + zorva::PdfGetStr(obj) + ")";
            return "?";
    }
}

// Feeds the Movie row that checks an operation value which is not a number; the builder is
// expected to fall back to /Play.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One row of the builder table: the action, the field list stored next to it, and the printed form
// its dictionary must have.
struct BuilderCase {
    const char* what;
    Action action;
    std::vector<int32_t> fields;  // the action's field list
    const char* expected;         // "null" for no dictionary
};

// Fills an action record without going through the creators. The meaning of the arguments depends
// on the kind: for kind 0, p1 is the one-based page and p2 the destination type, while for kind 6,
// p1 is a field handle. A short list such as {1} sets the first value and leaves the other three
// at zero.
Action Make(int32_t kind, int32_t p1, int32_t p2, std::array<double, 4> v, std::string text,
            std::string destName = "") {
    Action a;
    a.kind = kind;
    a.param1 = p1;
    a.param2 = p2;
    a.values = v;
    a.text = std::move(text);
    a.destName = std::move(destName);
    return a;
}

// A document of three pages whose page objects are taken to be 11, 12 and
// 13, with two layers (objects 21, and 0 = not written), one membership
// dictionary (31) and form fields 1 "alpha", 2 without a name, 3 "gamma".
struct BuilderDoc : importedfixture::ImportedDoc {
    // Indexed by page number minus one: an action for page 2 refers to object 12.
    const std::vector<uint32_t> pageNums{11, 12, 13};

    BuilderDoc() {
        zorva::OptionalContentTables& oc = Doc().Part<zorva::OptionalContent>().tables;
        oc.groups.resize(2);
        oc.groups[0].objNum = 21;
        oc.groups[1].objNum = 0;
        oc.memberships.resize(1);
        oc.memberships[0].objNum = 31;
        AddField(1, "alpha");
        AddField(2, nullptr);
        AddField(3, "gamma");
    }
    void AddField(uint32_t handle, const char* name) {
        zorva::AcroField f;
        f.handle = handle;
        f.fieldDict = zorva::PdfDict();
        // Without a name the field is still in the table under its handle but has no /T. That
        // makes "field found, name missing" a different case from "no such handle", and both are
        // used below.
        if (name) f.fieldDict->Put("T", zorva::PdfLitStr(name));
        Doc().Part<zorva::FormFields>().createdFields.push_back(f);
    }
    zorva::Actions& Acts() { return Doc().Part<zorva::Actions>(); }
    // The dictionary of a lone action with its field list.
    std::string Build(const Action& action, const std::vector<int32_t>& fields) {
        // Both tables are replaced, not appended to, so the action and its field list sit together
        // at index 0 and nothing from an earlier call is left. This is what allows one document to
        // serve a whole table of cases.
        Acts().actions = {action};
        Acts().actionFieldLists = {fields};
        return Show(zorva::BuildActionDict(Doc(), 0, pageNums, 3));
    }
};

// Each row is built alone and compared as text. Empty input drops the optional entry: a GoToR
// without a file has no /F, a ResetForm without fields has no /Fields. SubmitForm is the
// exception, where an empty URL still gives /F (). A kind the builder does not write (10, 15, -1)
// gives null, not an empty dictionary.
TEST(ActionDicts, EachKindAsTheBuilderWritesIt) {
    // Four different numbers, so the output shows which slots were used. XYZ takes the first
    // three, FitR all four, and FitH, FitV, FitBH and FitBV just the first.
    const std::array<double, 4> v{10, 20, 30, 40};
    // The Hide rows are the least obvious. The names come from param1 first and then from the
    // field list, skipping handles without a name. With param1 1 and list {2, 3, 99}, 1 gives
    // alpha, 2 has no name, 3 gives gamma and 99 does not exist, so /T is [(alpha) (gamma)]. With
    // param1 2 and list {3} one name remains, and /T is a plain string. In the Movie rows 1.9
    // counts as 1 and gives /Stop, while 7 and NaN give /Play.
    const BuilderCase cases[] = {
        {"GoTo Fit", Make(0, 2, 1, v, ""), {}, "<< /Type /Action /S /GoTo /D [12 R /Fit] >>"},
        {"GoTo XYZ from type 0",
         Make(0, 1, 0, v, ""),
         {},
         "<< /Type /Action /S /GoTo /D [11 R /XYZ 10r 20r 30r] >>"},
        {"GoTo XYZ from type 9",
         Make(0, 3, 9, v, ""),
         {},
         "<< /Type /Action /S /GoTo /D [13 R /XYZ 10r 20r 30r] >>"},
        {"GoTo FitH", Make(0, 1, 2, v, ""), {}, "<< /Type /Action /S /GoTo /D [11 R /FitH 10r] >>"},
        {"GoTo FitV", Make(0, 1, 3, v, ""), {}, "<< /Type /Action /S /GoTo /D [11 R /FitV 10r] >>"},
        {"GoTo FitR",
         Make(0, 1, 4, v, ""),
         {},
         "<< /Type /Action /S /GoTo /D [11 R /FitR 10r 20r 30r 40r] >>"},
        {"GoTo FitB", Make(0, 1, 5, v, ""), {}, "<< /Type /Action /S /GoTo /D [11 R /FitB] >>"},
        {"GoTo FitBH", Make(0, 1, 6, v, ""), {}, "<< /Type /Action /S /GoTo /D [11 R /FitBH 10r] >>"},
        {"GoTo FitBV", Make(0, 1, 7, v, ""), {}, "<< /Type /Action /S /GoTo /D [11 R /FitBV 10r] >>"},
        // No page reference can be made: no dictionary, so no entry.
        {"GoTo page 5 of 3", Make(0, 5, 1, v, ""), {}, "null"},
        {"GoTo page 0", Make(0, 0, 1, v, ""), {}, "null"},
        // Made from a named destination: the name, whatever the page says.
        {"GoTo by name",
         Make(0, 7, 1, v, "", "Chapter 2"),
         {},
         "<< /Type /Action /S /GoTo /D (Chapter 2) >>"},
        {"JavaScript",
         Make(1, 0, 0, {}, "app.alert(1);"),
         {},
         "<< /Type /Action /S /JavaScript /JS (app.alert(1);) >>"},
        {"Named", Make(2, 0, 0, {}, "NextPage"), {}, "<< /Type /Action /S /Named /N /NextPage >>"},
        {"URI",
         Make(3, 0, 0, {}, "https://example.org/"),
         {},
         "<< /Type /Action /S /URI /URI (https://example.org/) >>"},
        {"GoToR FitR becomes XYZ",
         Make(4, 2, 4, v, "other.pdf"),
         {},
         "<< /Type /Action /S /GoToR /F (other.pdf) /D [2 /XYZ 10r 20r 30r] >>"},
        {"GoToR page -3 and FitH",
         Make(4, -3, 2, v, ""),
         {},
         "<< /Type /Action /S /GoToR /D [0 /FitH 10r] >>"},
        {"GoToR FitB",
         Make(4, 4, 5, v, "o.pdf"),
         {},
         "<< /Type /Action /S /GoToR /F (o.pdf) /D [4 /FitB] >>"},
        {"GoToR named",
         Make(4, 2, 4, v, "o.pdf", "Intro"),
         {},
         "<< /Type /Action /S /GoToR /F (o.pdf) /D (Intro) >>"},
        {"Launch new window",
         Make(5, 0, 0, {1}, "run.exe"),
         {},
         "<< /Type /Action /S /Launch /F (run.exe) /NewWindow true >>"},
        {"Launch bare", Make(5, 0, 0, {}, ""), {}, "<< /Type /Action /S /Launch >>"},
        {"Hide: one name is a string",
         Make(6, 2, 0, {1}, ""),
         {3},
         "<< /Type /Action /S /Hide /H true /T (gamma) >>"},
        {"Hide: names make an array",
         Make(6, 1, 0, {}, ""),
         {2, 3, 99},
         "<< /Type /Action /S /Hide /H false /T [(alpha) (gamma)] >>"},
        {"Hide: no names, no T", Make(6, 2, 0, {}, ""), {}, "<< /Type /Action /S /Hide /H false >>"},
        {"SubmitForm empty URL",
         Make(7, 0, 0, {}, ""),
         {},
         "<< /Type /Action /S /SubmitForm /F << /FS /URL /F () >> >>"},
        {"SubmitForm fields and flags",
         Make(7, 4, 0, {}, "http://h/s"),
         {3, 1},
         "<< /Type /Action /S /SubmitForm /F << /FS /URL /F (http://h/s) >> /Fields [(gamma) (alpha)] /Flags "
         "4 >>"},
        {"ResetForm bare", Make(8, 0, 0, {}, ""), {}, "<< /Type /Action /S /ResetForm >>"},
        {"ResetForm excluding",
         Make(8, 0, 0, {1}, ""),
         {1},
         "<< /Type /Action /S /ResetForm /Fields [(alpha)] /Flags 1 >>"},
        {"ImportData", Make(9, 0, 0, {}, "data.fdf"), {}, "<< /Type /Action /S /ImportData /F (data.fdf) >>"},
        {"GoToE page kept as stored",
         Make(11, -2, 0, {1}, "inner.pdf"),
         {},
         "<< /Type /Action /S /GoToE /T << /R /C /N (inner.pdf) >> /D -2 /NewWindow true >>"},
        {"GoToE named", Make(11, 3, 0, {}, "", "Top"), {}, "<< /Type /Action /S /GoToE /D (Top) >>"},
        {"SetOCGState without lists",
         Make(12, 0, 0, {}, ""),
         {},
         "<< /Type /Action /S /SetOCGState /State [] >>"},
        {"Movie 7 plays",
         Make(13, 0, 0, {7}, "Clip"),
         {},
         "<< /Type /Action /S /Movie /T (Clip) /Operation /Play >>"},
        {"Movie 1 stops", Make(13, 0, 0, {1.9}, ""), {}, "<< /Type /Action /S /Movie /Operation /Stop >>"},
        {"Movie 2 pauses", Make(13, 0, 0, {2}, ""), {}, "<< /Type /Action /S /Movie /Operation /Pause >>"},
        {"Movie 3 resumes", Make(13, 0, 0, {3}, ""), {}, "<< /Type /Action /S /Movie /Operation /Resume >>"},
        {"Movie NaN plays", Make(13, 0, 0, {kNaN}, ""), {}, "<< /Type /Action /S /Movie /Operation /Play >>"},
        {"GoTo3DView",
         Make(14, 0, 2, {}, "Model"),
         {},
         "<< /Type /Action /S /GoTo3DView /TA (Model) /V 2 >>"},
        {"kind 10", Make(10, 0, 0, {}, "x"), {}, "null"},
        {"kind 15", Make(15, 0, 0, {}, "x"), {}, "null"},
        {"kind -1", Make(-1, 0, 0, {}, "x"), {}, "null"},
    };
    // One document is enough for all rows, because Build resets the action tables and the rows
    // just read the fields, layers and page numbers.
    BuilderDoc d;
    // EXPECT lets the loop go on after a mismatch, so one run reports all failing rows, each with
    // its label.
    for (const BuilderCase& c : cases) EXPECT_EQ(d.Build(c.action, c.fields), c.expected) << c.what;
}

// Covers how layer handles turn into references. Handles from 1 up count the groups, and handles
// from 1000001 up count the memberships.
TEST(ActionDicts, StateListsNameWrittenLayersOnly) {
    BuilderDoc d;
    d.Acts().actions = {Make(12, 0, 0, {}, "")};
    // 1: group (21); 1000001: membership (31); 2: group without object;
    // 0, 1000000, 3, 1000002 and 2^31: nothing.
    zorva::OcgStateAction lists;
    // The 0 at the end selects nothing, so /ON is followed by 21 R 31 R alone.
    lists.onList = {1, 1000001, 0};
    // None of these resolves: group 2 has object number 0, 3 is past the two groups, 1000000 lies
    // just below the first membership and 1000002 just past the only one. 0x80000000 would be
    // negative if the handle were treated as a signed number. The name /OFF is still written, with
    // nothing after it.
    lists.offList = {2, 1000000, 3, 1000002, 0x80000000u};
    // Membership before group, the reverse of the ON list, shows that the stored order is kept and
    // the two sorts of handle are not grouped: 31 R comes before 21 R.
    lists.toggleList = {1000001, 1};
    d.Acts().ocgStateActions = {lists};
    EXPECT_EQ(Show(zorva::BuildActionDict(d.Doc(), 0, d.pageNums, 3)),
              "<< /Type /Action /S /SetOCGState /State [/ON 21 R 31 R /OFF /Toggle 31 R 21 R] >>");
}

TEST(ActionDicts, IndexesOutsideTheTableAndFieldNames) {
    BuilderDoc d;
    // With a single action in the table, 0 is the one valid index. The loop tries the values
    // directly on both sides of it, -1 and 1, and one far beyond.
    d.Acts().actions = {Make(2, 0, 0, {}, "NextPage")};
    for (int32_t index : {-1, 1, 1000})
        EXPECT_EQ(zorva::BuildActionDict(d.Doc(), index, d.pageNums, 3), nullptr) << index;
    // A page count beyond the numbers handed in is not trusted.
    d.Acts().actions = {Make(0, 3, 1, {}, "")};
    // Page 3 is within the stated count of 3, but just two object numbers are passed, so looking
    // it up would read past the end of the list. The result has to be null.
    EXPECT_EQ(zorva::BuildActionDict(d.Doc(), 0, {11, 12}, 3), nullptr);
    // Handle 3 is matched against the stored handle, not the position in the table. In the next
    // line, handle 2 exists without a name while 0, -1 and 4 match no field; callers get an empty
    // string in both situations.
    EXPECT_EQ(zorva::FieldNameOfHandle(d.Doc(), 3), "gamma");
    for (int32_t handle : {2, 0, -1, 4}) EXPECT_EQ(zorva::FieldNameOfHandle(d.Doc(), handle), "") << handle;
}

TEST(ActionDicts, LiteralTextIsEscapedAndReadsBackWhole) {
    // Holds the characters that need care in a PDF literal string: both parentheses, a backslash
    // and a carriage return.
    const std::string uri = "http://h/a(b)\\c\rd";
    IPtr<zorva::IPdfDict> dict;
    {
        // The document lives only in this block, so the dictionary is written after its source
        // tables are gone. It must hold its own copy of the text; a view into the action record
        // would dangle here.
        BuilderDoc d;
        d.Acts().actions = {Make(3, 0, 0, {}, uri)};
        dict = zorva::BuildActionDict(d.Doc(), 0, d.pageNums, 3);
    }
    std::string text;
    // The stream appends to text, so the serialized object can be searched directly. It is written
    // as object 1, generation 0.
    zorva::WriteIndirectObj(zorva::NewAppendStream(text), 1, 0, dict);
    // The carriage return must appear as the two characters \r. Written raw, it would be read back
    // as a line feed, since PDF readers treat a bare end-of-line in a literal string that way.
    EXPECT_NE(text.find("(http://h/a\\(b\\)\\\\c\\rd)"), std::string::npos) << text;
}

// ---- saved files ----

// Per page of the file, with pages as pageN: each annotation's /Dest, /A and
// /AA as "Dest=..." "A=..." "AA.K=..." (actions shown by /S and their /D or
// /URI), read from qpdf's JSON.
const char* const kQpdfWalk = R"PY(
import json, re, subprocess, sys
text = subprocess.run(['qpdf', '--json', sys.argv[1]], capture_output=True, check=True).stdout.decode()
# qpdf passes reals on in their PDF form ("10.", ".5"), which JSON lacks.
text = re.sub(r'(?<=[\s\[:,])(-?)\.(\d)', r'\g<1>0.\2', text)
text = re.sub(r'(\d)\.(?!\d)', r'\1.0', text)
doc = json.loads(text)
objs = doc['qpdf'][1]
def get(ref):
    o = objs.get('obj:' + ref)
    return o['value'] if o and 'value' in o else o
trailer = objs['trailer']['value']
root = get(trailer['/Root'])
pages = []
def collect(ref, depth=0):
    node = get(ref)
    if node.get('/Type') == '/Page':
        pages.append(ref)
    elif depth < 10:
        for kid in node.get('/Kids', []):
            collect(kid, depth + 1)
collect(root['/Pages'])
label = {ref: 'page%d' % (i + 1) for i, ref in enumerate(pages)}
def show(v):
    if isinstance(v, str):
        if v in label:
            return label[v]
        if v.endswith(' R'):
            return show(get(v))
        return v[2:] if v.startswith('u:') else v
    if isinstance(v, bool):
        return 'true' if v else 'false'
    if isinstance(v, (int, float)):
        return '%g' % v
    if isinstance(v, list):
        return '[' + ' '.join(show(x) for x in v) + ']'
    if isinstance(v, dict):
        parts = [show(v['/S'])] if '/S' in v else []
        for k in ('/D', '/URI', '/JS', '/N'):
            if k in v:
                parts.append(k[1:] + ':' + show(v[k]))
        return '{' + ' '.join(parts) + '}'
    return 'null'
def owner(name, d):
    parts = [name]
    for k in ('/Dest', '/A'):
        if k in d:
            parts.append(k[1:] + '=' + show(d[k]))
    for k, v in get_dict(d.get('/AA')).items():
        parts.append('AA.' + k[1:] + '=' + show(v))
    print(' '.join(parts))
def get_dict(v):
    if isinstance(v, str) and v.endswith(' R'):
        v = get(v)
    return v if isinstance(v, dict) else {}
owner('root', {k: v for k, v in root.items() if k in ('/AA',)} | ({'/A': root['/OpenAction']} if '/OpenAction' in root else {}))
for ref in pages:
    page = get(ref)
    owner(label[ref], page)
    for a in page.get('/Annots', []):
        owner(' annot', get(a))
if '/Outlines' in root:
    item = get(root['/Outlines']).get('/First')
    while item:
        owner('outline', get(item))
        item = get(item).get('/Next')
)PY";

// Runs the script on a saved file and returns its lines in walking order: root, then each page
// followed by its annotations (indented by one space), then the top-level outline items. The
// catalog's /OpenAction is shown as A on the root line. References to pages print as pageN instead
// of being followed; other references are resolved.
std::vector<std::string> WalkLines(const std::string& path) {
    return testsupport::SplitLines(testsupport::RunPython(kQpdfWalk, {path}));
}

// Pages appended and closed; records and bindings go in by hand.
struct WiredDoc : importedfixture::ImportedDoc {
    // Appends and closes the given number of empty pages through the public calls, which return -1
    // on success. EXPECT is used because the fatal ASSERT forms cannot be used in a constructor.
    explicit WiredDoc(int pages) {
        for (int i = 0; i < pages; ++i) {
            EXPECT_EQ(pdfAppend(pdf), -1);
            pdfEndPage(pdf);
        }
    }
    zorva::Actions& Acts() { return Doc().Part<zorva::Actions>(); }
    // A page link on page 1; its handle.
    uint32_t Link(int32_t destPage, int32_t destType, std::array<double, 4> values = {10, 20, 30, 40}) {
        zorva::Annotations& annots = Doc().Part<zorva::Annotations>();
        Annot a;
        a.kind = zorva::kAnnotLink;
        // The page holding the link is zero-based, so 0 is page 1, whereas destPage is one-based.
        // Mixing the two up would shift links by a page.
        a.page = 0;
        a.rect = {10, 10, 50, 30};
        a.destPage = destPage;
        a.destType = destType;
        a.destValues = values;
        // The handle is copied out before the annotation is moved into the table, and the counter
        // advances so that the next link gets a different one. Bindings find the annotation
        // through this value.
        const uint32_t handle = a.handle = annots.nextHandle++;
        annots.Append(std::move(a));
        return handle;
    }
    uint32_t Act(Action action) {
        Acts().actions.push_back(std::move(action));
        // Action handles are one-based: the size after the push is the new action's handle, so the
        // first action gets 1 although it sits at index 0. BuildActionDict, in contrast, takes the
        // zero-based index.
        return static_cast<uint32_t>(Acts().actions.size());
    }
    void Bind(int32_t objKind, uint32_t objHandle, int32_t event, uint32_t action) {
        // Appends without checking for an existing binding of the same owner and event. The order
        // of Bind calls matters, because the tests rely on which of two competing bindings wins.
        Acts().actionBindings.push_back({objKind, objHandle, event, action});
    }
    std::vector<std::string> Saved() {
        // Closing writes the file, so all annotations and bindings must be in place before Saved
        // is called, and it is meant to be called once per document. The file must also pass
        // qpdf's check, whatever the calling test goes on to compare.
        EXPECT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        return WalkLines(path);
    }
};

// Unlike GoToR actions, page links keep FitR with its four values. Type 9, which is not in the
// table, falls back to XYZ as type 0 does. A link to a page that does not exist stays in the file
// as an annotation without /Dest.
TEST(ActionWiring, PageLinksWriteTheLinkTableTypes) {
    WiredDoc d(3);
    struct Row {
        int32_t page, type;
        const char* expected;
    } const rows[] = {
        {2, 0, " annot Dest=[page2 /XYZ 10 20 30]"},
        {2, 1, " annot Dest=[page2 /Fit]"},
        {2, 2, " annot Dest=[page2 /FitH 10]"},
        {3, 3, " annot Dest=[page3 /FitV 10]"},
        {3, 4, " annot Dest=[page3 /FitR 10 20 30 40]"},
        {3, 5, " annot Dest=[page3 /FitB]"},
        {1, 6, " annot Dest=[page1 /FitBH 10]"},
        {1, 7, " annot Dest=[page1 /FitBV 10]"},
        {1, 9, " annot Dest=[page1 /XYZ 10 20 30]"},
        // Outside the document at save time: no destination.
        {4, 1, " annot"},
        {0, 1, " annot"},
    };
    // All links sit on page 1, so their lines must come between page1 and page2.
    std::vector<std::string> expected = {"root", "page1"};
    // Links are added in row order and the walk lists /Annots in file order, so the expected lines
    // can be collected in the same loop.
    for (const Row& r : rows) {
        d.Link(r.page, r.type);
        expected.push_back(r.expected);
    }
    expected.push_back("page2");
    expected.push_back("page3");
    EXPECT_EQ(d.Saved(), expected);
}

// Binds actions to each sort of owner in one document and compares the whole walk, so an entry
// landing on the wrong owner or under a wrong key shows up as a difference.
TEST(ActionWiring, BindingsLandUnderTheirOwnersKeys) {
    WiredDoc d(2);
    const uint32_t toPage2 = d.Act(Make(0, 2, 1, {}, ""));
    const uint32_t js = d.Act(Make(1, 0, 0, {}, "go();"));
    const uint32_t next = d.Act(Make(2, 0, 0, {}, "NextPage"));
    const uint32_t web = d.Act(Make(3, 0, 0, {}, "http://e/"));
    // Page 9 does not exist in this two-page document, so this action has a valid handle but
    // yields no dictionary.
    const uint32_t nowhere = d.Act(Make(0, 9, 1, {}, ""));
    const uint32_t first = d.Link(2, 1);
    const uint32_t second = d.Link(1, 1);
    // Document: open action and events 17..21; 22 selects nothing.
    d.Bind(zorva::kActObjOpenAction, 0, 0, js);
    // The open action is recorded in two places, the binding and this handle, and both name the
    // same action.
    d.Acts().openActionHandle = js;
    // Six events are bound but five keys are expected on the root line (WC, WS, DS, WP, DP), since
    // 22 adds none.
    for (int32_t event = 17; event <= 22; ++event) d.Bind(zorva::kActObjDocument, 0, event, next);
    // Page 1: event 1 then 15 both select O, the later wins; 16 gives C.
    d.Bind(zorva::kActObjPage, 1, 1, js);
    d.Bind(zorva::kActObjPage, 1, 15, web);
    d.Bind(zorva::kActObjPage, 1, 16, next);
    // Page 2: an action without a dictionary leaves no entry.
    d.Bind(zorva::kActObjPage, 2, 1, nowhere);
    // First link: two own actions (the second stays at the first's place and
    // replaces the destination), every annotation event, a field-only one.
    d.Bind(zorva::kActObjAnnot, first, 3, js);
    // Eight events, but just seven /AA keys are expected on the link, because one of them does not
    // apply to annotations and must leave no trace.
    const int32_t events[] = {4, 5, 6, 7, 8, 9, 15, 16};
    for (int32_t event : events) d.Bind(zorva::kActObjAnnot, first, event, next);
    // The second owner kind reaches the same annotation. Its event 3 competes with the js binding
    // above, and being later it wins: the link ends up with the URI action and no /Dest.
    d.Bind(zorva::kActObjAnnotAlt, first, 3, web);
    // Second link keeps its destination; kind 4 owners wait for the form.
    d.Bind(zorva::kActObjField, second, 3, web);
    // Outline: the first binding is the item's action, later ones are not written.
    const int32_t item = pdfAddBookmarkA(d.pdf, "Chapter", 0, 1, 0);
    // Fatal on purpose: the value is cast to an unsigned handle next, and a negative error result
    // would turn into a huge one.
    ASSERT_GT(item, 0);
    d.Bind(zorva::kActObjOutline, static_cast<uint32_t>(item), 1, toPage2);
    // Outline items follow the opposite rule to annotations: the earlier binding, toPage2, is kept
    // and this one is dropped.
    d.Bind(zorva::kActObjOutline, static_cast<uint32_t>(item), 3, web);
    // Has no bindings, so it keeps the destination it was created with. The "Chapter" item was
    // also created with a page, but its action takes the place of that destination.
    const int32_t plain = pdfAddBookmarkA(d.pdf, "Plain", 0, 2, 0);
    ASSERT_GT(plain, 0);
    // qpdf lists dictionary keys sorted.
    const std::vector<std::string> expected = {
        "root A={/JavaScript JS:go();} AA.DP={/Named N:/NextPage} AA.DS={/Named N:/NextPage} "
        "AA.WC={/Named N:/NextPage} AA.WP={/Named N:/NextPage} AA.WS={/Named N:/NextPage}",
        "page1 AA.C={/Named N:/NextPage} AA.O={/URI URI:http://e/}",
        " annot A={/URI URI:http://e/} AA.Bl={/Named N:/NextPage} AA.D={/Named N:/NextPage} "
        "AA.E={/Named N:/NextPage} AA.Fo={/Named N:/NextPage} AA.PC={/Named N:/NextPage} "
        "AA.PO={/Named N:/NextPage} AA.X={/Named N:/NextPage}",
        " annot Dest=[page1 /Fit]",
        "page2",
        "outline A={/GoTo D:[page2 /Fit]}",
        "outline Dest=[page2 /XYZ null null null]",
    };
    // The comparison covers the full list, so extra lines fail as well as missing ones.
    EXPECT_EQ(d.Saved(), expected);
    // mutool reads the open action from the catalog.
    EXPECT_NE(testsupport::MutoolShowCompact(d.path, "trailer/Root/OpenAction")
                  .find("/S /JavaScript /JS (go\\(\\);)"),
              std::string::npos);
}

TEST(ActionWiring, BoundActionsReplaceTheLinksOwnInPlace) {
    WiredDoc d(1);
    const uint32_t js = d.Act(Make(1, 0, 0, {}, "a();"));
    const uint32_t named = d.Act(Make(2, 0, 0, {}, "PrevPage"));
    // A web link has its own /A after /H; two event-3 bindings replace it
    // in place, the later one last.
    zorva::Annotations& annots = d.Doc().Part<zorva::Annotations>();
    Annot web;
    web.kind = zorva::kAnnotLink;
    // With this kind and a uri, the link writes its own /A, which is the entry the bindings below
    // have to displace.
    web.linkKind = 2;
    web.uri = "http://x/";
    web.page = 0;
    web.rect = {1, 1, 20, 20};
    const uint32_t handle = web.handle = annots.nextHandle++;
    annots.Append(std::move(web));
    d.Bind(zorva::kActObjAnnot, handle, 3, js);
    d.Bind(zorva::kActObjAnnot, handle, 3, named);
    // The returned lines are not needed here; the call is made to write the file and run the qpdf
    // check. Key order, which this test is about, is lost in the sorted JSON and is read through
    // mutool instead.
    d.Saved();
    // Indexes in this path are one-based: the first page and its first annotation.
    const std::string shown = testsupport::MutoolShowCompact(d.path, "trailer/Root/Pages/Kids/1/Annots/1");
    // Searching for /H and /A as one run of text proves the position as well as the value: the new
    // action must directly follow /H /N, where the link's own action stood.
    EXPECT_NE(shown.find("/H /N /A << /Type /Action /S /Named /N /PrevPage >>"), std::string::npos) << shown;
    // The old action must be gone altogether. A second /A left behind would make a dictionary with
    // a duplicate key, which readers may resolve either way.
    EXPECT_EQ(shown.find("/URI"), std::string::npos) << shown;
}

}  // namespace
