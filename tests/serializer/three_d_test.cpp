// 3D annotations as written: the artwork stream with its views, the view
// dictionaries with render mode, lighting, projection and background, the
// activation dictionary and the script stream. pikepdf reads the facts
// back; mutool shows dictionaries in their written key order; qpdf checks
// every file.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "annotations/annotations.h"
#include "annotations/media_annots.h"
#include "foundation/byte_stream.h"
#include "save/prepare_save.h"
#include "serializer/doc_serializer.h"
#include "support/imported_pool.h"

namespace {

using namespace importedfixture;
using zorva::Annot;
using zorva::ThreeDAnnots;

// One line per fact of each 3D annotation, in page order.
const char* const kFacts = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
def name(d, key):
    return str(d[key])[1:] if key in d else '-'
for page in pdf.pages:
    for a in page.obj.get('/Annots', []):
        if a.get('/Subtype') != '/3D':
            continue
        keys = [k for k in ('/NM', '/T', '/3DD', '/3DV', '/3DA') if k in a]
        print('annot', ' '.join(k[1:] for k in keys),
              str(a.NM) if '/NM' in a else '', str(a.T) if '/T' in a else '')
        if '/3DV' in a:
            print('3DV', int(a['/3DV']))
        if '/3DD' in a:
            s = a['/3DD']
            print('stream', name(s, '/Type'), name(s, '/Subtype'), s.read_raw_bytes().hex(),
                  'DV=%d' % int(s.DV) if '/DV' in s else 'noDV',
                  'VA=%d' % len(s.VA) if '/VA' in s else 'noVA',
                  'script' if '/OnInstantiate' in s else 'noscript')
            for v in s.get('/VA', []):
                print('view', name(v.get('/RM', {}), '/Subtype'), name(v.get('/LS', {}), '/Subtype'))
        if '/3DA' in a:
            d = a['/3DA']
            print('act', name(d, '/Type'), name(d, '/A'), name(d, '/AIS'), name(d, '/D'), name(d, '/DIS'),
                  bool(d.TB), bool(d.NP))
)PY";

// The length is explicit because the zero byte after "U3D" would end a C string at 3 bytes. All 6
// must reach the file, where they read back as 553344000102.
const std::string kModel("U3D\0\x01\x02", 6);

// A document with its first page open for the creators.
struct ThreeDDoc : ImportedDoc {
    // Creators add to the open page, so it is opened here and ended only in Save.
    ThreeDDoc() { EXPECT_EQ(pdfAppend(pdf), -1); }
    ThreeDAnnots& Reg() { return Doc().Part<ThreeDAnnots>(); }
    zorva::Annotations& Annots() { return Doc().Part<zorva::Annotations>(); }
    // Dereferences the lookup directly, so the handle must belong to an annotation of this
    // document.
    Annot& Record(uint32_t handle) { return *Annots().FindAnnotH(handle); }
    // Passes no format name, and the facts show such artwork written as U3D. Author ends up in T
    // and name in NM; left empty, neither key is written.
    uint32_t Model(const std::string& author = "", const std::string& name = "") {
        return zorva::Add3DAnnotH(Doc(), 10, 10, 200, 200, author, name, kModel, "");
    }
    // Goes through PrepareSave and SerializeTo into memory in place of pdfCloseFile, in that
    // order. The bytes are then put in a file for the outside tools, and its path is returned.
    // Each test saves once, either directly or through Facts.
    std::string Save() {
        pdfEndPage(pdf);
        std::string bytes;
        zorva::PrepareSave(Doc());
        zorva::SerializeTo(Doc(), zorva::NewAppendStream(bytes));
        const std::string file = dir.Path("3d.pdf");
        testsupport::WriteFile(file, bytes);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(file, &report)) << report;
        return file;
    }
    std::vector<std::string> Facts() {
        return testsupport::SplitLines(testsupport::RunPython(kFacts, {Save()}));
    }
};

// Lower-case digits, to match what Python's bytes.hex() prints. Iterating as unsigned char keeps
// bytes from 0x80 up from giving a negative index.
std::string Hex(const std::string& bytes) {
    static const char* const kDigits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

TEST(ThreeDWriter, RenderModeAndLightingNamesByIndex) {
    // Index i of both tables on view i; 15 and 16 name no render mode, 12
    // and beyond no lighting scheme, -1 neither.
    const std::vector<std::array<const char*, 2>> expected = {
        {"BoundingBox", "Artwork"},
        {"HiddenWireframe", "Blue"},
        {"Illustration", "CAD"},
        {"ShadedIllustration", "Cube"},
        {"ShadedVertices", "Day"},
        {"ShadedWireframe", "Hard"},
        {"Solid", "Headlamp"},
        {"SolidOutline", "Night"},
        {"SolidWireframe", "None"},
        {"Transparent", "Primary"},
        {"TransparentBoundingBox", "Red"},
        {"TransparentBoundingBoxOutline", "White"},
        {"TransparentWireframe", "-"},
        {"Vertices", "-"},
        {"Wireframe", "-"},
        {"-", "-"},
        {"-", "-"},
    };
    ThreeDDoc d;
    d.Model();
    // The last two arguments are the render mode and the lighting index. With 17 rows, i runs from
    // 0 to 16, which takes both indexes past the end of their tables.
    for (size_t i = 0; i < expected.size(); ++i)
        d.Reg().Add3DView(0, "", false, nullptr, 0, static_cast<int32_t>(i), static_cast<int32_t>(i));
    d.Reg().Add3DView(0, "", false, nullptr, 0, -1, -1);
    std::vector<std::string> want;
    for (const auto& [rm, ls] : expected) want.push_back(std::string("view ") + rm + " " + ls);
    want.push_back("view - -");
    // Only the view lines matter here. They arrive in the order the views were added, so a shifted
    // name shows up at its own row.
    std::vector<std::string> views;
    for (const std::string& line : d.Facts())
        if (line.rfind("view ", 0) == 0) views.push_back(line);
    EXPECT_EQ(views, want);
}

TEST(ThreeDWriter, ActivationCodes) {
    struct Case {
        std::array<int32_t, 4> codes;  // A, D, AIS, DIS as the setter takes them
        bool toolbar, navPane;
        const char* shown;
    };
    // The codes are listed as A, D, AIS, DIS but the fact line prints A, AIS, D, DIS. In the
    // second row A = 1 gives PV, AIS = 1 gives I, D = 1 gives PI and DIS = 1 gives I. The last row
    // holds codes outside the tables, and each falls back to the same name as code 0: 3 to PO, -1
    // to PC, 7 to L and 3 to U.
    const std::vector<Case> cases = {
        {{0, 0, 0, 0}, false, false, "act 3DActivation PO L PC U False False"},
        {{1, 1, 1, 1}, true, false, "act 3DActivation PV I PI I True False"},
        {{2, 2, 2, 2}, false, true, "act 3DActivation XA L XD L False True"},
        {{3, -1, 7, 3}, true, true, "act 3DActivation PO L PC U True True"},
    };
    ThreeDDoc d;
    std::vector<std::string> want;
    for (const Case& c : cases) {
        // One annotation per row; facts come in page order, so the activation lines can be
        // compared with want directly.
        const uint32_t h = d.Model();
        ASSERT_TRUE(zorva::Set3DAnnotPropsH(d.Doc(), h, c.codes[0], c.codes[1], c.codes[2], c.codes[3],
                                            c.toolbar, c.navPane));
        want.push_back(c.shown);
    }
    d.Model();  // no activation set: no 3DA
    std::vector<std::string> acts;
    size_t annots = 0;
    for (const std::string& line : d.Facts()) {
        if (line.rfind("act ", 0) == 0) acts.push_back(line);
        if (line.rfind("annot ", 0) == 0) ++annots;
    }
    EXPECT_EQ(acts, want);
    // Five annotations for four activation lines: the last one was written, just without the
    // dictionary.
    EXPECT_EQ(annots, cases.size() + 1);
}

// Projection and background follow the order they were set in; the one
// set first is written first, the background first on a tie.
TEST(ThreeDWriter, ViewDictionaryEntriesInOrder) {
    ThreeDDoc d;
    d.Model();
    ThreeDAnnots& reg = d.Reg();
    // Twelve numbers written unchanged as C2W, the last three being the translation. Views given a
    // null matrix get the identity with a zero translation.
    const std::array<double, 12> m{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -50};
    // Distance 50 becomes CO, 6 selects Solid and 4 selects Day. The other views use 15 and 12,
    // the first indexes without a name, so RM and LS stay out of their dictionaries.
    reg.Add3DView(0, "Front", false, m.data(), 50, 6, 4);  // background, then projection
    reg.Add3DView(0, "", false, nullptr, 0, 15, 12);       // projection, then background
    reg.Add3DView(0, "", false, nullptr, 0, 15, 12);       // equal serials
    reg.Add3DView(0, "", false, nullptr, 0, 15, 12);       // bare perspective
    // Red is in the low byte: 0x3300FF splits into FF, 00 and 33, that is 255/255, 0/255 and
    // 51/255, written as 1 0 .2.
    ASSERT_TRUE(reg.Set3DViewBackground(0, 0, 0x3300FF));
    // After the annotation and view indexes comes the projection type, 1 for P and 0 for O, then
    // the clip code: 1 gives M, 2 Min and 3 F. The 30 is written as FOV here, and the 10 in the
    // next projection call as CD; zeros in those places are not written.
    ASSERT_TRUE(reg.Set3DViewProjection(0, 0, 1, 1, 0, 30));
    ASSERT_TRUE(reg.Set3DViewProjection(0, 1, 0, 2, 10, 0));
    ASSERT_TRUE(reg.Set3DViewBackground(0, 1, 0));
    ASSERT_TRUE(reg.Set3DViewProjection(0, 2, 0, 3, 0, 0));
    ASSERT_TRUE(reg.Set3DViewBackground(0, 2, 0xFFFFFF));
    // The projection of this view was set before its background, so it would be written first.
    // Making the serials equal by hand produces the tie, and the background moves ahead.
    reg.threeDRegistry[0].views[2].backgroundSerial = reg.threeDRegistry[0].views[2].projectionSerial;
    // Clip code 7 has no name and the field of view is 0, so the projection is left with Type and
    // Subtype only.
    ASSERT_TRUE(reg.Set3DViewProjection(0, 3, 1, 7, 0, 0));

    const std::string file = d.Save();
    // mutool is asked for the stream by object number, which depends on the rest of the file, so
    // it is read back first. The at(0) throws if the script printed nothing.
    const std::string streamNum =
        testsupport::SplitLines(testsupport::RunPython("import sys, pikepdf\n"
                                                       "pdf = pikepdf.open(sys.argv[1])\n"
                                                       "print(pdf.pages[0].Annots[0]['/3DD'].objgen[0])",
                                                       {file}))
            .at(0);
    std::string shown = testsupport::MutoolShowCompact(file, streamNum + "/VA");
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    const std::string bg = "/Type /3DBG /Subtype /SC /C [ ";
    // Compared as one string because the order of the keys is the point. Fixed entries come first,
    // XN only when the view has a name, and BG and P change places according to their serials.
    const std::string want =
        "[ << /Type /3DView /XN (Front) /MS /M /C2W [ 1 0 0 0 1 0 0 0 1 0 0 -50 ] /CO 50 "
        "/RM << /Type /3DRenderMode /Subtype /Solid >> /LS << /Type /3DLightingScheme /Subtype /Day >> "
        "/BG << " +
        bg +
        "1 0 .2 ] >> /P << /Type /3DProjection /Subtype /P /CS /M /FOV 30 >> >> "
        "<< /Type /3DView /MS /M /C2W [ 1 0 0 0 1 0 0 0 1 0 0 0 ] /CO 0 "
        "/P << /Type /3DProjection /Subtype /O /CS /Min /CD 10 >> /BG << " +
        bg +
        "0 0 0 ] >> >> "
        "<< /Type /3DView /MS /M /C2W [ 1 0 0 0 1 0 0 0 1 0 0 0 ] /CO 0 "
        "/BG << " +
        bg +
        "1 1 1 ] >> /P << /Type /3DProjection /Subtype /O /CS /F >> >> "
        "<< /Type /3DView /MS /M /C2W [ 1 0 0 0 1 0 0 0 1 0 0 0 ] /CO 0 "
        "/P << /Type /3DProjection /Subtype /P >> >> ]";
    EXPECT_EQ(shown, want);
}

TEST(ThreeDWriter, AnnotationEntriesByWhatTheRecordHolds) {
    ThreeDDoc d;
    // Views with the second as default.
    const uint32_t full = d.Model("Ann", "Model");
    d.Reg().Add3DView(0, "a", false, nullptr, 0, 0, 0);
    // The second view has index 1, and that number appears both as 3DV on the annotation and as DV
    // in the stream.
    d.Reg().Add3DView(0, "b", true, nullptr, 0, 0, 0);
    // Views but no default.
    d.Model();
    d.Reg().Add3DView(1, "a", false, nullptr, 0, 0, 0);
    // The writer takes -1 as no default: the view itself is still written, but neither 3DV nor DV.
    d.Reg().threeDRegistry[1].defaultView = -1;
    // No registry entry and no format name.
    Annot bare;
    bare.kind = zorva::kAnnot3D;
    bare.subtype = "3D";
    bare.page = 0;
    bare.rect = {0, 0, 50, 50};
    // The format name stays empty on purpose. The stream comes out as U3D although the data starts
    // with PRC, so the subtype follows the name and not the bytes.
    bare.data3D = "PRC-ish";
    // Takes the next handle and advances the counter, as the record does not come from a creator;
    // a later annotation then cannot get the same handle. It has to happen before the record is
    // moved away.
    bare.handle = d.Annots().nextHandle++;
    d.Annots().Append(std::move(bare));
    // No artwork, but activation.
    const uint32_t empty = d.Model();
    ASSERT_TRUE(zorva::Set3DAnnotPropsH(d.Doc(), empty, 0, 0, 0, 0, false, false));
    // Emptied after creation so that the record keeps its activation. The writer then leaves out
    // 3DD but still writes 3DA.
    d.Record(empty).data3D.clear();
    // A PRC artwork keeps its format name.
    const uint32_t prc = zorva::Add3DAnnotH(d.Doc(), 0, 0, 9, 9, "", "", "PRC1", "PRC");
    ASSERT_NE(full, 0u);
    ASSERT_NE(prc, 0u);

    const std::string model = Hex(kModel);
    // Lines such as "annot 3DD  " end in two spaces because Python's print still puts separators
    // before the empty name and author.
    const std::vector<std::string> want = {
        "annot NM T 3DD 3DV Model Ann",
        "3DV 1",
        "stream 3D U3D " + model + " DV=1 VA=2 noscript",
        "view BoundingBox Artwork",
        "view BoundingBox Artwork",
        "annot 3DD  ",
        "stream 3D U3D " + model + " noDV VA=1 noscript",
        "view BoundingBox Artwork",
        "annot 3DD  ",
        "stream 3D U3D " + Hex("PRC-ish") + " noDV noVA noscript",
        "annot 3DA  ",
        "act 3DActivation PO L PC U False False",
        "annot 3DD  ",
        "stream 3D PRC " + Hex("PRC1") + " noDV noVA noscript",
    };
    EXPECT_EQ(d.Facts(), want);
}

// The script's number comes before the artwork's, its object after it; an
// empty script writes neither stream nor reference.
TEST(ThreeDWriter, ScriptStreamNumberedFirstWrittenAfter) {
    ThreeDDoc d;
    const uint32_t scripted = d.Model();
    // The parentheses and quotes have to come back unchanged; the script is stored as stream data,
    // where they need no escaping.
    ASSERT_TRUE(zorva::Set3DAnnotScriptH(d.Doc(), scripted, "host.log('(hi)');"));
    const uint32_t cleared = d.Model();
    ASSERT_TRUE(zorva::Set3DAnnotScriptH(d.Doc(), cleared, "x"));
    // Setting the script and then emptying it must leave the annotation as if it never had one, so
    // its line ends in "none".
    ASSERT_TRUE(zorva::Set3DAnnotScriptH(d.Doc(), cleared, ""));
    const std::string file = d.Save();
    const char* const script = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for a in pdf.pages[0].Annots:
    s = a['/3DD']
    if '/OnInstantiate' in s:
        js = s.OnInstantiate
        print(s.objgen[0], js.objgen[0], sorted(js.keys()), js.read_bytes().decode())
    else:
        print(s.objgen[0], 'none')
)PY";
    const std::vector<std::string> lines = testsupport::SplitLines(testsupport::RunPython(script, {file}));
    ASSERT_EQ(lines.size(), 2u);
    int streamNum = 0;
    int scriptNum = 0;
    // The line for the scripted annotation starts with the artwork's object number, followed by
    // the script's.
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "%d %d", &streamNum, &scriptNum), 2) << lines[0];
    EXPECT_LT(scriptNum, streamNum);
    // Length is the only key expected in the script's dictionary, so the stream has neither a type
    // nor a filter.
    EXPECT_NE(lines[0].find("['/Length'] host.log('(hi)');"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(" none"), std::string::npos) << lines[1];

    // Objects appear in the file in the order they were written.
    const std::string bytes = testsupport::ReadFile(file);
    // The leading line end anchors the number, so that looking for object 5 cannot hit the tail of
    // "15 0 obj".
    const size_t artworkAt = bytes.find("\n" + std::to_string(streamNum) + " 0 obj");
    const size_t scriptAt = bytes.find("\n" + std::to_string(scriptNum) + " 0 obj");
    ASSERT_NE(artworkAt, std::string::npos);
    ASSERT_NE(scriptAt, std::string::npos);
    EXPECT_LT(artworkAt, scriptAt);
}

}  // namespace
