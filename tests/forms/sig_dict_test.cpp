// Reading back signature dictionaries: the document's own signature, the
// signed fields of an import file built by pikepdf (top level and under a
// parent), and hostile signature dictionaries and field trees written by
// hand. Expected values come from the fixtures themselves.

#include "forms/sig_dict.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "document/field_descriptors.h"
#include "document/signing_state.h"
#include "forms/field_ops.h"
#include "forms/form_fields.h"
#include "support/doc_access.h"
#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::Start;

constexpr int32_t kArgument = 0x08000000;
constexpr int32_t kState = 0x04000000;
constexpr const char* kNothing =
    "GetSigDict: Neither the import file nor the document has a signature field!";

std::string Text(const char* text) { return text ? text : "<null>"; }
std::string Bytes(const uint8_t* bytes, uint32_t length) {
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), length) : "<null>";
}
std::vector<int32_t> Values(const int32_t* values, size_t count) {
    return values ? std::vector<int32_t>(values, values + count) : std::vector<int32_t>{};
}

// A record full of a byte no answer writes, to see what a failure touched.
ZorvaSigDict Poisoned() {
    ZorvaSigDict record;
    std::memset(&record, 0xA5, sizeof record);
    return record;
}
bool Untouched(const ZorvaSigDict& record) {
    const ZorvaSigDict poisoned = Poisoned();
    return std::memcmp(&record, &poisoned, sizeof record) == 0;
}

// ---- The document's own signature ----

TEST(OwnSignature, CreatedFieldDescribesTheSignatureToCome) {
    PdfHandle doc(Start::kPage);
    ASSERT_GT(pdfCreateSigField(doc.h, "Signature1", 50, 50, 200, 50), 0u);
    ZorvaSigDict record = Poisoned();
    ASSERT_EQ(pdfGetSigDict(doc.h, &record), -1);
    EXPECT_EQ(record.structSize, 184u);
    EXPECT_EQ(Text(record.subFilter), "adbe.pkcs7.detached");
    // Never null, empty before any signing save.
    EXPECT_EQ(Text(record.reason), "");
    EXPECT_EQ(Text(record.location), "");
    EXPECT_EQ(Text(record.name), "");
    EXPECT_EQ(record.revision, -1);
    EXPECT_EQ(record.version, 0);
    EXPECT_EQ(record.byteRange, nullptr);
    EXPECT_EQ(record.byteRangeCount, 0u);
    EXPECT_EQ(record.cert, nullptr);
    EXPECT_EQ(record.contents, nullptr);
    EXPECT_EQ(record.filter, nullptr);
    EXPECT_EQ(record.signTime, nullptr);
    EXPECT_EQ(record.reserved4, 0u);
    EXPECT_EQ(record.reserved56, nullptr);
    EXPECT_EQ(record.reserved180, 0);
    EXPECT_EQ(pdfGetErrLogMessageCount(doc.h), 0);

    zorva::TRuzuvAduDoc& d = testsupport::DocOf(doc.h);
    const char *subFilter = nullptr, *reason = nullptr, *location = nullptr, *name = nullptr;
    bool hasByteRange = true, described = false;
    ASSERT_TRUE(
        zorva::GetSigDictInfo(d, subFilter, reason, location, name, hasByteRange, described, nullptr));
    EXPECT_TRUE(described);
    EXPECT_FALSE(hasByteRange);
    // Asked by name, the document's own signature is not an answer.
    const std::string wanted = "Signature1";
    EXPECT_FALSE(
        zorva::GetSigDictInfo(d, subFilter, reason, location, name, hasByteRange, described, &wanted));
    EXPECT_EQ(subFilter, nullptr);

    // After a signing save, its reason and location.
    zorva::SigningState& signing = d.Part<zorva::SigningState>();
    signing.reason = "Approved";
    signing.location = "Berlin";
    signing.signingSaveRan = true;
    ASSERT_TRUE(
        zorva::GetSigDictInfo(d, subFilter, reason, location, name, hasByteRange, described, nullptr));
    EXPECT_TRUE(hasByteRange);
    ASSERT_EQ(pdfGetSigDict(doc.h, &record), -1);
    EXPECT_EQ(Text(record.reason), "Approved");
    EXPECT_EQ(Text(record.location), "Berlin");
}

TEST(OwnSignature, NoSignatureFieldLeavesTheRecordAlone) {
    PdfHandle doc(Start::kPage);
    ASSERT_GT(pdfCreateTextField(doc.h, "text", 0, 0, 0, 10, 10, 100, 20), 0);
    ZorvaSigDict record = Poisoned();
    EXPECT_EQ(pdfGetSigDict(doc.h, &record), 0);
    EXPECT_TRUE(Untouched(record));
    testsupport::ExpectOnlyReport(doc.h, kNothing, 1, kState);

    // A reset drops the flag with the field.
    ASSERT_GT(pdfCreateSigField(doc.h, "s", 10, 10, 100, 30), 0u);
    ASSERT_EQ(pdfGetSigDict(doc.h, &record), -1);
    ASSERT_EQ(pdfFreePDF(doc.h), -1);
    record = Poisoned();
    EXPECT_EQ(pdfGetSigDict(doc.h, &record), 0);
    EXPECT_TRUE(Untouched(record));
}

// ---- An import file with signed fields ----

// Fields in order: an unsigned signature field, a text field, the signed
// field "first", and a group "Group" without a type whose kid "inner" is a
// signed signature field of its own. Every field is its own widget.
constexpr const char* kSignedForm = R"PY(
import sys, pikepdf
from pikepdf import Name, Dictionary, Array, String
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(300, 300))
page = pdf.pages[0]
def widget(name, ft, rect, **extra):
    d = Dictionary(Type=Name.Annot, Subtype=Name.Widget, T=String(name), Rect=rect, F=4, P=page.obj)
    if ft:
        d.FT = Name("/" + ft)
    for k, v in extra.items():
        d[Name("/" + k)] = v
    return pdf.make_indirect(d)
first = pdf.make_indirect(Dictionary(
    Type=Name.Sig, Filter=Name("/Adobe.PPKLite"), SubFilter=Name("/adbe.pkcs7.detached"),
    ByteRange=Array([0, 840, 960, 1200]), Contents=String(b"\x30\x82\x00\x7f"),
    Cert=Array([String(b"CERT-ONE"), String(b"CERT-TWO")]), Changes=Array([4, 5, 6, 7, 8]),
    Location=String("Town"), ContactInfo=String("desk 4"), V=2, Prop_AuthTime=30,
    Prop_AuthType=Name.PIN))
second = pdf.make_indirect(Dictionary(
    Type=Name.Sig, Filter=Name("/Adobe.PPKLite"), SubFilter=Name("/ETSI.CAdES.detached"),
    ByteRange=Array([0, 10, 20, 30]), Contents=String(b"\x01\x02"), Cert=String(b"LONE-CERT"),
    R=0, Reason=String("Kid reason"), Name=String("Kid signer"), M=String("D:20260101120000Z")))
blank = widget("blank", "Sig", [10, 250, 110, 280])
text = widget("text", "Tx", [10, 210, 110, 240], V=String("x"))
signed = widget("first", "Sig", [10, 170, 110, 200], V=first)
group = pdf.make_indirect(Dictionary(T=String("Group")))
inner = widget("inner", "Sig", [10, 130, 110, 160], V=second, Parent=group)
group.Kids = Array([inner])
page.obj.Annots = Array([blank, text, signed, inner])
pdf.Root.AcroForm = Dictionary(Fields=Array([blank, text, signed, group]), SigFlags=3)
pdf.save(sys.argv[1])
)PY";

class SignedImportFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        path_ = new std::string(dir_->Path("signed.pdf"));
        testsupport::RunPython(kSignedForm, {*path_});
    }
    static void TearDownTestSuite() {
        delete path_;
        delete dir_;
    }
    void SetUp() override {
        // Fields come along with the page only when annotations are imported.
        pdfSetImportFlags(doc_.h, ZORVA_IMPORT_AS_PAGE | 0x0FFFFFFE);
        ASSERT_EQ(pdfOpenImportFileA(doc_.h, path_->c_str(), 0, nullptr), 0)
            << testsupport::LastMessage(doc_.h);
        pdfClearErrorLog(doc_.h);
    }
    // The handle of the imported field whose own /T is name, after page 1
    // was imported; 0 none.
    uint32_t ImportedField(const std::string& name) {
        zorva::DrainPendingFields(testsupport::DocOf(doc_.h));
        zorva::FormFields& fields = testsupport::DocOf(doc_.h).Part<zorva::FormFields>();
        for (const zorva::AcroField& f : fields.importedFields)
            if (zorva::PdfGetStr(fields.ImpDerefLocal(f.fieldDict->Get("T"))) == name) return f.handle;
        return 0;
    }
    void* Descriptor(int32_t kind, uint32_t field) {
        return zorva::MintFieldDescriptor(testsupport::DocOf(doc_.h), kind, field)->Handle();
    }

    static testsupport::TempDir* dir_;
    static std::string* path_;
    PdfHandle doc_{Start::kDocument};
};
testsupport::TempDir* SignedImportFile::dir_ = nullptr;
std::string* SignedImportFile::path_ = nullptr;

TEST_F(SignedImportFile, DocumentDescribesTheFirstSignedField) {
    ZorvaSigDict record = Poisoned();
    ASSERT_EQ(pdfGetSigDict(doc_.h, &record), -1) << testsupport::LastMessage(doc_.h);
    EXPECT_EQ(record.structSize, 184u);
    EXPECT_EQ(record.byteRangeCount, 2u);
    EXPECT_EQ(Values(record.byteRange, 4), (std::vector<int32_t>{0, 840, 960, 1200}));
    EXPECT_EQ(Bytes(record.cert, record.certLength), "CERT-ONE");
    // Only the first three changes; the record has no count for them.
    EXPECT_EQ(Values(record.changes, 3), (std::vector<int32_t>{4, 5, 6}));
    EXPECT_EQ(Bytes(record.contents, record.contentsLength), std::string("\x30\x82\x00\x7f", 4));
    EXPECT_EQ(Text(record.filter), "Adobe.PPKLite");
    EXPECT_EQ(Text(record.subFilter), "adbe.pkcs7.detached");
    EXPECT_EQ(Text(record.location), "Town");
    EXPECT_EQ(Text(record.contactInfo), "desk 4");
    EXPECT_EQ(Text(record.authType), "PIN");
    EXPECT_EQ(record.authTime, 30);
    EXPECT_EQ(record.version, 2);
    // Missing: R gives -1, M no text, Reason and Name empty texts.
    EXPECT_EQ(record.revision, -1);
    EXPECT_EQ(testsupport::DocOf(doc_.h).Part<zorva::SigDictInspection>().raw.revision, -1);
    EXPECT_EQ(record.signTime, nullptr);
    EXPECT_EQ(Text(record.reason), "");
    EXPECT_EQ(Text(record.name), "");
    EXPECT_EQ(record.reserved96, nullptr);
    EXPECT_EQ(record.reserved152, nullptr);
    EXPECT_EQ(pdfGetErrLogMessageCount(doc_.h), 0);
}

TEST_F(SignedImportFile, DescriptorFindsASignedKidByItsName) {
    ASSERT_GT(pdfImportPage(doc_.h, 1), 0);
    const uint32_t inner = ImportedField("inner");
    ASSERT_NE(inner, 0u);
    ZorvaSigDict record = Poisoned();
    ASSERT_EQ(pdfGetSigDict(Descriptor(zorva::kDescSignedSigField, inner), &record), -1)
        << testsupport::LastMessage(doc_.h);
    EXPECT_EQ(Text(record.subFilter), "ETSI.CAdES.detached");
    EXPECT_EQ(Values(record.byteRange, 4), (std::vector<int32_t>{0, 10, 20, 30}));
    EXPECT_EQ(Bytes(record.cert, record.certLength), "LONE-CERT");
    EXPECT_EQ(record.changes, nullptr);
    EXPECT_EQ(record.revision, 0);
    EXPECT_EQ(Text(record.reason), "Kid reason");
    EXPECT_EQ(Text(record.name), "Kid signer");
    EXPECT_EQ(Text(record.signTime), "D:20260101120000Z");
    EXPECT_EQ(Text(record.location), "");

    // The top-level signed field by its descriptor too.
    ASSERT_EQ(pdfGetSigDict(Descriptor(zorva::kDescSignedSigField, ImportedField("first")), &record), -1);
    EXPECT_EQ(Bytes(record.cert, record.certLength), "CERT-ONE");
}

// Descriptors that name no signed signature field, and null records: 0,
// the record untouched, a message on the descriptor's document.
TEST_F(SignedImportFile, DescriptorRefusals) {
    ASSERT_GT(pdfImportPage(doc_.h, 1), 0);
    const uint32_t first = ImportedField("first");
    ASSERT_NE(first, 0u);
    constexpr const char* kNotSigned = "GetSigDict: The descriptor names no signed signature field!";
    struct Row {
        const char* what;
        int32_t kind;
        std::string field;
        bool nullRecord;
        std::string message;
        int32_t code;
    };
    const Row rows[] = {
        {"unsigned signature field", zorva::kDescSignedSigField, "blank", false, kNotSigned, 40},
        {"text field", zorva::kDescSignedSigField, "text", false, kNotSigned, 40},
        {"field descriptor of a signed field", zorva::kDescFormField, "first", false, kNotSigned, 40},
        {"embedded-file kind", zorva::kDescEmbeddedFile, "first", false, kNotSigned, 40},
        {"no such field", zorva::kDescSignedSigField, "", false, kNotSigned, 40},
        {"null record", zorva::kDescSignedSigField, "first", true, "GetSigDict: Invalid value!", 15},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const uint32_t field = row.field.empty() ? 777u : ImportedField(row.field);
        ASSERT_NE(field, 0u);
        pdfClearErrorLog(doc_.h);
        ZorvaSigDict record = Poisoned();
        EXPECT_EQ(pdfGetSigDict(Descriptor(row.kind, field), row.nullRecord ? nullptr : &record), 0);
        EXPECT_TRUE(Untouched(record));
        testsupport::ExpectOnlyReport(doc_.h, row.message, row.code, kArgument);
    }
    // Neither a document nor a descriptor: nothing to tell.
    int notAHandle = 0;
    ZorvaSigDict record = Poisoned();
    EXPECT_EQ(pdfGetSigDict(&notAHandle, &record), 0);
    EXPECT_EQ(pdfGetSigDict(nullptr, &record), 0);
    EXPECT_TRUE(Untouched(record));
}

// ---- Hostile files ----

// A one-page file whose /AcroForm is object 5 with the /Fields given;
// objects from number 6 on are the ones given.
std::string FormFile(const std::string& fields, const std::vector<std::string>& objects) {
    std::vector<std::string> bodies = testsupport::OnePageBodies(200, 200, "<< >>", "");
    bodies[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>";
    bodies.push_back("<< /Fields " + fields + " >>");
    bodies.insert(bodies.end(), objects.begin(), objects.end());
    return testsupport::BuildPdf(bodies);
}

// A chain of depth nodes from object 6 on, each the only kid of the one
// before; the last is a signed signature field.
std::string DeepForm(int depth) {
    std::vector<std::string> objects;
    for (int i = 0; i < depth - 1; ++i)
        objects.push_back("<< /T (n" + std::to_string(i) + ") /Kids [" + std::to_string(7 + i) + " 0 R] >>");
    objects.push_back("<< /FT /Sig /T (deep) /V << /Type /Sig /Reason (deep down) >> >>");
    return FormFile("[6 0 R]", objects);
}

TEST(SigDictHostileFiles, AnswerWithoutHarm) {
    struct Row {
        const char* what;
        std::string file;
        int32_t result;
        std::function<void(const ZorvaSigDict&)> check;  // on success
    };
    const Row rows[] = {
        // Entries stored directly are not followed; /M and /Contents are.
        {"references where values are stored",
         FormFile("[6 0 R]", {"<< /FT /Sig /T (s) /V 7 0 R >>",
                              "<< /Type /Sig /SubFilter 9 0 R /Filter 9 0 R /Reason 8 0 R /Location 8 0 R "
                              "/Name 8 0 R /R 10 0 R /V 10 0 R /Prop_AuthTime 10 0 R /Prop_AuthType 9 0 R "
                              "/M 8 0 R /Contents 8 0 R /ContactInfo 8 0 R /Cert 8 0 R >>",
                              "(stored)", "/adbe.pkcs7.detached", "7"}),
         -1,
         [](const ZorvaSigDict& r) {
             EXPECT_EQ(Text(r.subFilter), "");
             EXPECT_EQ(Text(r.reason), "");
             EXPECT_EQ(Text(r.location), "");
             EXPECT_EQ(Text(r.name), "");
             EXPECT_EQ(r.filter, nullptr);
             EXPECT_EQ(r.authType, nullptr);
             EXPECT_EQ(r.revision, -1);
             EXPECT_EQ(r.version, 0);
             EXPECT_EQ(r.authTime, 0);
             EXPECT_EQ(Text(r.signTime), "stored");
             EXPECT_EQ(Text(r.contactInfo), "stored");
             EXPECT_EQ(Bytes(r.contents, r.contentsLength), "stored");
             EXPECT_EQ(Bytes(r.cert, r.certLength), "stored");
         }},
        // A missing last hex digit reads as 0.
        {"contents of odd hex length", FormFile("[6 0 R]", {"<< /FT /Sig /V << /Contents <ABC> >> >>"}), -1,
         [](const ZorvaSigDict& r) { EXPECT_EQ(Bytes(r.contents, r.contentsLength), "\xAB\xC0"); }},
        // 2^32 + 100 and 5e9 keep their low 32 bits; a real, a string and a
        // reference to nothing read as 0.
        {"byte range beyond 32 bits",
         FormFile("[6 0 R]", {"<< /FT /Sig /V << /ByteRange [0 4294967396 -1 5000000000 2.5 (x) 99 0 R] "
                              "/R 3000000000 /V -2147483649 /Changes [1 2.5] /Cert [] >> >>"}),
         -1,
         [](const ZorvaSigDict& r) {
             EXPECT_EQ(r.byteRangeCount, 3u);
             EXPECT_EQ(Values(r.byteRange, 7), (std::vector<int32_t>{0, 100, -1, 705032704, 0, 0, 0}));
             EXPECT_EQ(r.revision, -1);
             EXPECT_EQ(r.version, 0);
             EXPECT_EQ(Values(r.changes, 2), (std::vector<int32_t>{1, 0}));
             EXPECT_EQ(r.cert, nullptr);
             EXPECT_EQ(r.certLength, 0u);
         }},
        {"negative revision", FormFile("[6 0 R]", {"<< /FT /Sig /V << /R -4 /V 3 >> >>"}), -1,
         [](const ZorvaSigDict& r) {
             EXPECT_EQ(r.revision, -1);
             EXPECT_EQ(r.version, 3);
         }},
        // Skipped: /V no dictionary, /FT a string, no dictionary at all;
        // then a kid that takes /FT from its parent, as the signed-field
        // check reads it.
        {"unusable nodes before the signed one",
         FormFile("[6 0 R 8 0 R 9 0 R 7 0 R 10 0 R]",
                  {"<< /FT /Sig /V (not a dictionary) >>", "<< /FT /Sig /Kids [11 0 R] >>",
                   "<< /FT (Sig) /V << >> >>", "42", "<< /FT /Sig /V << /Reason (this one) >> >>",
                   "<< /Parent 7 0 R /V << /Reason (kid) >> >>"}),
         -1, [](const ZorvaSigDict& r) { EXPECT_EQ(Text(r.reason), "kid"); }},
        // 6 and 7 name each other (and 7 itself); the search still reaches 8.
        {"cycle in the kids",
         FormFile("[6 0 R]", {"<< /T (a) /Kids [7 0 R] >>", "<< /T (b) /Kids [6 0 R 7 0 R 6 0 R 8 0 R] >>",
                              "<< /FT /Sig /T (c) /V << /Reason (past the cycle) >> >>"}),
         -1, [](const ZorvaSigDict& r) { EXPECT_EQ(Text(r.reason), "past the cycle"); }},
        {"cycle and nothing signed",
         FormFile("[6 0 R 6 0 R]", {"<< /T (a) /Kids [7 0 R] >>", "<< /T (b) /Kids [6 0 R 7 0 R] >>"}), 0,
         nullptr},
        {"signed field 32 levels deep", DeepForm(32), -1,
         [](const ZorvaSigDict& r) { EXPECT_EQ(Text(r.reason), "deep down"); }},
        {"signed field 33 levels deep", DeepForm(33), 0, nullptr},
        {"fields no array", FormFile("6 0 R", {"<< /FT /Sig /V << >> >>"}), 0, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PdfHandle doc(Start::kDocument);
        ASSERT_EQ(pdfOpenImportBuffer(doc.h, row.file.data(), static_cast<uint32_t>(row.file.size())), 0)
            << testsupport::LastMessage(doc.h);
        pdfClearErrorLog(doc.h);
        ZorvaSigDict record = Poisoned();
        ASSERT_EQ(pdfGetSigDict(doc.h, &record), row.result) << testsupport::LastMessage(doc.h);
        if (row.result == 0) {
            EXPECT_TRUE(Untouched(record));
            testsupport::ExpectOnlyReport(doc.h, kNothing, 1, kState);
            continue;
        }
        EXPECT_EQ(pdfGetErrLogMessageCount(doc.h), 0);
        EXPECT_EQ(record.structSize, 184u);
        row.check(record);
    }
}

TEST(SigDictHostileFiles, NullRecordByDocument) {
    PdfHandle doc(Start::kPage);
    ASSERT_GT(pdfCreateSigField(doc.h, "s", 10, 10, 100, 30), 0u);
    EXPECT_EQ(pdfGetSigDict(doc.h, nullptr), 0);
    testsupport::ExpectOnlyReport(doc.h, "GetSigDict: Invalid value!", 15, kArgument);
}

// A name asked for but found only at a level the search does not reach.
TEST(SigDictHostileFiles, NamedFieldBeyondTheDepthLimit) {
    for (const int depth : {32, 33}) {
        SCOPED_TRACE(depth);
        PdfHandle doc(Start::kDocument);
        const std::string file = DeepForm(depth);
        ASSERT_EQ(pdfOpenImportBuffer(doc.h, file.data(), static_cast<uint32_t>(file.size())), 0);
        zorva::TRuzuvAduDoc& d = testsupport::DocOf(doc.h);
        const char *subFilter = nullptr, *reason = nullptr, *location = nullptr, *name = nullptr;
        bool hasByteRange = false, described = false;
        const std::string wanted = "deep";
        EXPECT_EQ(
            zorva::GetSigDictInfo(d, subFilter, reason, location, name, hasByteRange, described, &wanted),
            depth == 32);
        EXPECT_EQ(described, depth == 32);
    }
}

}  // namespace
