// Layers of imported pages and of import files: which groups become layers,
// how they start, and that the saved layer is the very group the imported
// content names, judged by independent readers.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "document/imported_objects.h"
#include "document/optional_content.h"
#include "document/page.h"
#include "import/import_state.h"
#include "import/import_test_files.h"
#include "support/doc_access.h"
#include "support/import_access.h"
#include "support/oracle.h"
#include "zorva.h"

namespace zorva {
namespace {

using importtest::BuildPdf;
using importtest::StreamObj;
using testsupport::TempDir;

// Page mode is needed because the checks walk doc.content.pages, and a template import adds no
// page there.
constexpr int32_t kPageFlags = static_cast<int32_t>(0x0FFFFFFE | ZORVA_IMPORT_AS_PAGE);

// A two-page file. Object 6 is the group "Notes", 7 the group "Draft", 8 a
// group without a name, 9 and 10 free for a case's own objects. Both pages
// draw a black square inside /OC /OC1 (left) and one inside /OC /OC2
// (right), so a file's layers decide what a reader shows.
struct LayerFile {
    std::string ocProperties;  // the catalog's entry, "" for none
    std::string props1;        // /Properties of page 1 and of page 2
    std::string props2;
    std::string obj9 = "null";
    std::string obj10 = "null";
    std::string notes = "(Notes)";
    std::string draft = "(Draft)";

    // Object numbers follow from the position in this list: catalog 1, page tree 2, pages 3 and 4,
    // the content they share 5, then the groups 6, 7 and 8. A body inserted before the end shifts
    // every later number and breaks the references the cases write out by hand. The "null"
    // defaults of obj9 and obj10 keep those two positions filled.
    std::string Bytes() const {
        // The squares span x 50 to 150 and 200 to 300, both y 50 to 150, so their middles are
        // (100, 100) and (250, 100). SquareShown samples exactly those points, so both places must
        // change together.
        const std::string content =
            "/OC /OC1 BDC 0 0 0 rg 50 50 100 100 re f EMC /OC /OC2 BDC 0 0 0 rg 200 50 100 100 re f EMC";
        return BuildPdf({
            "<< /Type /Catalog /Pages 2 0 R " + ocProperties + " >>",
            "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 350 200] >>",
            "<< /Type /Page /Parent 2 0 R /Resources << /Properties " + props1 + " >> /Contents 5 0 R >>",
            "<< /Type /Page /Parent 2 0 R /Resources << /Properties " + props2 + " >> /Contents 5 0 R >>",
            StreamObj("", content),
            "<< /Type /OCG /Name " + notes + " >>",
            "<< /Type /OCG /Name " + draft + " >>",
            "<< /Type /OCG >>",
            obj9,
            obj10,
        });
    }
};

// What one OcgEntry must hold: visible is compared with its state, and copied with whether its
// outputObjNum is non-zero.
struct Expected {
    std::string name;
    bool visible;
    std::string alias;
    bool copied;  // names a copy in the pool
};

// The cases fill this by position, so the order of the fields matters. A page number may stand in
// pages more than once, which imports that page again.
struct TableCase {
    const char* what;
    LayerFile file;
    int precreated;                 // layers made through the interface first
    int propertiesCalls;            // ImportOCPropertiesH before the pages
    std::vector<uint32_t> pages;    // imported in this order (from 1)
    std::vector<Expected> entries;  // after the precreated ones
};

// The pool numbers of the groups a pooled /Properties dictionary names,
// also through membership dictionaries.
std::set<uint32_t> GroupsNamedBy(const ImportedObjects& pool, const IPtr<IPdfObj>& properties) {
    std::set<uint32_t> out;
    // Gives 0 for anything that is not a reference, null included. That works as a mark because
    // PDF reserves object number 0 and no real object carries it.
    const auto refNum = [](const IPtr<IPdfObj>& v) -> uint32_t {
        return v && v->Kind() == PdfObjKind::Ref ? dynamic_cast<const IPdfRefNums*>(v.get())->RefObjNum() : 0;
    };
    const auto dictAt = [&](uint32_t n) { return DynamicIPtrCast<IPdfDict>(pool.PoolAt(n)); };
    // The dictionary itself may be stored directly or behind a reference; one reference is
    // followed. A missing entry ends as a null props and so as an empty set.
    const IPtr<IPdfDict> props =
        DynamicIPtrCast<IPdfDict>(refNum(properties) ? pool.PoolAt(refNum(properties)) : properties);
    if (!props) return out;
    for (int32_t i = 0; i < props->Count(); ++i) {
        const uint32_t n = refNum(props->ValAt(i));
        const IPtr<IPdfDict> d = dictAt(n);
        // Values whose number leads to no dictionary are passed over. A group written directly in
        // /Properties has no pool number that could be compared with a layer's copy.
        if (!d) continue;
        const std::string type = PdfGetName(d->Get("Type"));
        if (type == "OCG") out.insert(n);
        if (type != "OCMD") continue;
        // A membership dictionary may name a single group or an array of them, so both forms are
        // tried.
        const IPtr<IPdfObj> groups = d->Get("OCGs");
        // The single form counts when its number leads to a dictionary, which keeps a reference to
        // an array from being taken for a group.
        if (refNum(groups) && dictAt(refNum(groups))) out.insert(refNum(groups));
        if (const IPtr<IPdfArray> list = DynamicIPtrCast<IPdfArray>(groups))
            for (int32_t k = 0; k < list->Count(); ++k)
                if (refNum(list->Items(k))) out.insert(refNum(list->Items(k)));
    }
    return out;
}

class OcgImport : public testsupport::ImportDocTest {};

// Each case runs on a fresh document and compares the layer table, then the pool. The expected
// aliases follow one rule: a layer takes the property name it was found under if no other layer
// has it, otherwise "OC" and its position in the table. Importing the inline group /D1 twice
// therefore gives "D1" and then "OC2", and a group registered before its page gets "OC1" although
// the page calls it /OC5.
TEST(OcgImportTable, LayersOfImportedPagesAndFiles) {
    // Without a /D entry nothing is listed under OFF, so both groups start visible.
    const std::string groupsNotesDraft = "/OCProperties << /OCGs [6 0 R 7 0 R] >>";
    // Each file is given as ocProperties, props1, props2 and, where needed, obj9, obj10 and notes;
    // then come precreated, propertiesCalls, pages and entries. The group without a name is called
    // "Layer 4" because three layers made beforehand put it fourth in the table.
    const TableCase cases[] = {
        {"one group by reference on two pages is one layer",
         {groupsNotesDraft, "<< /OC1 6 0 R >>", "<< /OC1 6 0 R >>"},
         0,
         0,
         {1, 2},
         {{"Notes", true, "OC1", true}}},
        {"a group given directly is a new visible layer at each import",
         {"/OCProperties << /OCGs [6 0 R] /D << /OFF [6 0 R] >> >>",
          "<< /D1 << /Type /OCG /Name (Inline) >> >>", "<< >>"},
         0,
         0,
         {1, 1},
         {{"Inline", true, "D1", false}, {"Inline", true, "OC2", false}}},
        {"a group without a name after three layers",
         {groupsNotesDraft, "<< /OC9 8 0 R >>", "<< >>"},
         3,
         0,
         {1},
         {{"Layer 4", true, "OC9", true}}},
        {"a group listed under OFF starts hidden",
         {"/OCProperties << /OCGs [6 0 R 7 0 R] /D << /OFF [7 0 R] >> >>", "<< /OC1 6 0 R /OC2 7 0 R >>",
          "<< >>"},
         0,
         0,
         {1},
         {{"Notes", true, "OC1", true}, {"Draft", false, "OC2", true}}},
        {"OFF reached through references",
         {"/OCProperties 9 0 R", "<< /OC1 6 0 R /OC2 7 0 R >>", "<< >>",
          "<< /OCGs [6 0 R 7 0 R] /D << /OFF 10 0 R >> >>", "[7 0 R]"},
         0,
         0,
         {1},
         {{"Notes", true, "OC1", true}, {"Draft", false, "OC2", true}}},
        {"ON and BaseState OFF are not read",
         {"/OCProperties << /OCGs [6 0 R 7 0 R] /D << /BaseState /OFF /ON [7 0 R] >> >>",
          "<< /OC1 6 0 R /OC2 7 0 R >>", "<< >>"},
         0,
         0,
         {1},
         {{"Notes", true, "OC1", true}, {"Draft", true, "OC2", true}}},
        {"a property name another layer carries keeps the generated alias",
         {groupsNotesDraft, "<< /OC1 6 0 R >>", "<< >>"},
         1,
         0,
         {1},
         {{"Notes", true, "OC2", true}}},
        {"groups reached through membership dictionaries keep generated aliases",
         {groupsNotesDraft, "<< /MC0 << /Type /OCMD /OCGs [6 0 R] >> /MC1 << /Type /OCMD /OCGs 7 0 R >> >>",
          "<< >>"},
         0,
         0,
         {1},
         {{"Notes", true, "OC1", true}, {"Draft", true, "OC2", true}}},
        {"properties of a file without optional content name no layer",
         {"", "<< /OC1 6 0 R /OC2 7 0 R >>", "<< /OC1 6 0 R >>"},
         0,
         0,
         {1, 2},
         {}},
        {"registering the file's groups twice, then their pages, adds nothing",
         {"/OCProperties << /OCGs [6 0 R 7 0 R] /D << /OFF [7 0 R] >> >>", "<< /OC5 6 0 R /OC6 7 0 R >>",
          "<< /OC5 6 0 R >>"},
         0,
         2,
         {1, 2},
         {{"Notes", true, "OC1", true}, {"Draft", false, "OC2", true}}},
        {"a name in UTF-16 that fits in bytes comes as bytes",
         {groupsNotesDraft, "<< /OC1 6 0 R >>", "<< >>", "null", "null", "<FEFF004C00e4>"},
         0,
         0,
         {1},
         {{"L\xe4", true, "OC1", true}}},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::PdfHandle pdf;
        TRuzuvAduDoc& doc = testsupport::DocOf(pdf.h);
        ImportState& state = ImportStateOf(doc);
        const ImportedObjects& pool = doc.Part<ImportedObjects>();
        pdfSetImportFlags(pdf.h, kPageFlags);
        OptionalContent& layers = doc.Part<OptionalContent>();
        // These layers take generated aliases from "OC1" on. That is why, with one of them
        // present, the imported group named /OC1 has to settle for "OC2".
        for (int i = 0; i < c.precreated; ++i) layers.CreateOCG("own", true);
        ASSERT_TRUE(testsupport::OpenImportBytes(doc, c.file.Bytes()));
        // A repeated call still reports success; that it added nothing shows in the size of the
        // table below.
        for (int i = 0; i < c.propertiesCalls; ++i)
            EXPECT_EQ(state.ImportOCPropertiesH(), !c.file.ocProperties.empty());
        for (uint32_t p : c.pages) ASSERT_NE(state.ImportPageH(p), 0u);

        const std::vector<OcgEntry>& groups = layers.tables.groups;
        // Fatal, because the loop below indexes the table by precreated + i and would run past its
        // end if layers were missing.
        ASSERT_EQ(groups.size(), c.precreated + c.entries.size());
        // Pool numbers of the layers' copies, used twice: to find two layers sharing one copy, and
        // as the set that the groups named by the pages must belong to.
        std::set<uint32_t> outputs;
        for (size_t i = 0; i < c.entries.size(); ++i) {
            const OcgEntry& g = groups[c.precreated + i];
            const Expected& want = c.entries[i];
            SCOPED_TRACE("entry " + std::to_string(i));
            EXPECT_EQ(g.name, want.name);
            EXPECT_EQ(g.state, want.visible);
            EXPECT_EQ(g.alias, want.alias);
            EXPECT_EQ(g.outputObjNum != 0, want.copied);
            // A group given directly has no copy, so there is nothing in the pool to look up for
            // it.
            if (g.outputObjNum == 0) continue;
            EXPECT_TRUE(outputs.insert(g.outputObjNum).second) << "two layers share one copy";
            const IPtr<IPdfDict> copy = DynamicIPtrCast<IPdfDict>(pool.PoolAt(g.outputObjNum));
            ASSERT_TRUE(copy);
            EXPECT_EQ(PdfGetName(copy->Get("Type")), "OCG");
        }
        // Every group the imported content names is a layer's copy.
        if (c.entries.empty()) continue;
        // Cases that expect no layer were left out just above: their pages name groups that
        // deliberately became none, so this check would fail for them.
        for (const auto& page : doc.content.pages) {
            ASSERT_TRUE(page && page->imported);
            // Done before importedResObj is read, since a page that is not filled yet holds 0
            // there.
            MaterializeImportedPage(&doc, page.get());
            const IPtr<IPdfDict> res = DynamicIPtrCast<IPdfDict>(pool.PoolAt(page->importedResObj));
            ASSERT_TRUE(res);
            for (uint32_t n : GroupsNamedBy(pool, res->Get("Properties")))
                EXPECT_TRUE(outputs.count(n)) << "pool group " << n << " is no layer";
        }
    }
}

// Two files whose groups carry equal numbers, names and property names are
// still two sets of layers, each bound to its own copy.
TEST_F(OcgImport, GroupsOfTwoFilesStayApart) {
    pdfSetImportFlags(pdf, kPageFlags);
    LayerFile file{"/OCProperties << /OCGs [6 0 R 7 0 R] /D << /OFF [7 0 R] >> >>",
                   "<< /OC1 6 0 R /OC2 7 0 R >>", "<< /OC1 6 0 R >>"};
    Open(file.Bytes());
    ASSERT_NE(State().ImportPageH(1), 0u);
    // Only the hidden group changes, from Draft to Notes. Object numbers, names and property names
    // stay equal, so the states show whether the second file's layers were confused with the
    // first's.
    file.ocProperties = "/OCProperties << /OCGs [6 0 R 7 0 R] /D << /OFF [6 0 R] >> >>";
    Open(file.Bytes());
    ASSERT_NE(State().ImportPageH(1), 0u);
    // Page 2 names Notes again and the next call registers both groups once more; neither may add
    // a layer, so the table stays at two files times two groups.
    ASSERT_NE(State().ImportPageH(2), 0u);
    EXPECT_TRUE(State().ImportOCPropertiesH());

    const std::vector<OcgEntry>& groups = Doc().Part<OptionalContent>().tables.groups;
    ASSERT_EQ(groups.size(), 4u);
    // The second file's groups also come as /OC1 and /OC2, but those aliases are taken by then, so
    // they get "OC3" and "OC4" from their positions.
    const struct {
        const char* name;
        bool visible;
        const char* alias;
    } want[] = {
        {"Notes", true, "OC1"}, {"Draft", false, "OC2"}, {"Notes", false, "OC3"}, {"Draft", true, "OC4"}};
    std::set<uint32_t> outputs;
    for (size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(groups[i].name, want[i].name);
        EXPECT_EQ(groups[i].state, want[i].visible);
        EXPECT_EQ(groups[i].alias, want[i].alias);
        EXPECT_TRUE(outputs.insert(groups[i].outputObjNum).second);
    }
    // Equal serials within a file and different ones between files are what keeps apart two groups
    // that both carry number 6.
    EXPECT_EQ(groups[0].sourceSerial, groups[1].sourceSerial);
    EXPECT_EQ(groups[2].sourceSerial, groups[3].sourceSerial);
    EXPECT_NE(groups[0].sourceSerial, groups[2].sourceSerial);
}

// ---- Saved files, judged by independent readers ----

std::vector<int> RefNums(const std::string& text) {
    // "[6 0 R 7 0 R]" gives 6 and 7. Order and repeats are kept so a caller can spot a group
    // listed twice, and text without references, as for an absent /OFF, gives an empty list.
    std::vector<int> out;
    static const std::regex ref(R"((\d+) 0 R)");
    for (std::sregex_iterator it(text.begin(), text.end(), ref), end; it != end; ++it)
        out.push_back(std::stoi((*it)[1]));
    return out;
}

// The object number a page's property names (mutool follows the reference
// and shows the object with its number).
int PropertyObject(const std::string& path, int page, const std::string& key) {
    // The path steps straight from the root /Pages node to the page, counting from 1, so it holds
    // for a flat page tree like that of the merged files.
    const std::string shown = testsupport::MutoolShowCompact(
        path, "trailer/Root/Pages/Kids/" + std::to_string(page) + "/Resources/Properties/" + key);
    static const std::regex head(R"(^(\d+) 0 obj)");
    std::smatch m;
    // 0 stands for a property that is missing or not a reference; the caller treats it as fatal.
    return std::regex_search(shown, m, head) ? std::stoi(m[1]) : 0;
}

// The name keeps mutool's parentheses, hence expected values such as "(Notes)". Trailing blanks
// are dropped because the comparison is exact.
std::string GroupName(const std::string& path, int num) {
    std::string name = testsupport::MutoolShowCompact(path, std::to_string(num) + "/Name");
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// Dark or white at the middle of the left (OC1) or right (OC2) square.
bool SquareShown(const std::vector<testsupport::Rgb>& px, int width, int height, bool right) {
    // Pixel rows count from the top while PDF counts from the bottom. At 72 dpi a point is one
    // pixel, so on the 200 high page the square's middle, 100 points up, lies in row 200 - 100 =
    // 100.
    const int x = right ? 250 : 100, y = height - 100;
    const testsupport::Rgb p = px[static_cast<size_t>(y) * width + x];
    // A value in between, from a missed sample point or blending, fails here; after that the red
    // channel alone is enough to tell the two apart.
    EXPECT_TRUE((p.r < 64 && p.g < 64 && p.b < 64) || (p.r > 192 && p.g > 192 && p.b > 192))
        << "neither dark nor white";
    return p.r < 64;
}

// Both files have groups 6 "Notes" (/OC1) and 7 "Draft" (/OC2); the first
// hides Draft, the second Notes.
std::string SourceFile(bool hideNotes) {
    // SourceFile(true) writes /OFF [6 0 R] and hides Notes, SourceFile(false) writes /OFF [7 0 R]
    // and hides Draft. Page 2 names no groups, and the merge takes page 1 of each file.
    LayerFile file{std::string("/OCProperties << /OCGs [6 0 R 7 0 R] /D << /OFF [") +
                       (hideNotes ? "6" : "7") + " 0 R] >> >>",
                   "<< /OC1 6 0 R /OC2 7 0 R >>", "<< >>"};
    return file.Bytes();
}

struct MergeMode {
    const char* name;
    int32_t flags2;
    bool propertiesFirst;  // the file's groups registered before its page
    // Switched after the merge: layer handle -> visible.
    std::map<int32_t, bool> switched;
    int32_t renamed = 0;  // a layer given the name "Renamed" after the merge
};

// Two files are merged through the public interface in several modes, and the saved result is read
// by qpdf, mutool and a renderer. Mind the different success values: most calls answer -1,
// pdfOpenImportFileA answers 0 and pdfImportPage anything but 0.
TEST(OcgImportSaved, MergedLayersNameWhatTheContentUses) {
    TempDir dir;
    const std::string sources[] = {dir.Path("hides-draft.pdf"), dir.Path("hides-notes.pdf")};
    testsupport::WriteFile(sources[0], SourceFile(false));
    testsupport::WriteFile(sources[1], SourceFile(true));
    // The sources are checked first, so a complaint about a merged file cannot stem from its
    // input.
    for (const std::string& s : sources) ASSERT_TRUE(testsupport::QpdfCheckClean(s));

    const MergeMode modes[] = {
        {"eager", 0, false, {}},
        {"lazy", ZORVA_IMPORT2_LAZY, false, {}},
        {"groups first", 0, true, {}},
        {"lazy, groups first", ZORVA_IMPORT2_LAZY, true, {}},
        {"switched", 0, false, {{2, true}, {3, true}, {4, false}}, 4},
        {"groups first, switched", ZORVA_IMPORT2_LAZY, true, {{1, false}, {3, true}}, 1},
    };
    for (const MergeMode& mode : modes) {
        SCOPED_TRACE(mode.name);
        const std::string out = dir.Path(std::string("merged-") + std::to_string(&mode - modes) + ".pdf");
        void* pdf = pdfNewPDF();
        ASSERT_NE(pdf, nullptr);
        ASSERT_EQ(pdfCreateNewPDFA(pdf, out.c_str()), -1);
        pdfSetImportFlags(pdf, kPageFlags);
        pdfSetImportFlags2(pdf, mode.flags2);
        for (const std::string& s : sources) {
            ASSERT_EQ(pdfOpenImportFileA(pdf, s.c_str(), 0, nullptr), 0);
            if (mode.propertiesFirst) {
                EXPECT_EQ(pdfImportOCProperties(pdf), -1);
            }
            EXPECT_NE(pdfImportPage(pdf, 1), 0);
        }
        // In the lazy modes the pages are still waiting at this point, so the save has to fill
        // them from files that are already closed.
        pdfCloseImportFile(pdf);
        EXPECT_EQ(pdfGetOCGCount(pdf), 4);
        for (const auto& [layer, on] : mode.switched) EXPECT_EQ(pdfSetOCGState(pdf, layer, on ? 1 : 0), -1);
        if (mode.renamed != 0) {
            EXPECT_EQ(pdfChangeOCGNameA(pdf, mode.renamed, "Renamed"), -1);
        }
        // Closing writes the file, so the tools can read it only after this. The handle is deleted
        // later because the error message still needs it.
        ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
        pdfDeletePDF(pdf);

        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
        const std::vector<int> ocgs =
            RefNums(testsupport::MutoolShowCompact(out, "trailer/Root/OCProperties/OCGs"));
        const std::vector<int> offList =
            RefNums(testsupport::MutoolShowCompact(out, "trailer/Root/OCProperties/D/OFF"));
        const std::set<int> listed(ocgs.begin(), ocgs.end()), off(offList.begin(), offList.end());
        // The list counts every entry and the set each number once; both being four means four
        // groups without a repeat.
        EXPECT_EQ(ocgs.size(), 4u);
        EXPECT_EQ(listed.size(), 4u) << "a group listed twice";

        // Layer handles in import order: file 1 Notes, Draft; file 2 Notes, Draft.
        std::map<int32_t, bool> visible = {{1, true}, {2, false}, {3, false}, {4, true}};
        // Switches replace the state taken from the source. The mode "switched" turns 1 on, 2 off,
        // 3 off, 4 on into 1 on, 2 on, 3 on, 4 off.
        for (const auto& [layer, on] : mode.switched) visible[layer] = on;
        // Both pages keep the property names OC1 and OC2 that their content uses, yet on page 2
        // these must lead to layers 3 and 4.
        const struct {
            int page;
            const char* key;
            const char* name;
            int32_t layer;
        } uses[] = {{1, "OC1", "(Notes)", 1},
                    {1, "OC2", "(Draft)", 2},
                    {2, "OC1", "(Notes)", 3},
                    {2, "OC2", "(Draft)", 4}};
        std::set<int> named;
        for (const auto& use : uses) {
            SCOPED_TRACE(std::to_string(use.page) + use.key);
            const int num = PropertyObject(out, use.page, use.key);
            ASSERT_NE(num, 0);
            named.insert(num);
            EXPECT_TRUE(listed.count(num)) << "content names a group missing from /OCGs";
            // The new name follows the layer handle and not the old name: with layer 4 renamed,
            // the first file's Draft must still read "(Draft)".
            EXPECT_EQ(GroupName(out, num), use.layer == mode.renamed ? "(Renamed)" : use.name);
            EXPECT_EQ(off.count(num) == 0, visible[use.layer]);
        }
        EXPECT_EQ(named.size(), 4u) << "the files' groups collapsed";

        for (int page = 1; page <= 2; ++page) {
            SCOPED_TRACE("rendered page " + std::to_string(page));
            int w = 0, h = 0;
            std::vector<testsupport::Rgb> px;
            ASSERT_TRUE(testsupport::RenderPage(out, page, 72, w, h, px));
            // The size must be right before SquareShown computes an index into px from it.
            ASSERT_EQ(w, 350);
            ASSERT_EQ(h, 200);
            // The left square belongs to layer 1 on page 1 and to layer 3 on page 2, the right one
            // to layers 2 and 4.
            EXPECT_EQ(SquareShown(px, w, h, false), visible[page == 1 ? 1 : 3]);
            EXPECT_EQ(SquareShown(px, w, h, true), visible[page == 1 ? 2 : 4]);
        }
    }
}

}  // namespace
}  // namespace zorva
