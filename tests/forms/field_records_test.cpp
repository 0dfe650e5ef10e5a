// The field records of the exports: a created form of every kind beside an
// imported radio group with two widgets and an imported signed signature
// field, read back through the short and the full record, and the
// refusals of each export.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/field_descriptors.h"
#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "value_form.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::Start;

// The radio group "pick" (kids on A and B, B chosen) and the signature
// field "signer" whose /V is a signature dictionary.
constexpr const char* kRecordFormScript = R"PY(
import sys, pikepdf
from pikepdf import Name, Dictionary, Array, String
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(400, 400))
page = pdf.pages[0]
radio = pdf.make_indirect(Dictionary(FT=Name.Btn, Ff=49152, T=String("pick"), V=Name.B, Kids=Array()))
kids = []
for i, on in enumerate(["A", "B"]):
    ap = Dictionary(N=Dictionary({"/" + on: pdf.make_stream(b"0 g 2 2 8 8 re f"), "/Off": pdf.make_stream(b"")}))
    kids.append(pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, P=page.obj, Parent=radio,
        Rect=[20 + 40 * i, 300, 32 + 40 * i, 312], AS=Name("/" + on) if i == 1 else Name.Off, AP=ap)))
radio.Kids = Array(kids)
value = pdf.make_indirect(Dictionary(Type=Name.Sig, SubFilter=Name("/ETSI.CAdES.detached"),
    ByteRange=Array([0, 10, 20, 30]), Contents=String(b"\x30\x00")))
sig = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, FT=Name.Sig, T=String("signer"),
    Rect=[200, 40, 360, 90], P=page.obj, F=4, V=value))
page.obj.Annots = Array(kids + [sig])
pdf.Root.AcroForm = Dictionary(Fields=Array([radio, sig]), SigFlags=3)
pdf.save(sys.argv[1])
)PY";

// Reads the saved document: the created radio group's /Kids count, and
// whether its second widget names the group as /Parent.
constexpr const char* kSavedGroupScript = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for f in pdf.Root.AcroForm.Fields:
    if str(f.get("/T", "")) == "size":
        kids = f.Kids
        print(len(kids), int(kids[1].Parent.objgen == f.objgen))
)PY";

template <class T>
T At(const void* record, size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}

struct Resolved {
    zorva::TRuzuvAduDoc* doc = nullptr;
    int32_t kind = 0;
    uint32_t index = 0;
};

Resolved Resolve(const void* descriptor) {
    Resolved r;
    EXPECT_TRUE(zorva::ResolveFieldDescriptorH(descriptor, r.doc, r.kind, r.index));
    return r;
}

class FieldRecords : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir();
        source_ = dir_->Path("record_form.pdf");
        testsupport::RunPython(kRecordFormScript, {source_});
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // The imported page is page 1, open again for the created fields.
    void SetUp() override {
        doc_ = std::make_unique<PdfHandle>(Start::kDocument, dir_->Path("out.pdf"));
        pdf = doc_->h;
        ASSERT_TRUE(formtest::ImportForm(pdf, source_)) << pdfGetErrorMessage(pdf);
        ASSERT_EQ(pdfEditPage(pdf, 1), -1);
        ASSERT_EQ(pdfSetPageCoords(pdf, ZORVA_COORDS_BOTTOM_UP), -1);
        text = pdfCreateTextField(pdf, "name", -1, 0, 20, 20, 20, 100, 20);
        check = pdfCreateCheckBox(pdf, "agree", "Yes", 1, -1, 140, 20, 12, 12);
        radio = pdfCreateRadioButton(pdf, "size", "S", 0, -1, 170, 20, 12, 12);
        radio2 = pdfCreateRadioButton(pdf, "size", "L", 1, -1, 190, 20, 12, 12);
        list = pdfCreateListBox(pdf, "colors", 0, 20, 60, 100, 50);
        sig = static_cast<int32_t>(pdfCreateSigField(pdf, "approve", 140, 60, 160, 40));
        ZorvaBarcodeField caption{};
        caption.structSize = sizeof caption;
        caption.captionA = "code";
        barcode = pdfCreateBarcodeField(pdf, "code", 0, &caption, 20, 130, 100, 40);
        group = pdfCreateGroupField(pdf, "folder", -1);
        for (int32_t h : {text, check, radio, radio2, list, sig, barcode, group}) ASSERT_GT(h, 0);
        pick = pdfFindFieldA(pdf, "pick");
        signer = pdfFindFieldA(pdf, "signer");
        ASSERT_NE(pick, 0u);
        ASSERT_NE(signer, 0u);
        pickKids = formtest::KidsOf(pdf, pick);
        ASSERT_EQ(pickKids.size(), 2u);
    }
    // What the last refusal told the error channel.
    std::string Message() const { return testsupport::LastMessage(pdf); }

    void* pdf = nullptr;
    int32_t text = 0, check = 0, radio = 0, radio2 = 0, list = 0, sig = 0, barcode = 0, group = 0;
    uint32_t pick = 0, signer = 0;
    std::vector<uint32_t> pickKids;
    std::unique_ptr<PdfHandle> doc_;
    static inline testsupport::TempDir* dir_ = nullptr;
    static inline std::string source_;
};

// Kind, handle, rectangle, page and checked state of every field in both
// records; kinds and rectangles as the creators and the fixture set them.
TEST_F(FieldRecords, DescribeEveryKind) {
    struct Case {
        const char* what;
        uint32_t handle;
        int32_t kind;
        double rect[4];
        int32_t checked;
        int32_t pageNum;
    };
    const Case cases[] = {
        {"text", uint32_t(text), ZORVA_FIELD_TEXT, {20, 20, 120, 40}, 0, 1},
        {"check box", uint32_t(check), ZORVA_FIELD_CHECK_BOX, {140, 20, 152, 32}, -1, 1},
        {"radio button", uint32_t(radio), ZORVA_FIELD_RADIO, {170, 20, 182, 32}, -1, 1},
        {"list box", uint32_t(list), ZORVA_FIELD_LIST_BOX, {20, 60, 120, 110}, 0, 1},
        {"signature", uint32_t(sig), ZORVA_FIELD_SIGNATURE, {140, 60, 300, 100}, 0, 1},
        // The group has no widget: no rectangle, the page of its first kid.
        {"imported radio group", pick, ZORVA_FIELD_RADIO, {0, 0, 0, 0}, -1, 1},
        {"imported kid on Off", pickKids[0], ZORVA_FIELD_RADIO, {20, 300, 32, 312}, 0, 1},
        {"imported kid on B", pickKids[1], ZORVA_FIELD_RADIO, {60, 300, 72, 312}, -1, 1},
        {"imported signature", signer, ZORVA_FIELD_SIGNATURE, {200, 40, 360, 90}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZorvaField shortRec;
        std::memset(&shortRec, 0x5A, sizeof shortRec);
        ASSERT_EQ(pdfGetField(pdf, c.handle, &shortRec), -1) << Message();
        EXPECT_EQ(At<int32_t>(&shortRec, 0), c.kind);
        EXPECT_EQ(At<uint32_t>(&shortRec, 40), c.handle);
        EXPECT_EQ(At<int32_t>(&shortRec, 80), c.checked);
        EXPECT_EQ(At<int32_t>(&shortRec, 84), 0);
        ZorvaFieldEx full;
        std::memset(&full, 0x5A, sizeof full);
        ASSERT_EQ(pdfGetFieldEx(pdf, c.handle, &full), -1) << Message();
        EXPECT_EQ(At<uint32_t>(&full, 0), 488u);
        EXPECT_EQ(At<int32_t>(&full, 40), c.kind);
        EXPECT_EQ(At<int32_t>(&full, 44), c.kind);
        EXPECT_EQ(At<uint32_t>(&full, 48), c.handle);
        EXPECT_EQ(At<int32_t>(&full, 80), c.checked);
        EXPECT_EQ(At<int32_t>(&full, 264), c.pageNum);
        EXPECT_EQ(At<int32_t>(&full, 340), c.pageNum - 1);
        EXPECT_EQ(At<float>(&full, 284), 100.0f);
        EXPECT_EQ(At<int32_t>(&full, 444), -1);
        EXPECT_EQ(At<int32_t>(&full, 448), -1);
        EXPECT_EQ(At<uint64_t>(&full, 360), 0u) << "bytes not listed stay zero";
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(At<double>(&shortRec, 8 + 8 * i), c.rect[i]) << i;
            EXPECT_EQ(At<double>(&full, 8 + 8 * i), c.rect[i]) << i;
        }
    }
}

// A check box reads as a push button by position (its type name alone),
// as a check box by handle; by position only type, rectangle and name.
TEST_F(FieldRecords, PageWidgetsByPosition) {
    ZorvaField rec{};
    ASSERT_EQ(pdfGetPageField(pdf, 1, &rec), -1) << Message();
    EXPECT_EQ(rec.fieldType, ZORVA_FIELD_PUSH_BUTTON);
    EXPECT_EQ(rec.handle, 0u);
    EXPECT_EQ(std::string(rec.name, static_cast<size_t>(rec.nameLength)), "agree");
    EXPECT_EQ(rec.bbox[2], 152.0);
    EXPECT_EQ(rec.checked, 0);
    ASSERT_EQ(pdfGetField(pdf, check, &rec), -1);
    EXPECT_EQ(rec.fieldType, ZORVA_FIELD_CHECK_BOX);
    ASSERT_EQ(pdfGetPageField(pdf, 4, &rec), -1);
    EXPECT_EQ(rec.fieldType, ZORVA_FIELD_COMBO_BOX) << "a list box by its type name alone";

    // Created widgets first, then the three imported ones; the group field
    // has no widget.
    const int32_t count = pdfGetPageFieldCount(pdf);
    EXPECT_EQ(count, 10);
    std::vector<std::string> names;
    for (int32_t n = 0; n < count; ++n) {
        ZorvaFieldEx full{};
        ASSERT_EQ(pdfGetPageFieldEx(pdf, n, &full), -1) << n;
        names.emplace_back(full.name ? full.name : "");
        EXPECT_EQ(At<int32_t>(&full, 444), -1);
    }
    // The imported widgets come in the importer's order.
    std::sort(names.begin() + 7, names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"name", "agree", "size", "size", "colors", "approve", "code",
                                               "pick", "pick", "signer"}));
}

// Border width as a float at 72, font size as a double at 184, the texts,
// and the page as number and index.
TEST_F(FieldRecords, FullRecordOffsets) {
    ASSERT_EQ(pdfSetFieldBorderWidth(pdf, text, 2.5), -1);
    ASSERT_EQ(pdfSetFieldFontSize(pdf, text, 9.5), -1);
    ASSERT_EQ(pdfSetFieldToolTipA(pdf, text, "Your name"), -1);
    ASSERT_EQ(pdfSetTextFieldValueA(pdf, text, "Ada", "Bob", 0), -1) << Message();
    ZorvaFieldEx full{};
    ASSERT_EQ(pdfGetFieldEx(pdf, text, &full), -1);
    EXPECT_EQ(At<float>(&full, 72), 2.5f);
    EXPECT_EQ(At<double>(&full, 184), 9.5);
    EXPECT_EQ(At<int32_t>(&full, 232), 20) << "maximum length";
    EXPECT_STREQ(At<const char*>(&full, 192), "name");
    EXPECT_STREQ(At<const char*>(&full, 288), "Your name");
    EXPECT_STREQ(At<const char*>(&full, 320), "Ada");
    EXPECT_STREQ(At<const char*>(&full, 96), "Bob");
    EXPECT_EQ(At<int32_t>(&full, 264), 1);
    EXPECT_EQ(At<int32_t>(&full, 340), 0);
    ZorvaField shortRec{};
    ASSERT_EQ(pdfGetField(pdf, text, &shortRec), -1);
    EXPECT_EQ(At<double>(&shortRec, 104), 9.5);
    EXPECT_EQ(At<int32_t>(&shortRec, 124), 3);
    EXPECT_EQ(At<int32_t>(&shortRec, 140), 9);
    EXPECT_EQ(At<int32_t>(&shortRec, 56), 4);
}

// Parent, kid, barcode and signature descriptors, and what they resolve to.
TEST_F(FieldRecords, Descriptors) {
    ZorvaFieldEx full{};
    ASSERT_EQ(pdfGetFieldEx(pdf, text, &full), -1);
    Resolved self = Resolve(At<void*>(&full, 256));
    EXPECT_EQ(self.kind, 1);
    EXPECT_EQ(self.index, uint32_t(text)) << "a field without parent names itself";
    EXPECT_EQ(At<void*>(&full, 240), nullptr);
    EXPECT_EQ(At<int32_t>(&full, 248), 0);
    EXPECT_EQ(At<void*>(&full, 344), nullptr);
    EXPECT_EQ(At<void*>(&full, 352), nullptr);
    ZorvaFieldEx byPos{};
    ASSERT_EQ(pdfGetPageFieldEx(pdf, 0, &byPos), -1);
    EXPECT_EQ(byPos.handle, uint32_t(text));
    EXPECT_EQ(At<void*>(&byPos, 256), nullptr) << "by position only a real parent";

    // The imported group: two kid descriptors naming its widgets.
    ASSERT_EQ(pdfGetFieldEx(pdf, pick, &full), -1);
    ASSERT_EQ(At<int32_t>(&full, 248), 2);
    void* const* kids = At<void* const*>(&full, 240);
    ASSERT_NE(kids, nullptr);
    for (size_t i = 0; i < 2; ++i) {
        const Resolved k = Resolve(kids[i]);
        EXPECT_EQ(k.kind, 1);
        EXPECT_EQ(k.index, pickKids[i]);
    }
    int32_t kidAt = 7;
    while (pdfGetPageFieldEx(pdf, kidAt, &byPos) == -1 && byPos.handle != pickKids[1]) ++kidAt;
    ASSERT_EQ(byPos.handle, pickKids[1]);
    EXPECT_EQ(Resolve(At<void*>(&byPos, 256)).index, pick) << "an imported kid's parent by position";

    // The created radio group: its two widgets (the first shares the
    // group's handle) and the group as the second one's parent.
    ASSERT_EQ(pdfGetFieldEx(pdf, radio, &full), -1);
    ASSERT_EQ(full.kidCount, 2);
    EXPECT_EQ(Resolve(full.kids[0]).index, uint32_t(radio));
    EXPECT_EQ(Resolve(full.kids[1]).index, uint32_t(radio2));
    ASSERT_EQ(pdfGetFieldEx(pdf, radio2, &full), -1);
    EXPECT_EQ(Resolve(full.parent).index, uint32_t(radio));

    // A signed imported signature field; the created one is not signed.
    ASSERT_EQ(pdfGetFieldEx(pdf, signer, &full), -1);
    ASSERT_NE(At<void*>(&full, 352), nullptr);
    const Resolved s = Resolve(At<void*>(&full, 352));
    EXPECT_EQ(s.kind, 3);
    EXPECT_EQ(s.index, signer);
    // The signature inspection takes it and reads that field's dictionary.
    ZorvaSigDict dict{};
    ASSERT_EQ(pdfGetSigDict(At<void*>(&full, 352), &dict), -1) << Message();
    EXPECT_STREQ(dict.subFilter, "ETSI.CAdES.detached");
    ASSERT_EQ(dict.byteRangeCount, 2u);
    EXPECT_EQ(dict.byteRange[3], 30);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(dict.contents), dict.contentsLength),
              std::string("\x30\x00", 2));
    ASSERT_EQ(pdfGetFieldEx(pdf, sig, &full), -1);
    EXPECT_EQ(full.signature, nullptr);

    // The barcode field's descriptor names no form field for the
    // descriptor form; its parent descriptor does.
    ASSERT_EQ(pdfGetFieldEx(pdf, barcode, &full), -1);
    ASSERT_NE(full.barcode, nullptr);
    EXPECT_EQ(Resolve(full.barcode).kind, 2);
    void* const parent = full.parent;
    ZorvaFieldEx viaDescriptor{};
    viaDescriptor.fieldType = 99;
    EXPECT_EQ(pdfGetFieldEx2(full.barcode, &viaDescriptor), 0);
    EXPECT_EQ(Message(), "GetFieldEx2: The descriptor names no form field!");
    EXPECT_EQ(viaDescriptor.fieldType, 99) << "a refused record is left alone";
    ASSERT_EQ(pdfGetFieldEx2(parent, &viaDescriptor), -1);
    EXPECT_EQ(viaDescriptor.handle, uint32_t(barcode));
    EXPECT_EQ(viaDescriptor.fieldType, ZORVA_FIELD_TEXT);
    EXPECT_EQ(viaDescriptor.barcode, nullptr) << "the descriptor form adds no descriptors";
}

// What the record says of the created radio group is what the writer
// writes: two /Kids, the second widget's /Parent the group.
TEST_F(FieldRecords, CreatedGroupAgreesWithSavedFile) {
    ZorvaFieldEx full{};
    ASSERT_EQ(pdfGetFieldEx(pdf, radio, &full), -1);
    const int32_t kidCount = full.kidCount;
    ASSERT_EQ(pdfGetFieldEx(pdf, radio2, &full), -1);
    const uint32_t parent = Resolve(full.parent).index;
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ASSERT_EQ(pdfCloseFile(pdf), -1) << Message();
    const std::string saved = testsupport::RunPython(kSavedGroupScript, {dir_->Path("out.pdf")});
    EXPECT_EQ(saved, std::to_string(kidCount) + " " + (parent == uint32_t(radio) ? "1" : "0") + "\n");
    EXPECT_EQ(saved, "2 1\n");
}

// Every refusal answers 0 with "<Export>: <reason>".
TEST_F(FieldRecords, Refusals) {
    ZorvaFieldEx full{};
    ASSERT_EQ(pdfGetFieldEx(pdf, barcode, &full), -1);
    void* const barcodeDesc = full.barcode;
    ASSERT_EQ(pdfGetFieldEx(pdf, signer, &full), -1);
    void* const signedDesc = full.signature;
    void* const formDesc = full.parent;
    ZorvaField rec{};
    struct Case {
        const char* what;
        int32_t got;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"null short record", pdfGetField(pdf, text, nullptr), "GetField: The record is null!"},
        {"null page record", pdfGetPageField(pdf, 0, nullptr), "GetPageField: The record is null!"},
        {"null full record", pdfGetFieldEx(pdf, text, nullptr), "GetFieldEx: The record is null!"},
        {"null record by descriptor", pdfGetFieldEx2(formDesc, nullptr), "GetFieldEx2: The record is null!"},
        {"null full page record", pdfGetPageFieldEx(pdf, 0, nullptr), "GetPageFieldEx: The record is null!"},
        {"unknown handle", pdfGetField(pdf, 9999, &rec), "GetField: Invalid handle!"},
        {"unknown handle, full", pdfGetFieldEx(pdf, 9999, &full), "GetFieldEx: Invalid handle!"},
        {"field without type", pdfGetField(pdf, group, &rec), "GetField: The field has no known field type!"},
        {"field without type, full", pdfGetFieldEx(pdf, group, &full),
         "GetFieldEx: The field has no known field type!"},
        {"beyond the widgets", pdfGetPageField(pdf, 10, &rec),
         "GetPageField: The page has no field widget at that index!"},
        {"negative position", pdfGetPageFieldEx(pdf, -1, &full),
         "GetPageFieldEx: The page has no field widget at that index!"},
        {"barcode descriptor", pdfGetFieldEx2(barcodeDesc, &full),
         "GetFieldEx2: The descriptor names no form field!"},
        {"signature descriptor", pdfGetFieldEx2(signedDesc, &full),
         "GetFieldEx2: The descriptor names no form field!"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, 0) << c.what;
    // The cases ran in their order, so the log holds their messages so.
    const int32_t logged = pdfGetErrLogMessageCount(pdf);
    ASSERT_GE(logged, static_cast<int32_t>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        ZorvaErrLogRecord r{};
        ASSERT_EQ(pdfGetErrLogMessage(pdf, logged - static_cast<int32_t>(cases.size() - i), &r), -1);
        EXPECT_EQ(std::string(r.message ? r.message : ""), cases[i].message) << cases[i].what;
    }

    // Without a document: a handle that is no descriptor, and none at all.
    EXPECT_EQ(pdfGetFieldEx2(pdf, &full), 0);
    EXPECT_STREQ(pdfGetErrorMessage(nullptr), "GetFieldEx2: Invalid descriptor handle!");
    EXPECT_EQ(pdfGetFieldEx2(nullptr, &full), 0);
    EXPECT_EQ(pdfGetField(nullptr, 1, &rec), 0);
    EXPECT_EQ(pdfGetPageFieldEx(nullptr, 0, &full), 0);

    // No open page: no widget by position.
    ASSERT_EQ(pdfEndPage(pdf), -1);
    EXPECT_EQ(pdfGetPageField(pdf, 0, &rec), 0);
    EXPECT_EQ(Message(), "GetPageField: No open page!");
}

}  // namespace
