// Annotations and widget fields of imported pages: the copies, the
// destinations taken out of them, popups and replies tied by handle, widget
// groups merged into fields, and files built to break the import.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "forms/form_fields.h"
#include "import/import_state.h"
#include "reader/pdf_fixture.h"
#include "support/import_access.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using namespace zorva;

// Bits 1 to 27 and bit 31 are set, so the word already contains kFieldRecords. Tests that want an
// import without field records must mask that bit out.
constexpr int kPageMode = static_cast<int>(0x8FFFFFFEu);  // the default with the sign bit
constexpr int kFieldRecords = 0x01000000;

// /Length counts only the data. The line breaks after "stream" and before "endstream" lie outside
// it, so "0 g" gives a length of 3.
std::string Stream(const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Three pages; the first carries links, notes, popups and the widgets of a
// small form. Page 3 is object 5 and the name "chap3" leads to it.
std::string FormFile() {
    // BuildPdf numbers the bodies from 1 in the order given, and the references inside them are
    // written by hand. A body added in the middle shifts the later objects, so new ones belong at
    // the end. Objects 15, 18 and 21 are parent fields: they are reached through /Parent of their
    // widgets and are not in /Annots themselves.
    return fixture::BuildPdf(
               {
                   /* 1 */ "<< /Type /Catalog /Pages 2 0 R /Names << /Dests << /Names [(chap3) "
                           "[5 0 R /Fit]] >> >> /AcroForm << /DR << /Font << /Helv 28 0 R /F1 27 0 R >> >> "
                           ">> >>",
                   /* 2 */ "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                   /* 3 */
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [6 0 R 7 0 R 8 "
                   "0 R 9 0 R 10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 16 0 R 17 0 R 19 0 R 20 0 R 22 "
                   "0 R 23 0 R 24 0 R << /Subtype /Square /Rect [1 2 3 4] >>] >>",
                   /* 4 */ "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                   /* 5 */ "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                   /* 6 */
                   "<< /Type /Annot /Subtype /Link /Rect [10 20 110 40] /P 3 0 R /Dest [5 0 R "
                   "/XYZ 0 792 0] >>",
                   /* 7 */
                   "<< /Type /Annot /Subtype /Link /Rect [10 50 110 70] /A << /S /URI /URI "
                   "(http://example.org/) >> >>",
                   /* 8 */ "<< /Type /Annot /Subtype /Link /Rect [10 80 110 100] /Dest (chap3) >>",
                   /* 9 */ "<< /Type /Annot /Subtype /Link /Rect [10 110 110 130] /Dest (nowhere) >>",
                   /* 10 */
                   "<< /Type /Annot /Subtype /Text /Rect [200 700 220 720] /T (Bob) /Contents "
                   "(reply) /IRT 11 0 R >>",
                   /* 11 */
                   "<< /Type /Annot /Subtype /Text /Rect [200 600 220 620] /T (Alice) /Contents "
                   "(note) /Popup 12 0 R >>",
                   /* 12 */ "<< /Type /Annot /Subtype /Popup /Rect [220 500 400 600] /Parent 11 0 R >>",
                   /* 13 */ "<< /Type /Annot /Subtype /Popup /Rect [220 300 400 400] /Parent 14 0 R >>",
                   /* 14 */ "<< /Type /Annot /Subtype /Text /Rect [200 400 220 420] /Popup 13 0 R >>",
                   /* 15 */ "<< /FT /Btn /Ff 49152 /T (choice) /V /a /Kids [16 0 R 17 0 R] >>",
                   /* 16 */
                   "<< /Type /Annot /Subtype /Widget /Rect [300 100 320 120] /Parent 15 0 R /P 3 "
                   "0 R /AS /a /AP << /N << /a 25 0 R /Off 26 0 R >> >> >>",
                   /* 17 */
                   "<< /Type /Annot /Subtype /Widget /Rect [330 100 350 120] /Parent 15 0 R /P 3 "
                   "0 R /AS /Off >>",
                   /* 18 */ "<< /FT /Btn /Kids [19 0 R] >>",
                   /* 19 */
                   "<< /Type /Annot /Subtype /Widget /T (agree) /Rect [300 150 320 170] /Parent "
                   "18 0 R /AS /Off >>",
                   /* 20 */
                   "<< /Type /Annot /Subtype /Widget /FT /Tx /T (text) /Rect [300 200 400 220] "
                   "/DA (/F1 12 Tf 0 g) >>",
                   /* 21 */ "<< /FT /Tx /T (name) /DA (/Helv 0 Tf 0 g) /Kids [22 0 R 23 0 R] >>",
                   /* 22 */
                   "<< /Type /Annot /Subtype /Widget /T (first) /Rect [300 250 400 270] /Parent "
                   "21 0 R >>",
                   /* 23 */
                   "<< /Type /Annot /Subtype /Widget /T (last) /Rect [300 280 400 300] /Parent "
                   "21 0 R >>",
                   /* 24 */
                   "<< /Type /Annot /Subtype /Link /Rect [10 140 110 160] /A << /S /GoTo /D [4 0 "
                   "R /Fit] >> >>",
                   /* 25 */ Stream("0 0 1 rg 0 0 20 20 re f"),
                   /* 26 */ Stream("0 g"),
                   /* 27 */ "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
                   /* 28 */ "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
               })
        .bytes;
}

// Source objects of FormFile's page 1 by their position in its /Annots.
enum FormPos {
    // These are array indexes, not object numbers, and the two drift apart where a parent field
    // sits between the widgets: index 8 is object 14, but index 9 is object 16 and index 11 is
    // object 19. The tests compare them with sourcePosition, so they must follow any change to the
    // /Annots array of object 3.
    kLinkToPage3 = 0,
    kUriLink = 1,
    kNamedLink = 2,
    kUnknownNameLink = 3,
    kReply = 4,
    kNote = 5,
    kNotePopup = 6,
    kPopupFirst = 7,
    kNoteAfterPopup = 8,
    kRadioA = 9,
    kRadioB = 10,
    kAgree = 11,
    kText = 12,
    kFirstName = 13,
    kLastName = 14,
    kGoToLink = 15,
    kDirectSquare = 16,
};

// The usual order in a test is Open, then Flags, then ImportPage, and after that the records, pool
// objects and field lists are inspected. Tests that save also call NewOutput before Open and
// ExpectCleanSave at the end.
class AnnotImport : public testsupport::ImportDocTest {
protected:
    // Both flag words are written each time, so leaving out the second argument clears whatever an
    // earlier call put there.
    void Flags(int first, int second = 0) {
        Doc().settings.importFlags = first;
        Doc().settings.importFlags2 = second;
    }
    Annotations& Annots() { return Doc().Part<Annotations>(); }
    FormFields& Fields() { return Doc().Part<FormFields>(); }

    // Imports source page n (from 1) as a new page; its 0-based index.
    int32_t ImportPage(uint32_t n) {
        // The import returns the new page count, or 0 when it fails. The helper returns a value,
        // so it can't use ASSERT: a failed import is reported and gives index -1, which callers
        // must not use to index the page list.
        const uint32_t count = State().ImportPageH(n);
        EXPECT_GT(count, 0u);
        return static_cast<int32_t>(count) - 1;
    }

    // The records on page (0-based) by source position.
    std::map<int32_t, Annot*> RecordsOn(int32_t page) {
        // The map holds pointers into the annotation table itself, so it should be taken after the
        // last import that adds records. A position without a record is simply absent. Reading it
        // with [] would insert a null pointer, which is why the tests check count first.
        std::map<int32_t, Annot*> out;
        for (Annot& a : Annots().table)
            if (a.page == page) out[a.sourcePosition] = &a;
        return out;
    }

    // Starts a new document writing to path in dir_.
    std::string NewOutput(const std::string& name) {
        const std::string path = dir_.Path(name);
        EXPECT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
        return path;
    }
    // Writes the document and lets qpdf judge the file.
    void ExpectCleanSave(const std::string& path) {
        // A failing ASSERT leaves only this helper, not the test that called it. The file must be
        // closed before qpdf reads it.
        ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    }

    // The cast gives null for a pool object that is no dictionary, so callers assert the result
    // before they read keys from it.
    IPtr<IPdfDict> PoolDict(uint32_t n) { return DynamicIPtrCast<IPdfDict>(Pool().PoolAt(n)); }
    static IPtr<IPdfDict> Stored(const Annot& a) { return DynamicIPtrCast<IPdfDict>(a.sourceDict); }
    static std::string Name(const IPtr<IPdfObj>& v) { return PdfGetName(v); }

    testsupport::TempDir dir_;
};

// A destination is split into the page, kept as page number and object number, and the operands
// behind it. For object 6, [5 0 R /XYZ 0 792 0] becomes page 3, object 5 and four operands. The
// name "chap3" is looked up in the catalog's /Names and gives page 3 with the single operand /Fit.
// A URI action and a name that leads nowhere are no such destinations and stay in the copy.
TEST_F(AnnotImport, DestinationsIntoTheSourceAreTakenOutOfTheCopiesAndOthersStay) {
    Open(FormFile());
    Flags(kPageMode);
    const int32_t page = ImportPage(1);
    auto records = RecordsOn(page);
    const struct {
        int32_t position;
        bool taken;
        int32_t destPage;     // 1-based page of the source
        uint32_t pageObj;     // its object number
        size_t operands;      // items after the page
        const char* leftKey;  // the key the copy keeps, or ""
    } cases[] = {
        {kLinkToPage3, true, 3, 5, 4, ""},
        {kNamedLink, true, 3, 5, 1, ""},
        {kGoToLink, true, 2, 4, 1, ""},
        {kUriLink, false, 0, 0, 0, "A"},
        {kUnknownNameLink, false, 0, 0, 0, "Dest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        ASSERT_TRUE(records.count(c.position));
        const Annot& a = *records[c.position];
        EXPECT_EQ(a.kind, kAnnotImported);
        EXPECT_TRUE(a.imported);
        EXPECT_EQ(a.subtype, "Link");
        EXPECT_EQ(a.importSerial, State().ctx.serial);
        EXPECT_EQ(a.hasImportedDest, c.taken);
        EXPECT_EQ(a.importedDestPage, c.destPage);
        EXPECT_EQ(a.importedDestPageObj, c.pageObj);
        EXPECT_EQ(a.importedDestTail.size(), c.operands);
        const IPtr<IPdfDict> copy = Stored(a);
        ASSERT_TRUE(copy);
        // Of these links only object 6 has a /P in the source. It names the source page by its old
        // object number, which means nothing in the new document.
        EXPECT_FALSE(copy->HasKey("P"));
        // The two checks together demand that exactly the expected key is left. With an empty
        // leftKey both must be gone, so a GoTo link loses its whole /A along with the destination.
        EXPECT_EQ(copy->HasKey("Dest"), std::string(c.leftKey) == "Dest");
        EXPECT_EQ(copy->HasKey("A"), std::string(c.leftKey) == "A");
    }
    const Annot& link = *records[kLinkToPage3];
    EXPECT_EQ(Name(link.importedDestTail[0]), "XYZ");
    // The page is not part of the tail, so index 0 is the fit name and index 2 is the top
    // coordinate: /XYZ, 0, 792, 0. The -1 is what comes back if the item is no number.
    EXPECT_EQ(PdfGetReal(link.importedDestTail[2], -1), 792);
    EXPECT_EQ(link.rect, (std::array<double, 4>{10, 20, 110, 40}));
    EXPECT_EQ(Name(records[kNamedLink]->importedDestTail[0]), "Fit");
    const IPtr<IPdfDict> uri = DynamicIPtrCast<IPdfDict>(Stored(*records[kUriLink])->Get("A"));
    ASSERT_TRUE(uri);
    EXPECT_EQ(Name(uri->Get("S")), "URI");
    EXPECT_EQ(PdfGetStr(uri->Get("URI")), "http://example.org/");
    EXPECT_EQ(PdfGetStr(Stored(*records[kUnknownNameLink])->Get("Dest")), "nowhere");
}

TEST_F(AnnotImport, PopupsParentsAndRepliesAreTiedByHandleInEitherOrder) {
    Open(FormFile());
    Flags(kPageMode);
    auto records = RecordsOn(ImportPage(1));
    for (int32_t p : {kReply, kNote, kNotePopup, kPopupFirst, kNoteAfterPopup, kDirectSquare})
        ASSERT_TRUE(records.count(p)) << p;
    // Handles are unsigned, while the fields that refer to them are signed because -1 stands for
    // "none". The cast keeps the comparisons below from mixing the two.
    const auto handle = [&](int32_t p) { return static_cast<int32_t>(records[p]->handle); };

    // Both directions are checked for both orders: note 11 comes before its popup 12, while popup
    // 13 comes before its note 14. A single pass that ties only to annotations already imported
    // would miss one link of each pair.
    EXPECT_EQ(records[kNote]->popupHandle, handle(kNotePopup));
    EXPECT_EQ(records[kNotePopup]->parentHandle, handle(kNote));
    EXPECT_EQ(records[kNoteAfterPopup]->popupHandle, handle(kPopupFirst));
    EXPECT_EQ(records[kPopupFirst]->parentHandle, handle(kNoteAfterPopup));
    // The reply comes before its note in /Annots and is tied all the same.
    EXPECT_TRUE(records[kReply]->hasInReplyTo);
    EXPECT_EQ(static_cast<int32_t>(records[kReply]->inReplyTo), handle(kNote));
    // The reply has no /Parent in the source. Its parent handle is derived from /IRT, while the
    // note it answers keeps -1, because a reply does not change its target's parent.
    EXPECT_EQ(records[kReply]->parentHandle, handle(kNote));
    EXPECT_EQ(records[kNote]->parentHandle, -1);
    EXPECT_EQ(records[kNote]->popupHandle, handle(kNotePopup));

    // One record for each key: object 10 had /IRT, object 11 /Popup and object 12 /Parent. The
    // ties now live in the records as handles, and the old references would carry source object
    // numbers into the copy.
    for (int32_t p : {kReply, kNote, kNotePopup}) {
        const IPtr<IPdfDict> copy = Stored(*records[p]);
        EXPECT_FALSE(copy->HasKey("IRT") || copy->HasKey("Popup") || copy->HasKey("Parent")) << p;
    }
    // Markup keeps its author: only widgets get a new /T.
    EXPECT_EQ(PdfGetStr(Stored(*records[kNote])->Get("T")), "Alice");

    // Referenced annotations are found by their source number; the one given
    // directly inside /Annots is imported without an entry.
    const uint32_t serial = State().ctx.serial;
    // The key holds the import's serial in its upper 32 bits and the source object number below.
    // Equal object numbers from two source files therefore do not collide, and the same object
    // under serial + 1 must find nothing.
    EXPECT_EQ(Annots().sourceAnnots.at(SourceObjKey(serial, 11)), records[kNote]->handle);
    EXPECT_EQ(Annots().sourceAnnots.at(SourceObjKey(serial, 6)), records[kLinkToPage3]->handle);
    EXPECT_EQ(Annots().sourceAnnots.count(SourceObjKey(serial + 1, 11)), 0u);
    EXPECT_EQ(records[kDirectSquare]->rect, (std::array<double, 4>{1, 2, 3, 4}));
    // Page 1 lists 17 annotations and four of them are grouped widgets without a record, which
    // leaves 13 records. The direct square has no object number to be found by, so 12 entries are
    // expected under this serial.
    size_t mapped = 0;
    for (const auto& [key, h] : Annots().sourceAnnots) mapped += (key >> 32) == serial;
    EXPECT_EQ(mapped, records.size() - 1);
}

TEST_F(AnnotImport, WidgetsOfOneParentMergeIntoAPooledFieldAndLoneWidgetsBecomeWholeFields) {
    Open(FormFile());
    Flags(kPageMode & ~kFieldRecords);
    const int32_t page = ImportPage(1);
    auto records = RecordsOn(page);
    // Grouped widgets make no records; lone ones do.
    for (int32_t p : {kRadioA, kRadioB, kFirstName, kLastName}) EXPECT_FALSE(records.count(p)) << p;
    ASSERT_TRUE(records.count(kAgree) && records.count(kText));

    const std::vector<ImportedFieldRef>& list = Fields().importedFieldList;
    // The list follows the order in which the fields first turn up in /Annots: choice, agree,
    // text, name. The kind says how to read value: with 1 it is the pool number of a merged
    // parent, with 0 the handle of an annotation record that is a whole field by itself.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].kind, 1);
    EXPECT_EQ(list[1].kind, 0);
    EXPECT_EQ(list[1].value, records[kAgree]->handle);
    EXPECT_EQ(list[2].kind, 0);
    EXPECT_EQ(list[2].value, records[kText]->handle);
    EXPECT_EQ(list[3].kind, 1);

    // The radio group: one field with the parent's entries and two kids that
    // point back at it, without /T or /P.
    const IPtr<IPdfDict> choice = PoolDict(list[0].value);
    ASSERT_TRUE(choice);
    EXPECT_EQ(PdfGetStr(choice->Get("T")), "choice");
    EXPECT_EQ(Name(choice->Get("FT")), "Btn");
    EXPECT_EQ(PdfGetInt(choice->Get("Ff"), 0), 49152);
    EXPECT_FALSE(choice->HasKey("Parent"));
    const IPtr<IPdfArray> kids = DynamicIPtrCast<IPdfArray>(choice->Get("Kids"));
    ASSERT_TRUE(kids);
    ASSERT_EQ(kids->Count(), 2);
    const TRuzuvAduPage& target = *Doc().content.pages[static_cast<size_t>(page)];
    const uint32_t serial = State().ctx.serial;
    // The two radio widgets are source objects 16 and 17 at positions 9 and 10, so both numbers
    // can be counted up from i. The page's kidObjs and kidObjSourcePos run in parallel: entry i of
    // one belongs to entry i of the other.
    for (int32_t i = 0; i < 2; ++i) {
        const uint32_t kidNum = PdfGetRefNum(kids->Items(i));
        const IPtr<IPdfDict> kid = PoolDict(kidNum);
        ASSERT_TRUE(kid);
        EXPECT_EQ(PdfGetRefNum(kid->Get("Parent")), list[0].value);
        EXPECT_FALSE(kid->HasKey("T") || kid->HasKey("P"));
        EXPECT_EQ(Fields().sourceKids.at(SourceObjKey(serial, 16 + i)), kidNum);
        EXPECT_EQ(target.kidObjs.at(i), kidNum);
        EXPECT_EQ(target.kidObjSourcePos.at(i), kRadioA + i);
    }
    // The kid's appearance came along as a pooled stream.
    const IPtr<IPdfDict> ap = DynamicIPtrCast<IPdfDict>(PoolDict(PdfGetRefNum(kids->Items(0)))->Get("AP"));
    ASSERT_TRUE(ap);
    const IPtr<IPdfDict> normal = DynamicIPtrCast<IPdfDict>(ap->Get("N"));
    ASSERT_TRUE(normal);
    // In the source /a is a reference to object 25. The copy must hold a pool number instead, and
    // the cast proves that a stream and not just any object lies behind it.
    EXPECT_TRUE(DynamicIPtrCast<IPdfStreamObj>(Pool().PoolAt(PdfGetRefNum(normal->Get("a")))));

    // A check box with /FT only on its parent is one dictionary holding both.
    const IPtr<IPdfDict> agree = Stored(*records[kAgree]);
    EXPECT_EQ(PdfGetStr(agree->Get("T")), "agree");
    EXPECT_EQ(Name(agree->Get("FT")), "Btn");
    EXPECT_FALSE(agree->HasKey("Parent") || agree->HasKey("Kids"));
    EXPECT_EQ(records[kAgree]->fieldName, "agree");
    EXPECT_EQ(records[kText]->fieldName, "text");

    // Named kids stay two fields under one parent: name.first and name.last.
    const IPtr<IPdfDict> name = PoolDict(list[3].value);
    ASSERT_TRUE(name);
    EXPECT_EQ(PdfGetStr(name->Get("T")), "name");
    const IPtr<IPdfArray> nameKids = DynamicIPtrCast<IPdfArray>(name->Get("Kids"));
    ASSERT_TRUE(nameKids && nameKids->Count() == 2);
    // These kids have a /T of their own and keep it, unlike the radio widgets, because it is the
    // last part of the full field name.
    EXPECT_EQ(PdfGetStr(PoolDict(PdfGetRefNum(nameKids->Items(0)))->Get("T")), "first");
    EXPECT_EQ(PdfGetStr(PoolDict(PdfGetRefNum(nameKids->Items(1)))->Get("T")), "last");
    // Two radio widgets and two named kids. The lone widgets agree and text have annotation
    // records instead and are not listed here.
    EXPECT_EQ(target.kidObjs.size(), 4u);
    EXPECT_EQ(target.kidObjs.size(), target.kidObjSourcePos.size());
}

TEST_F(AnnotImport, ASecondCopyOfTheFormGetsNewNamesAndNewObjects) {
    // Both modes must give the same names, lists and fonts, so the whole check runs once with
    // field records and once without.
    for (const int flags : {kPageMode, kPageMode & ~kFieldRecords}) {
        SCOPED_TRACE(flags);
        // Each round needs an empty document. Names left from the first round would already be
        // taken, and the field list would hold more than the eight entries expected below.
        Doc().ResetNewDocument("");
        Open(FormFile());
        Flags(flags);
        const int32_t first = ImportPage(1);
        const int32_t second = ImportPage(1);
        auto a = RecordsOn(first);
        auto b = RecordsOn(second);
        EXPECT_EQ(a.size(), b.size());
        EXPECT_EQ(b[kAgree]->fieldName, "agree_1");
        EXPECT_EQ(b[kText]->fieldName, "text_1");
        const std::vector<ImportedFieldRef>& list = Fields().importedFieldList;
        // Each import adds four entries, so entries 4 to 7 repeat 0 to 3 for the second page: 4 is
        // the radio group and 7 the parent of first and last. Both are of the kind whose value is
        // a pool number.
        ASSERT_EQ(list.size(), 8u);
        EXPECT_EQ(PdfGetStr(PoolDict(list[4].value)->Get("T")), "choice_1");
        EXPECT_EQ(PdfGetStr(PoolDict(list[7].value)->Get("T")), "name_1");
        EXPECT_NE(list[0].value, list[4].value);
        // The font the text field's appearance names comes along once;
        // the form's own /Helv is not copied.
        ASSERT_EQ(Fields().formFontNames, std::vector<std::string>{"F1"});
        // The font names and font objects are parallel lists. /F1 in the form's /DR is object 27,
        // the Courier font, and the number read here is that of its pooled copy.
        const IPtr<IPdfDict> font = PoolDict(PdfGetRefNum(Fields().formFontObjs.at(0)));
        ASSERT_TRUE(font);
        EXPECT_EQ(Name(font->Get("BaseFont")), "Courier");
        const TRuzuvAduPage& p1 = *Doc().content.pages[static_cast<size_t>(first)];
        const TRuzuvAduPage& p2 = *Doc().content.pages[static_cast<size_t>(second)];
        // Kids are compared position by position. Reading the second list with at() turns a
        // shorter list into a test failure instead of a read past its end.
        for (size_t i = 0; i < p1.kidObjs.size(); ++i) EXPECT_NE(p1.kidObjs[i], p2.kidObjs.at(i));
        // Handles never repeat, and annotations created later go above them.
        std::map<uint32_t, int> seen;
        // The counter goes up with each sighting, so the second record with the same handle yields
        // 2 and fails, with the handle in the message.
        for (const Annot& r : Annots().table) EXPECT_EQ(++seen[r.handle], 1) << r.handle;
        EXPECT_GE(Annots().nextHandle, Annots().importCounter);
    }
}

TEST_F(AnnotImport, FieldRecordsTieKidsToTheirMergedParent) {
    Open(FormFile());
    Flags(kPageMode);
    const int32_t page = ImportPage(1);
    auto records = RecordsOn(page);
    FormFields& f = Fields();
    // Lone widgets, merged parents and named kids are fields; the radio
    // group's widgets hang below their field.
    std::vector<const AcroField*> roots, kids;
    // Six roots are expected: choice, agree, text, name, and also first and last, which hang below
    // name but are fields and not bare widgets. The two kids are the radio buttons. The checks
    // below rely on the order: 0 is choice, 1 is agree and 3 is name.
    for (const AcroField& r : f.importedFields) (r.widgetKid ? kids : roots).push_back(&r);
    ASSERT_EQ(roots.size(), 6u);
    ASSERT_EQ(kids.size(), 2u);
    const std::vector<ImportedFieldRef>& list = f.importedFieldList;
    EXPECT_EQ(roots[0]->poolObjNum, list[0].value);
    // A merged parent has no place on a page, hence -1 and no widget. A lone widget such as agree
    // is field and widget in one and carries the page index and its annotation's handle.
    EXPECT_EQ(roots[0]->pageIndex, -1);
    EXPECT_FALSE(roots[0]->hasWidget);
    EXPECT_EQ(roots[1]->widgetAnnotHandle, static_cast<int32_t>(records[kAgree]->handle));
    EXPECT_EQ(roots[1]->pageIndex, page);
    EXPECT_TRUE(roots[1]->hasWidget);
    for (const AcroField* kid : kids) {
        // Widget kids take their handles from a range of their own that starts at this base.
        EXPECT_GE(kid->handle, kImportedKidHandleBase);
        EXPECT_EQ(kid->pageIndex, page);
        // The tie is checked in three places that must agree: the record's parentHandle, the
        // /Parent reference in the kid's dictionary, which is a pool number and not a handle, and
        // the parent's list of kidHandles.
        const AcroField* parent = f.FindImportedField(static_cast<uint32_t>(kid->parentHandle));
        ASSERT_TRUE(parent);
        EXPECT_EQ(PdfGetRefNum(kid->fieldDict->Get("Parent")), parent->poolObjNum);
        EXPECT_NE(std::find(parent->kidHandles.begin(), parent->kidHandles.end(),
                            static_cast<int32_t>(kid->handle)),
                  parent->kidHandles.end());
    }
    // name.first and name.last are fields of their own under name.
    const AcroField* name = roots[3];
    EXPECT_EQ(PdfGetStr(name->fieldDict->Get("T")), "name");
    ASSERT_EQ(name->kidHandles.size(), 2u);
    for (int32_t h : name->kidHandles) {
        const AcroField* kid = f.FindImportedField(static_cast<uint32_t>(h));
        ASSERT_TRUE(kid);
        // This is what sets first and last apart from the radio buttons: they have a widget, yet
        // are not mere widgets of their parent.
        EXPECT_FALSE(kid->widgetKid);
        EXPECT_TRUE(kid->hasWidget);
        EXPECT_EQ(kid->parentHandle, static_cast<int32_t>(name->handle));
    }
}

TEST_F(AnnotImport, StructureTreePointsAtImportedAnnotationsAndPooledKids) {
    // The tree names the link (6), a radio kid (8) and the page (3).
    Open(fixture::BuildPdf(
             {
                 "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R >>",
                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [6 0 R 8 0 R 9 0 R] >>",
                 "<< /Type /StructTreeRoot /K [5 0 R] >>",
                 "<< /S /Link /Pg 3 0 R /K [<< /Type /OBJR /Obj 6 0 R >> << /Type /OBJR /Obj 6 0 R "
                 ">> << /Type /OBJR /Obj 8 0 R >>] >>",
                 "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>",
                 "<< /FT /Btn /T (r) /Kids [8 0 R 9 0 R] >>",
                 "<< /Type /Annot /Subtype /Widget /Rect [0 0 10 10] /Parent 7 0 R >>",
                 "<< /Type /Annot /Subtype /Widget /Rect [20 0 30 10] /Parent 7 0 R >>",
             })
             .bytes);
    Flags(kPageMode);
    // The page comes before the tree, so that the annotations and kids the tree refers to already
    // have their entries in sourceAnnots and sourceKids.
    ImportPage(1);
    ASSERT_TRUE(State().ImportStructureTreeFromSource());
    const uint32_t serial = State().ctx.serial;
    const uint32_t linkHandle = Annots().sourceAnnots.at(SourceObjKey(serial, 6));
    const uint32_t kidNum = Fields().sourceKids.at(SourceObjKey(serial, 8));
    // The link exists as a record with a handle, so the tree refers to it by a reserved object
    // number that is paired with the handle here. The radio kid is a pool object already and needs
    // no such number. One entry is expected although the tree names the link twice.
    ASSERT_EQ(Pool().structAnnotPlaceholders.size(), 1u);
    const auto [placeholder, handle] = Pool().structAnnotPlaceholders[0];
    EXPECT_EQ(handle, static_cast<int32_t>(linkHandle));

    const IPtr<IPdfDict> root = PoolDict(Pool().importedStructRoot);
    ASSERT_TRUE(root);
    const IPtr<IPdfDict> elem = PoolDict(PdfGetRefNum(DynamicIPtrCast<IPdfArray>(root->Get("K"))->Items(0)));
    ASSERT_TRUE(elem);
    const IPtr<IPdfArray> k = DynamicIPtrCast<IPdfArray>(elem->Get("K"));
    ASSERT_TRUE(k && k->Count() == 3);
    // Each item of /K is an /OBJR dictionary written directly into the array. The helper returns
    // the object number its /Obj now points at.
    const auto objOf = [&](int32_t i) {
        return PdfGetRefNum(DynamicIPtrCast<IPdfDict>(k->Items(i))->Get("Obj"));
    };
    EXPECT_EQ(objOf(0), placeholder);
    EXPECT_EQ(objOf(1), placeholder);  // reserved once per import
    EXPECT_EQ(objOf(2), kidNum);
}

// Files built to break the import: each must import without a crash or a
// hang and give the records the rules allow.
TEST_F(AnnotImport, HostileAnnotationArraysImportWhatTheyCan) {
    // The three fixed bodies are objects 1 to 3, so the first entry of more is object 4, the
    // second object 5, and so on.
    const auto file = [](const std::string& annots, const std::vector<std::string>& more) {
        std::vector<std::string> bodies = {
            "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots " + annots + " >>"};
        bodies.insert(bodies.end(), more.begin(), more.end());
        return fixture::BuildPdf(bodies).bytes;
    };
    // In the second case 9 0 R has no object behind it and is dropped along with the numbers,
    // strings and names. In the parent loop objects 4 and 5 name each other as parent and 6 hangs
    // on 4: all three end up as kids on the page and none as a record.
    const struct {
        const char* name;
        std::string bytes;
        size_t records;
        size_t kids;
    } cases[] = {
        {"not an array", file("4 0 R", {"<< /Subtype /Text >>"}), 0, 0},
        // 4 0 R listed twice is one annotation.
        {"non-dictionaries", file("[1 (x) null /N [1] 4 0 R 9 0 R 4 0 R]", {"<< /Subtype /Text >>"}), 1, 0},
        {"short rect", file("[4 0 R]", {"<< /Subtype /Square /Rect [1 2 3] >>"}), 1, 0},
        {"parent loop",
         file("[4 0 R 5 0 R 6 0 R]",
              {"<< /Subtype /Widget /Parent 5 0 R /T (a) >>",
               "<< /Subtype /Widget /Parent 4 0 R /Kids [4 0 R] >>", "<< /Subtype /Widget /Parent 4 0 R >>"}),
         0, 3},
        {"reply loop",
         file("[4 0 R 5 0 R]", {"<< /Subtype /Text /IRT 5 0 R >>", "<< /Subtype /Text /IRT 4 0 R >>"}), 2, 0},
        {"own popup", file("[4 0 R]", {"<< /Subtype /Text /Popup 4 0 R /Parent 4 0 R /IRT 4 0 R >>"}), 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = NewOutput(std::string(c.name) + ".pdf");
        Open(c.bytes);
        Flags(kPageMode);
        const int32_t page = ImportPage(1);
        const auto records = RecordsOn(page);
        EXPECT_EQ(records.size(), c.records);
        EXPECT_EQ(Doc().content.pages[static_cast<size_t>(page)]->kidObjs.size(), c.kids);
        // No record may refer to itself. The "own popup" case tries it through /Popup, /Parent and
        // /IRT at once.
        for (const auto& [pos, a] : records) {
            EXPECT_NE(a->popupHandle, static_cast<int32_t>(a->handle));
            EXPECT_NE(a->parentHandle, static_cast<int32_t>(a->handle));
            EXPECT_FALSE(a->hasInReplyTo && a->inReplyTo == a->handle);
        }
        if (std::string(c.name) == "short rect") {
            // /Rect has only three numbers, so the record is kept with a rectangle of four zeros
            // rather than a partly filled one.
            EXPECT_EQ(records.begin()->second->rect, (std::array<double, 4>{}));
        }
        if (std::string(c.name) == "reply loop") {
            // Two replies to each other are both tied; the loop is kept, not cut. Code that
            // follows inReplyTo from record to record therefore can't count on reaching an end.
            EXPECT_EQ(records.at(0)->inReplyTo, records.at(1)->handle);
            EXPECT_EQ(records.at(1)->inReplyTo, records.at(0)->handle);
        }
        ExpectCleanSave(out);
    }
}

TEST_F(AnnotImport, TwentyThousandAnnotationsOnOnePage) {
    // Half notes, half widgets of one parent field (object 4).
    constexpr int kEach = 10000;
    // The page body is left empty at first because its /Annots can only be written once the loop
    // has collected all the references. Objects 1 to 4 are fixed, so annotation i is object 5 + i.
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "",
                                       "<< /FT /Btn /T (many) >>"};
    std::string annots = "[";
    for (int i = 0; i < 2 * kEach; ++i) {
        annots += std::to_string(5 + i) + " 0 R ";
        // Odd entries are widgets, even ones are notes whose /Popup names the next object. For i =
        // 0 that is object 5 pointing at 6, which is a widget and not a popup, and as a grouped
        // widget it has no annotation record.
        bodies.push_back(i % 2 ? "<< /Subtype /Widget /Parent 4 0 R /Rect [0 0 1 1] >>"
                               : "<< /Subtype /Text /Rect [0 0 1 1] /Popup " + std::to_string(6 + i) +
                                     " 0 R >>");
    }
    bodies[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots " + annots + "] >>";
    const std::string out = NewOutput("many.pdf");
    Open(fixture::BuildPdf(bodies).bytes);
    Flags(kPageMode);
    const int32_t page = ImportPage(1);
    EXPECT_EQ(RecordsOn(page).size(), static_cast<size_t>(kEach));
    EXPECT_EQ(Doc().content.pages[static_cast<size_t>(page)]->kidObjs.size(), static_cast<size_t>(kEach));
    // All 10000 widgets share parent object 4, so they must gather in one field instead of
    // starting a new one each time.
    ASSERT_EQ(Fields().importedFieldList.size(), 1u);
    const IPtr<IPdfArray> kids =
        DynamicIPtrCast<IPdfArray>(PoolDict(Fields().importedFieldList[0].value)->Get("Kids"));
    ASSERT_TRUE(kids);
    EXPECT_EQ(kids->Count(), kEach);
    ExpectCleanSave(out);
}

TEST_F(AnnotImport, PageImportCopiesQueuesOrSkipsAnnotationsByTheFlags) {
    // The 13 records are the 17 annotations of page 1 less the four grouped widgets. The sign bit
    // of the second word puts the page in the queue instead, with no records made yet. The last
    // case has the same bits as kPageMode apart from the sign bit, and neither imports nor queues.
    const struct {
        int flags, flags2;
        size_t records, queued;
    } cases[] = {
        {kPageMode, 0, 13, 0},
        {kPageMode, static_cast<int>(0x80000000u), 0, 1},
        {static_cast<int>(0x80000000u), 0, 0, 0},   // no annotation bits
        {static_cast<int>(0x80010000u), 0, 13, 0},  // any one of them
        {0x0FFFFFFE, 0, 0, 0},                      // a template brings them when placed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        Doc().ResetNewDocument("");
        Open(FormFile());
        Flags(c.flags, c.flags2);
        ASSERT_GT(State().ImportPageH(1), 0u);
        // The whole table is counted without looking at the page, which works because the document
        // was reset at the start of the round.
        EXPECT_EQ(Annots().table.size(), c.records);
        EXPECT_EQ(Pool().pendingAnnotPages.size(), c.queued);
    }
}

}  // namespace
