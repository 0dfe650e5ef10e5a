// What the writer makes of annotations and form fields copied from import
// files: the links the import took out (pop-up, parent, reply target, page
// destination) come back as references to what was written, pooled widget
// kids are listed on their pages, and the form dictionary lists the copied
// fields. Documents are built by hand as an import leaves them; qpdf and
// pikepdf judge the files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annotations/actions.h"
#include "annotations/annotations.h"
#include "forms/form_fields.h"
#include "foundation/byte_stream.h"
#include "save/prepare_save.h"
#include "serializer/doc_serializer.h"
#include "support/imported_pool.h"

namespace {

using namespace importedfixture;
using zorva::Annot;
using zorva::IPdfObj;
using zorva::IPtr;

// Prints, for a file: each page's /Annots by label, then each annotation
// once with its links (pages as pageN, annotations by /NM, a pop-up without
// /NM as popup-of-<parent>), then the form dictionary and any OBJR targets
// of the structure tree.
const char* const kWalker = R"PY(
import re, sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
pages = {p.obj.objgen: i + 1 for i, p in enumerate(pdf.pages)}
def is_dict(o):
    return isinstance(o, (pikepdf.Dictionary, pikepdf.Stream))
def label(o, depth=0):
    if o is None or not is_dict(o):
        return 'null'
    if o.objgen in pages:
        return 'page%d' % pages[o.objgen]
    if '/NM' in o:
        return str(o.NM)
    if '/T' in o:
        return str(o.T)
    if o.get('/Subtype') == '/Popup' and '/Parent' in o and depth < 3:
        return 'popup-of-' + label(o.Parent, depth + 1)
    return '?'
def item(v):
    if isinstance(v, pikepdf.Name):
        return str(v)
    if is_dict(v):
        return label(v)
    if isinstance(v, (int, float)) or type(v).__name__ == 'Decimal':
        return '%g' % float(v)
    return 'null' if v is None else repr(v)
def arr(a):
    return '[' + ' '.join(item(v) for v in a) + ']'
seen = []
for i, p in enumerate(pdf.pages):
    annots = p.obj.get('/Annots')
    if annots is None:
        continue
    print('annots %d: %s' % (i + 1, ' '.join(label(a) for a in annots)))
    for a in annots:
        if a.objgen not in [s.objgen for s in seen]:
            seen.append(a)
for a in seen:
    parts = [label(a) + ':']
    for key in ('P', 'Dest', 'Popup', 'Parent', 'IRT'):
        if '/' + key in a:
            v = a['/' + key]
            parts.append(key + '=' + (arr(v) if isinstance(v, pikepdf.Array) else label(v)))
    if '/AP' in a:
        parts.append('AP=' + ('stream' if isinstance(a.AP.get('/N'), pikepdf.Stream) else 'other'))
    if label(a).startswith('popup-of-'):
        parts.append('Rect=' + arr(a.Rect))
    print(' '.join(parts))
form = pdf.Root.get('/AcroForm')
if form is None:
    print('acroform: none')
else:
    fields = []
    for f in form.Fields:
        kids = f.get('/Kids')
        fields.append(label(f) + (arr(kids) if kids is not None else ''))
    print('fields: ' + ' '.join(fields))
    if '/CO' in form:
        print('co: ' + ' '.join(label(f) for f in form.CO))
    if '/DR' in form:
        fonts = form.DR.Font
        def font(f):
            if f.get('/Subtype') != '/TrueType':
                return str(f.BaseFont)[1:]
            desc = f.get('/FontDescriptor')
            embedded = desc is not None and isinstance(desc.get('/FontFile2'), pikepdf.Stream)
            subset = re.match('^[A-Z]{6}[+]', str(f.BaseFont)[1:]) is not None
            return 'TrueType' + (',subset' if subset else '') + (',embedded' if embedded else '')
        print('dr: ' + ' '.join('%s=%s' % (k[1:], font(fonts[k])) for k in sorted(fonts.keys())))
    if '/DA' in form:
        print('da: ' + str(form.DA))
def walk(k, depth=0):
    if depth > 20:
        return
    if isinstance(k, pikepdf.Array):
        for x in k:
            walk(x, depth + 1)
    elif is_dict(k):
        if k.get('/Type') == '/OBJR':
            print('objr: ' + label(k.get('/Obj')))
        elif '/K' in k:
            walk(k.K, depth + 1)
if '/StructTreeRoot' in pdf.Root:
    walk(pdf.Root.StructTreeRoot)
)PY";

std::vector<std::string> Walk(const std::string& path) {
    return testsupport::SplitLines(testsupport::RunPython(kWalker, {path}));
}

IPtr<zorva::IPdfArray> Array(std::initializer_list<IPtr<IPdfObj>> items) {
    IPtr<zorva::IPdfArray> a = zorva::PdfArray();
    for (const IPtr<IPdfObj>& v : items) a->Add(v);
    return a;
}

IPtr<IPdfObj> Name(const char* n) { return zorva::PdfNameObj(n); }
IPtr<IPdfObj> Rect(int x1, int y1, int x2, int y2) {
    return Array({zorva::PdfInt(x1), zorva::PdfInt(y1), zorva::PdfInt(x2), zorva::PdfInt(y2)});
}

// The copied dictionary of an annotation as the import stores it: no /P,
// /Popup, /Parent, /IRT or /Dest of its own.
IPtr<zorva::IPdfDict> Copied(const char* subtype, const char* nm) {
    return Dict({{"Type", Name("Annot")},
                 {"Subtype", Name(subtype)},
                 {"Rect", Rect(10, 10, 30, 30)},
                 {"NM", zorva::PdfLitStr(nm)}});
}

Annot Record(uint32_t handle, int32_t page, IPtr<zorva::IPdfDict> source) {
    Annot a;
    a.kind = zorva::kAnnotImported;
    a.imported = true;
    a.handle = handle;
    a.page = page;
    a.subtype = zorva::PdfGetName(source->Get("Subtype"));
    a.sourceDict = source;
    return a;
}

// A document of plain pages, left without an open page.
struct AnnotDoc : ImportedDoc {
    explicit AnnotDoc(int pages) {
        for (int i = 0; i < pages; ++i) {
            EXPECT_NE(pdfAppend(pdf), 0);
            pdfEndPage(pdf);
        }
    }
    zorva::Annotations& Annots() { return Doc().Part<zorva::Annotations>(); }
    zorva::FormFields& Fields() { return Doc().Part<zorva::FormFields>(); }
    void Land(uint32_t serial, uint32_t pageObj, int32_t page) {
        Doc().Part<zorva::ImportedObjects>().RecordLanding(serial, pageObj, page);
    }
    // One more save of the open document, into a file of its own that must
    // pass qpdf --check.
    // A conformance target is set as the save's gate would leave it.
    std::string SaveAgain(const std::string& name, int32_t target = -1) {
        std::string bytes;
        zorva::PrepareSave(Doc());
        if (target >= 0) Doc().content.conformanceTarget = target;
        zorva::SerializeTo(Doc(), zorva::NewAppendStream(bytes));
        const std::string file = dir.Path(name);
        testsupport::WriteFile(file, bytes);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(file, &report)) << report;
        return file;
    }
};

TEST(AnnotWriter, CopiedLinksComeBackAsReferences) {
    AnnotDoc d(3);
    IPtr<zorva::IPdfStreamObj> form = zorva::PdfStreamObj();
    form->Put("Type", Name("XObject"));
    form->Put("Subtype", Name("Form"));
    form->Put("BBox", Rect(0, 0, 20, 20));
    const std::string drawing = "0 0 20 20 re f\n";
    form->SetData(drawing.data(), drawing.size());
    const uint32_t appearance = d.Pool(form);
    const uint32_t kidA = d.Pool(Copied("Widget", "kidA"));
    const uint32_t kidB = d.Pool(Copied("Widget", "kidB"));

    // A reply listed before the note it answers.
    Annot reply = Record(10, 0, Copied("Text", "reply"));
    reply.hasInReplyTo = true;
    reply.inReplyTo = 11;
    IPtr<zorva::IPdfDict> noteDict = Copied("Text", "note");
    noteDict->Put("AP", Dict({{"N", Ref(appearance)}}));
    Annot note = Record(11, 0, noteDict);
    note.popupHandle = 12;
    Annot popup = Record(12, 0, Copied("Popup", "popup"));
    popup.parentHandle = 11;
    // Links into page object 30 of import file 7, which landed on page 3;
    // into a page of that file that did not land; into file 8's object 30.
    const auto link = [](uint32_t handle, const char* nm, uint32_t serial, uint32_t pageObj) {
        Annot a = Record(handle, 1, Copied("Link", nm));
        a.hasImportedDest = true;
        a.importSerial = serial;
        a.importedDestPage = 3;
        a.importedDestPageObj = pageObj;
        a.importedDestTail = {Name("XYZ"), zorva::PdfInt(0), zorva::PdfInt(792), zorva::PdfInt(0)};
        return a;
    };
    Annot gone = Record(16, -1, Copied("Text", "gone"));
    gone.deleted = true;
    gone.pageBeforeDeletion = 2;
    Annot orphan = Record(17, 2, Copied("Text", "orphan"));
    orphan.hasInReplyTo = true;
    orphan.inReplyTo = 16;
    Annot shared = Record(18, 2, Copied("Square", "shared"));
    shared.furtherPages = {1};
    IPtr<zorva::IPdfDict> freshDict = Copied("Text", "fresh");
    freshDict->Put("Rect", Rect(100, 200, 150, 220));
    Annot fresh = Record(19, 2, freshDict);
    fresh.wantsPopup = true;

    for (Annot* a : {&reply, &note, &popup}) d.Annots().Append(std::move(*a));
    d.Annots().Append(link(13, "link", 7, 30));
    d.Annots().Append(link(14, "lost", 7, 31));
    d.Annots().Append(link(15, "other", 8, 30));
    for (Annot* a : {&gone, &orphan, &shared, &fresh}) d.Annots().Append(std::move(*a));
    d.Land(7, 30, 2);

    // Pooled widget kids on page 3, with destinations taken out of them:
    // one into the landed page, one into a page that did not land. Pool
    // number 0 and one beyond the pool name nothing.
    d.Doc().content.pages[2]->kidObjs = {kidA, 0, 9999, kidB};
    d.Annots().destPatches.push_back({kidA, 30, {Name("Fit")}, 7});
    d.Annots().destPatches.push_back({kidB, 31, {Name("Fit")}, 7});
    d.Save();

    const std::vector<std::string> expected = {
        "annots 1: reply note popup",
        "annots 2: link lost other shared",
        "annots 3: orphan shared fresh popup-of-fresh kidA kidB",
        "reply: P=page1 IRT=note",
        "note: P=page1 Popup=popup AP=stream",
        "popup: P=page1 Parent=note",
        "link: P=page2 Dest=[page3 /XYZ 0 792 0]",
        "lost: P=page2",
        "other: P=page2",
        "shared: P=page3",
        "orphan: P=page3",
        "fresh: P=page3 Popup=popup-of-fresh",
        "popup-of-fresh: Parent=fresh Rect=[150 200 330 300]",
        "kidA: Dest=[page3 /Fit]",
        "kidB:",
        "acroform: none",
    };
    EXPECT_EQ(Walk(d.path), expected);
}

TEST(AnnotWriter, FormListsCopiedFieldsCalculationOrderAndFonts) {
    struct Case {
        const char* name;
        std::vector<std::string> fontNames;  // each names the pooled Courier font
        const char* dr;
    };
    const Case cases[] = {
        {"form font beside Helv", {"F1"}, "dr: F1=Courier Helv=Helvetica"},
        {"form font named Helv takes its place", {"F1", "Helv"}, "dr: F1=Courier Helv=Courier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnnotDoc d(1);
        // A pooled text field with one pooled widget kid, and a check box
        // whose field and widget are one copied annotation.
        const uint32_t field = d.Pool(zorva::PdfNull());
        IPtr<zorva::IPdfDict> kidDict = Copied("Widget", "kid");
        kidDict->Put("Parent", Ref(field));
        const uint32_t kid = d.Pool(kidDict);
        d.Doc().Part<zorva::ImportedObjects>().StoreObject(
            field, Dict({{"FT", Name("Tx")}, {"T", zorva::PdfLitStr("name")}, {"Kids", Array({Ref(kid)})}}));
        const uint32_t font =
            d.Pool(Dict({{"Type", Name("Font")}, {"Subtype", Name("Type1")}, {"BaseFont", Name("Courier")}}));
        IPtr<zorva::IPdfDict> check = Copied("Widget", "check");
        check->Put("FT", Name("Btn"));
        check->Put("T", zorva::PdfLitStr("check"));
        check->Drop("NM");
        d.Annots().Append(Record(20, 0, check));
        d.Doc().content.pages[0]->kidObjs = {kid};

        zorva::FormFields& f = d.Fields();
        // Entries that resolve to nothing: a record that does not exist,
        // pool number 0 and one beyond the pool.
        f.importedFieldList = {{1, field}, {0, 20}, {0, 99}, {1, 0}, {1, 9999}};
        zorva::AcroField text;
        text.imported = true;
        text.handle = 5;
        text.poolObjNum = field;
        zorva::AcroField box;
        box.imported = true;
        box.handle = 6;
        box.widgetAnnotHandle = 20;
        zorva::AcroField widget;
        widget.imported = true;
        widget.handle = 7;
        widget.widgetKid = true;
        widget.poolObjNum = kid;
        f.importedFields = {text, box, widget};
        // A widget kid and an unknown handle are no fields to calculate.
        d.Doc().Part<zorva::Actions>().calcOrder = {6, 7, 99, 5};
        for (const std::string& n : c.fontNames) {
            f.formFontNames.push_back(n);
            f.formFontObjs.push_back(Ref(font));
        }
        d.Save();

        const std::vector<std::string> expected = {
            "annots 1: check kid",     "check: P=page1", "kid: Parent=name",
            "fields: name[kid] check", "co: check name", c.dr,
            "da: /Helv 0 Tf 0 g",
        };
        EXPECT_EQ(Walk(d.path), expected);
    }
}

TEST(AnnotWriter, FormFontIsEmbeddedUnderAConformanceTarget) {
    AnnotDoc d(1);
    d.Annots().Append(Record(1, 0, Copied("Widget", "box")));
    d.Fields().importedFieldList = {{0, 1}};
    const std::vector<std::string> expected = {
        "annots 1: box",      "box: P=page1", "fields: box", "dr: Helv=TrueType,subset,embedded",
        "da: /Helv 0 Tf 0 g",
    };
    EXPECT_EQ(Walk(d.SaveAgain("claimed.pdf", 2)), expected);
}

TEST(AnnotWriter, SecondSaveRebindsDestinationsAndMakesNoSecondPopup) {
    AnnotDoc d(2);
    const uint32_t kidA = d.Pool(Copied("Widget", "kidA"));
    const uint32_t kidB = d.Pool(Copied("Widget", "kidB"));
    d.Doc().content.pages[1]->kidObjs = {kidA, kidB};
    d.Annots().destPatches.push_back({kidA, 40, {Name("Fit")}, 3});
    d.Annots().destPatches.push_back({kidB, 41, {Name("FitH"), zorva::PdfInt(500)}, 3});
    Annot note = Record(1, 0, Copied("Text", "note"));
    note.wantsPopup = true;
    d.Annots().Append(std::move(note));
    d.Land(3, 40, 0);

    const std::vector<std::string> first = Walk(d.SaveAgain("first.pdf"));
    EXPECT_EQ(first, (std::vector<std::string>{
                         "annots 1: note popup-of-note",
                         "annots 2: kidA kidB",
                         "note: P=page1 Popup=popup-of-note",
                         "popup-of-note: Parent=note Rect=[30 10 210 110]",
                         "kidA: Dest=[page1 /Fit]",
                         "kidB:",
                         "acroform: none",
                     }));
    // kidB's page lands after the first save.
    d.Land(3, 41, 1);
    const std::vector<std::string> second = Walk(d.SaveAgain("second.pdf"));
    EXPECT_EQ(second, (std::vector<std::string>{
                          "annots 1: note",
                          "annots 2: kidA kidB",
                          "note: P=page1",
                          "kidA: Dest=[page1 /Fit]",
                          "kidB: Dest=[page2 /FitH 500]",
                          "acroform: none",
                      }));
    // The pool keeps the copies as the import left them.
    for (uint32_t n : {kidA, kidB}) {
        const IPtr<IPdfObj> entry = d.Doc().Part<zorva::ImportedObjects>().PoolAt(n);
        ASSERT_TRUE(entry && entry->Kind() == zorva::PdfObjKind::Dict);
        EXPECT_FALSE(dynamic_cast<zorva::IPdfDict*>(entry.get())->HasKey("Dest")) << n;
    }
}

TEST(AnnotWriter, StructureReferencesToCopiedAnnotationsTakeTheirNumbers) {
    AnnotDoc d(1);
    // Placeholders for a written record and for a deleted one.
    const uint32_t toLink = d.Pool(zorva::PdfNull());
    const uint32_t toGone = d.Pool(zorva::PdfNull());
    const auto objr = [](uint32_t n) { return Dict({{"Type", Name("OBJR")}, {"Obj", Ref(n)}}); };
    const uint32_t elem = d.Pool(Dict(
        {{"Type", Name("StructElem")}, {"S", Name("Link")}, {"K", Array({objr(toLink), objr(toGone)})}}));
    const uint32_t root = d.Pool(Dict({{"Type", Name("StructTreeRoot")}, {"K", Array({Ref(elem)})}}));
    zorva::ImportedObjects& pool = d.Doc().Part<zorva::ImportedObjects>();
    pool.importedStructRoot = root;
    pool.structAnnotPlaceholders = {{toLink, 4}, {toGone, 5}};
    d.Annots().Append(Record(4, 0, Copied("Link", "link")));
    Annot gone = Record(5, -1, Copied("Link", "gone"));
    gone.deleted = true;
    d.Annots().Append(std::move(gone));
    d.Save();

    const std::vector<std::string> expected = {
        "annots 1: link", "link: P=page1", "acroform: none", "objr: link", "objr: null",
    };
    EXPECT_EQ(Walk(d.path), expected);
}

}  // namespace
