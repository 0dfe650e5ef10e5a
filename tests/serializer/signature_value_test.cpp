// The signature value a signing save writes: its entries and their order,
// the room it reserves, which one field refers to it, that a plain save
// writes none, and that save encryption leaves its /Contents plain while
// sealing its other strings. The files are judged by qpdf (its check, its
// JSON view of the objects and its cross-reference offsets), and a signature
// made by the openssl command over the covered bytes by poppler's pdfsig;
// expected values are the entries a signature dictionary must carry.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "document/save_encryption.h"
#include "document/signing_state.h"
#include "forms/field_ops.h"
#include "forms/form_fields.h"
#include "foundation/byte_stream.h"
#include "security/sig_byte_range.h"
#include "serializer/doc_serializer.h"
#include "support/doc_access.h"
#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::Start;

// What qpdf reads of a file, one "key=value" line each:
//   field:<T>=<object number /V names, "none", or "dangling" for a /V
//             that names no object>  for every field of type Sig
//   sig:<n>:<Key>=<value>    entries of each dictionary with a /ByteRange
//   sig:<n>:Contents=<bytes> zeros|data
//   sig:<n>:order=<keys as the file spells them, in file order>
//   sig:<n>:place=file|object stream
//   sigs=<how many such dictionaries>
// The order comes from the file's own bytes at the offset qpdf gives for
// the object: qpdf keeps dictionaries sorted.
constexpr const char* kQpdfView = R"PY(
import json, re, subprocess, sys
path, password = sys.argv[1], sys.argv[2]
args = ["qpdf", "--json=2", "--json-key=qpdf"]
if password:
    args.append("--password=" + password)
out = subprocess.run(args + [path], capture_output=True, check=True).stdout
# qpdf copies numbers as the file spells them; "595." is no JSON number.
view = json.loads(re.sub(rb"(?<=[0-9])\.(?=\s*[,\]}])", b".0", out))
objects = view["qpdf"][1]
def text(v):
    if isinstance(v, str) and v.startswith("u:"):
        return v[2:]
    if isinstance(v, str) and v.startswith("b:"):
        return bytes.fromhex(v[2:]).decode("latin-1")
    if isinstance(v, list):
        return " ".join(text(x) for x in v)
    return str(v)
def num(ref):
    return ref.split()[0] if isinstance(ref, str) and ref.endswith(" R") else "none"
offsets = {}
for line in subprocess.run(["qpdf", "--show-xref"] + (["--password=" + password] if password else []) + [path],
                           capture_output=True, check=True, text=True).stdout.splitlines():
    m = re.match(r"(\d+)/0: uncompressed; offset = (\d+)", line)
    if m:
        offsets[m.group(1)] = int(m.group(2))
raw = open(path, "rb").read()
lines, sigs = [], 0
for key, entry in objects.items():
    if not key.startswith("obj:"):
        continue
    value = entry.get("value")
    if not isinstance(value, dict):
        continue
    n = key[4:].split()[0]
    if value.get("/FT") == "/Sig":
        v = num(value.get("/V"))
        # qpdf drops an entry whose reference leads nowhere; the file keeps it.
        if v == "none" and n in offsets:
            body = raw[offsets[n]:raw.index(b"endobj", offsets[n])]
            if re.search(rb"/V(?![A-Za-z0-9#_.-])", body):
                v = "dangling"
        lines.append("field:%s=%s" % (text(value.get("/T", "")), v))
    if "/ByteRange" in value:
        sigs += 1
        for k, v in value.items():
            if k == "/Contents":
                data = bytes.fromhex(v[2:]) if v.startswith("b:") else v[2:].encode("latin-1")
                lines.append("sig:%s:Contents=%d %s" % (n, len(data), "zeros" if data.count(0) == len(data) else "data"))
            else:
                lines.append("sig:%s:%s=%s" % (n, k[1:], text(v)))
        if n not in offsets:
            lines.append("sig:%s:place=object stream" % n)
            continue
        lines.append("sig:%s:place=file" % n)
        body = raw[offsets[n]:raw.index(b"endobj", offsets[n])]
        keys = re.findall(rb"/(?:Filter|Type|SubFilter|ByteRange|Contents|Reason|Location|M)\b(?= )", body)
        lines.append("sig:%s:order=%s" % (n, " ".join(k.decode() for k in keys)))
lines.append("sigs=%d" % sigs)
print("\n".join(lines))
)PY";

using View = std::map<std::string, std::string>;

View QpdfView(const std::string& path, const std::string& password = "") {
    View view;
    for (const std::string& line :
         testsupport::SplitLines(testsupport::RunPython(kQpdfView, {path, password}))) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) view[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return view;
}

std::string At(const View& view, const std::string& key) {
    const auto found = view.find(key);
    return found == view.end() ? "<missing>" : found->second;
}

// The settings a signing save leaves in the document before it writes.
struct Signing {
    bool mode = true;
    std::string reason;
    std::string location;
    std::string date;
    std::string timeStampUrl;
    bool docTimeStamp = false;
};

void Arm(void* pdf, const Signing& s) {
    zorva::SigningState& state = testsupport::DocOf(pdf).Part<zorva::SigningState>();
    state.signingMode = s.mode;
    state.reason = s.reason;
    state.location = s.location;
    state.signingDate = s.date;
    state.timeStampUrl = s.timeStampUrl;
    state.docTimeStampMode = s.docTimeStamp;
}

// The document written to memory and saved as path; the test fails when
// nothing comes out. Packed, the objects that can go into object streams do.
std::string SaveAs(void* pdf, const std::string& path, bool packed = false) {
    if (packed) {
        EXPECT_EQ(pdfSetUseObjectStreams(pdf, 1), -1);
        EXPECT_EQ(pdfCloseFile(pdf), -1) << testsupport::LastMessage(pdf);
    }
    uint32_t size = 0;
    const uint8_t* bytes = pdfGetBuffer(pdf, &size);
    EXPECT_NE(bytes, nullptr) << testsupport::LastMessage(pdf);
    const std::string file = bytes ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string();
    testsupport::WriteFile(path, file);
    return file;
}

void ExpectClean(const std::string& path) {
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
}

// The hex digits of the /Contents placeholder as the file spells them.
std::string PlainPlaceholder(size_t bytes) { return "/Contents <" + std::string(bytes * 2, '0') + ">"; }

// The signature field "Signature1" on the open page, which is then ended.
void EndPageWithSignatureField(PdfHandle& doc) {
    ASSERT_GT(pdfCreateSigField(doc.h, "Signature1", 50, 50, 200, 50), 0u);
    ASSERT_EQ(pdfEndPage(doc.h), -1);
}

TEST(SignatureValue, EntriesAndRoomFollowTheSigningSettings) {
    constexpr const char* kDate = "D:20261216093000Z";
    const std::string kRange = "0 9999999999 9999999999 9999999999";
    struct Row {
        const char* what;
        Signing signing;
        const char* type;
        const char* subFilter;
        size_t room;  // bytes of the /Contents placeholder
        // Keys in file order; those not listed must be absent.
        const char* order;
        bool packed = false;
    };
    const std::vector<Row> rows = {
        {"every text set",
         {true, "Approved", "Berlin", kDate, "", false},
         "/Sig",
         "/adbe.pkcs7.detached",
         8192,
         "/Filter /Type /SubFilter /ByteRange /Contents /Reason /Location /M"},
        {"no texts: only the placeholders",
         {true, "", "", "", "", false},
         "/Sig",
         "/adbe.pkcs7.detached",
         8192,
         "/Filter /Type /SubFilter /ByteRange /Contents"},
        {"location and date without a reason",
         {true, "", "Town hall", kDate, "", false},
         "/Sig",
         "/adbe.pkcs7.detached",
         8192,
         "/Filter /Type /SubFilter /ByteRange /Contents /Location /M"},
        {"a time-stamp server doubles the room",
         {true, "Approved", "", kDate, "http://tsa.invalid/", false},
         "/Sig",
         "/adbe.pkcs7.detached",
         16384,
         "/Filter /Type /SubFilter /ByteRange /Contents /Reason /M"},
        {"a document time stamp carries no /M and has room for the authority's certificates",
         {true, "Archive", "Vault", kDate, "", true},
         "/DocTimeStamp",
         "/ETSI.RFC3161",
         16384,
         "/Filter /Type /SubFilter /ByteRange /Contents /Reason /Location"},
        {"a save with object streams keeps it in the file",
         {true, "Approved", "Berlin", kDate, "", false},
         "/Sig",
         "/adbe.pkcs7.detached",
         8192,
         "/Filter /Type /SubFilter /ByteRange /Contents /Reason /Location /M",
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        testsupport::TempDir dir;
        const std::string path = dir.Path("signed.pdf");
        PdfHandle doc(Start::kPage);
        ASSERT_NO_FATAL_FAILURE(EndPageWithSignatureField(doc));
        Arm(doc.h, row.signing);
        const std::string file = SaveAs(doc.h, path, row.packed);
        ExpectClean(path);
        EXPECT_EQ(file.find("/ObjStm") != std::string::npos, row.packed);

        const View view = QpdfView(path);
        ASSERT_EQ(At(view, "sigs"), "1");
        const std::string n = At(view, "field:Signature1");
        ASSERT_NE(n, "none") << "the signature field refers to no signature value";
        const std::string sig = "sig:" + n + ":";
        EXPECT_EQ(At(view, sig + "Filter"), "/Adobe.PPKLite");
        EXPECT_EQ(At(view, sig + "Type"), row.type);
        EXPECT_EQ(At(view, sig + "SubFilter"), row.subFilter);
        EXPECT_EQ(At(view, sig + "ByteRange"), kRange);
        EXPECT_EQ(At(view, sig + "Contents"), std::to_string(row.room) + " zeros");
        ASSERT_EQ(At(view, sig + "place"), "file");
        EXPECT_EQ(At(view, sig + "order"), row.order);
        const auto text = [&](const char* key, const std::string& value) {
            if (value.empty()) {
                EXPECT_EQ(view.count(sig + key), 0u) << key;
            } else {
                EXPECT_EQ(At(view, sig + key), value) << key;
            }
        };
        text("Reason", row.signing.reason);
        text("Location", row.signing.location);
        text("M", row.signing.docTimeStamp ? "" : row.signing.date);
        // The placeholders as the signing step searches them: the byte range
        // first, then the signature's digits between "<" and ">".
        const size_t range = file.find("/ByteRange [" + kRange + "]");
        const size_t contents = file.find(PlainPlaceholder(row.room));
        ASSERT_NE(range, std::string::npos);
        ASSERT_NE(contents, std::string::npos);
        EXPECT_LT(range, contents);
        EXPECT_EQ(file.find("/ByteRange"), range) << "an earlier /ByteRange would be patched instead";
    }
}

// A plain save writes no placeholders: without the signing mode, or in
// signing mode without a signature field ready.
TEST(SignatureValue, NoneWithoutSigningModeAndSignatureField) {
    struct Row {
        const char* what;
        bool mode;
        bool sigField;
    };
    const std::vector<Row> rows = {
        {"signature field, plain save", false, true},
        {"signing mode, no signature field", true, false},
        {"neither", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        testsupport::TempDir dir;
        const std::string path = dir.Path("plain.pdf");
        PdfHandle doc(Start::kPage);
        ASSERT_GT(pdfCreateTextField(doc.h, "text", 0, 0, 0, 10, 10, 100, 20), 0);
        if (row.sigField) {
            ASSERT_GT(pdfCreateSigField(doc.h, "Signature1", 50, 50, 200, 50), 0u);
        }
        ASSERT_EQ(pdfEndPage(doc.h), -1);
        Signing signing;
        signing.mode = row.mode;
        signing.reason = "Approved";
        Arm(doc.h, signing);
        const std::string file = SaveAs(doc.h, path);
        ExpectClean(path);
        const View view = QpdfView(path);
        EXPECT_EQ(At(view, "sigs"), "0");
        if (row.sigField) {
            EXPECT_EQ(At(view, "field:Signature1"), "none");
        }
        EXPECT_EQ(file.find("/ByteRange"), std::string::npos);
        EXPECT_EQ(file.find("Approved"), std::string::npos);
    }
}

// One signature value belongs to one field: the first signature field
// created, wherever the later ones stand in the file.
TEST(SignatureValue, OnlyTheFirstCreatedSignatureFieldRefersToIt) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("two.pdf");
    PdfHandle doc(Start::kPage);
    ASSERT_EQ(pdfEndPage(doc.h), -1);
    ASSERT_EQ(pdfAppend(doc.h), -1);
    // Created first but on the second page: the writer meets it last.
    ASSERT_GT(pdfCreateTextField(doc.h, "before", 0, 0, 0, 10, 10, 100, 20), 0);
    ASSERT_GT(pdfCreateSigField(doc.h, "first", 50, 50, 200, 50), 0u);
    ASSERT_EQ(pdfEndPage(doc.h), -1);
    ASSERT_EQ(pdfEditPage(doc.h, 1), -1);
    ASSERT_GT(pdfCreateSigField(doc.h, "second", 50, 150, 200, 50), 0u);
    ASSERT_EQ(pdfEndPage(doc.h), -1);
    Arm(doc.h, Signing{});
    SaveAs(doc.h, path);
    ExpectClean(path);
    const View view = QpdfView(path);
    EXPECT_EQ(At(view, "sigs"), "1");
    EXPECT_NE(At(view, "field:first"), "none");
    EXPECT_EQ(At(view, "sig:" + At(view, "field:first") + ":Type"), "/Sig");
    EXPECT_EQ(At(view, "field:second"), "none");
}

// The signing save leaves the document as it was: a plain save after it on
// the same document refers to no signature value (a /V kept from the first
// save would name an object of another kind in the second).
TEST(SignatureValue, APlainSaveAfterASigningSaveRefersToNothing) {
    testsupport::TempDir dir;
    PdfHandle doc(Start::kPage);
    ASSERT_NO_FATAL_FAILURE(EndPageWithSignatureField(doc));
    zorva::TRuzuvAduDoc& d = testsupport::DocOf(doc.h);
    for (const bool signing : {true, false}) {
        SCOPED_TRACE(signing ? "signing save" : "plain save after it");
        Signing settings;
        settings.mode = signing;
        Arm(doc.h, settings);
        std::string file;
        zorva::SerializeTo(d, zorva::NewAppendStream(file));
        const std::string path = dir.Path(signing ? "signing.pdf" : "plain.pdf");
        testsupport::WriteFile(path, file);
        ExpectClean(path);
        const View view = QpdfView(path);
        EXPECT_EQ(At(view, "sigs"), signing ? "1" : "0");
        const std::string v = At(view, "field:Signature1");
        if (signing) {
            EXPECT_EQ(At(view, "sig:" + v + ":Type"), "/Sig");
        } else {
            EXPECT_EQ(v, "none");
        }
    }
}

// An unsigned signature field of the import file, adopted for the signature:
// it refers to the signature value, and a created signature field does not.
// The base is written by pikepdf: "alone" is a field that is its own widget,
// "shared" a field with two widgets on the page, and "done" a field signed
// before.
constexpr const char* kUnsignedForm = R"PY(
import sys, pikepdf
from pikepdf import Name, Dictionary, Array, String
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(300, 300))
page = pdf.pages[0]
def widget(rect, **entries):
    d = Dictionary(Type=Name.Annot, Subtype=Name.Widget, Rect=rect, F=4, P=page.obj)
    for k, v in entries.items():
        d[Name("/" + k)] = v
    return pdf.make_indirect(d)
alone = widget([10, 250, 110, 280], FT=Name.Sig, T=String("alone"))
shared = pdf.make_indirect(Dictionary(FT=Name.Sig, T=String("shared")))
kids = [widget([10, 200, 110, 230], Parent=shared), widget([150, 200, 250, 230], Parent=shared)]
shared.Kids = Array(kids)
past = pdf.make_indirect(Dictionary(Type=Name.Sig, Filter=Name("/Adobe.PPKLite"),
                                    SubFilter=Name("/adbe.pkcs7.detached"), Contents=String(b"\x30\x00")))
done = widget([10, 150, 110, 180], FT=Name.Sig, T=String("done"), V=past)
page.obj.Annots = Array([alone] + kids + [done])
pdf.Root.AcroForm = Dictionary(Fields=Array([alone, shared, done]), SigFlags=3)
pdf.save(sys.argv[1])
)PY";

TEST(SignatureValue, AnAdoptedImportedFieldRefersToIt) {
    testsupport::TempDir dir;
    const std::string base = dir.Path("base.pdf");
    testsupport::RunPython(kUnsignedForm, {base});
    for (const char* adopted : {"alone", "shared"}) {
        SCOPED_TRACE(adopted);
        const std::string path = dir.Path(std::string(adopted) + ".pdf");
        PdfHandle doc(Start::kDocument);
        pdfSetImportFlags(doc.h, ZORVA_IMPORT_AS_PAGE | 0x0FFFFFFE);
        ASSERT_EQ(pdfOpenImportFileA(doc.h, base.c_str(), 0, nullptr), 0) << testsupport::LastMessage(doc.h);
        ASSERT_EQ(pdfImportPDFFile(doc.h), 1) << testsupport::LastMessage(doc.h);
        // A created signature field beside it: it must stay unsigned.
        ASSERT_EQ(pdfEditPage(doc.h, 1), -1);
        ASSERT_GT(pdfCreateSigField(doc.h, "created", 150, 250, 100, 30), 0u);
        ASSERT_EQ(pdfEndPage(doc.h), -1);

        zorva::TRuzuvAduDoc& d = testsupport::DocOf(doc.h);
        zorva::DrainPendingFields(d);
        zorva::FormFields& fields = d.Part<zorva::FormFields>();
        zorva::IPtr<zorva::IPdfDict> field;
        for (const zorva::AcroField& f : fields.importedFields)
            if (zorva::PdfGetStr(fields.ImpDerefLocal(f.fieldDict->Get("T"))) == adopted) field = f.fieldDict;
        ASSERT_TRUE(field) << "no imported field " << adopted;
        d.Part<zorva::SigningState>().adoptedSigField = field;
        Arm(doc.h, Signing{true, "Adopted", "", "", "", false});
        SaveAs(doc.h, path);
        ExpectClean(path);

        const View view = QpdfView(path);
        // The value signed before is a dictionary without /ByteRange.
        EXPECT_EQ(At(view, "sigs"), "1");
        const std::string n = At(view, std::string("field:") + adopted);
        ASSERT_NE(n, "none");
        EXPECT_EQ(At(view, "sig:" + n + ":Type"), "/Sig");
        EXPECT_EQ(At(view, "sig:" + n + ":Reason"), "Adopted");
        EXPECT_EQ(At(view, "field:created"), "none");
        const std::string other = std::string(adopted) == "alone" ? "shared" : "alone";
        EXPECT_EQ(At(view, "field:" + other), "none");
        EXPECT_NE(At(view, "field:done"), n);
    }
}

// With save encryption the placeholder stays plain hex digits, so
// the signing step's digits are what readers take, while the dictionary's
// other strings are sealed like every string of the file.
TEST(SignatureValue, EncryptionLeavesTheSignatureContentsPlain) {
    struct Row {
        const char* what;
        int32_t keyLen;
        const char* revision;  // as qpdf --show-encryption names it
        std::string timeStampUrl;
        size_t room;
    };
    const std::vector<Row> rows = {
        {"AES-256", ZORVA_KEYLEN_AES_256, "R = 6", "", 8192},
        {"AES-256 with room for a time stamp", ZORVA_KEYLEN_AES_256, "R = 6", "http://tsa.invalid/", 16384},
        {"AES-128", ZORVA_KEYLEN_AES_128, "R = 4", "", 8192},
        {"RC4 128-bit", ZORVA_KEYLEN_RC4_128, "R = 3", "", 8192},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        testsupport::TempDir dir;
        const std::string path = dir.Path("sealed.pdf");
        PdfHandle doc(Start::kPage);
        ASSERT_NO_FATAL_FAILURE(EndPageWithSignatureField(doc));
        ASSERT_TRUE(testsupport::DocOf(doc.h).Part<zorva::SaveEncryption>().SetEncryptionReal(
            row.keyLen, "user", "owner", 0));
        constexpr const char* kReason = "Sealed reason text";
        constexpr const char* kLocation = "Sealed location text";
        constexpr const char* kDate = "D:20261216093000Z";
        Arm(doc.h, Signing{true, kReason, kLocation, kDate, row.timeStampUrl, false});
        const std::string file = SaveAs(doc.h, path);

        const testsupport::ToolResult check =
            testsupport::RunTool({"qpdf", "--check", "--password=user", path});
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos)
            << check.output;
        const testsupport::ToolResult show =
            testsupport::RunTool({"qpdf", "--show-encryption", "--password=user", path});
        EXPECT_NE(show.output.find(row.revision), std::string::npos) << show.output;

        const View view = QpdfView(path, "user");
        ASSERT_EQ(At(view, "sigs"), "1");
        const std::string sig = "sig:" + At(view, "field:Signature1") + ":";
        EXPECT_EQ(At(view, sig + "Contents"), std::to_string(row.room) + " zeros");
        // Decrypted by qpdf to the texts set, and so sealed in the file.
        EXPECT_EQ(At(view, sig + "Reason"), kReason);
        EXPECT_EQ(At(view, sig + "Location"), kLocation);
        EXPECT_EQ(At(view, sig + "M"), kDate);
        EXPECT_EQ(file.find(kReason), std::string::npos);
        EXPECT_EQ(file.find(kLocation), std::string::npos);
        EXPECT_EQ(file.find(kDate), std::string::npos);
        EXPECT_NE(file.find(PlainPlaceholder(row.room)), std::string::npos);
    }
}

// The placeholders as written take a real signature: the byte range step
// finds them, the openssl command signs the covered bytes, and poppler
// checks the result, also through AES-256 save encryption.
TEST(SignatureValue, PlaceholdersTakeASignatureReadersAccept) {
    testsupport::TempDir dir;
    const std::string key = dir.Path("key.pem"), cert = dir.Path("cert.pem");
    const testsupport::ToolResult made =
        testsupport::RunTool({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                              "-out", cert, "-subj", "/CN=Writer Test Signer", "-days", "2"});
    ASSERT_EQ(made.status, 0) << made.output;
    struct Row {
        const char* what;
        bool encrypted;
        std::string timeStampUrl;
    };
    const std::vector<Row> rows = {
        {"plain file", false, ""},
        {"AES-256", true, ""},
        {"room for a time stamp", false, "http://tsa.invalid/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string prepared = dir.Path("prepared.pdf"), data = dir.Path("data.bin"),
                          der = dir.Path("sig.der"), signedPath = dir.Path("signed.pdf");
        PdfHandle doc(Start::kPage);
        ASSERT_NO_FATAL_FAILURE(EndPageWithSignatureField(doc));
        if (row.encrypted) {
            ASSERT_TRUE(testsupport::DocOf(doc.h).Part<zorva::SaveEncryption>().SetEncryptionReal(
                ZORVA_KEYLEN_AES_256, "user", "owner", 0));
        }
        Arm(doc.h, Signing{true, "Approved", "Berlin", "D:20261216093000Z", row.timeStampUrl, false});
        const std::string file = SaveAs(doc.h, prepared);

        const zorva::SigByteRange range = zorva::ComputeSigByteRange(file, 1);
        ASSERT_TRUE(range.ok);
        testsupport::WriteFile(data, range.signedData);
        const testsupport::ToolResult sign =
            testsupport::RunTool({"openssl", "cms", "-sign", "-binary", "-outform", "DER", "-nosmimecap",
                                  "-md", "sha256", "-signer", cert, "-inkey", key, "-in", data, "-out", der});
        ASSERT_EQ(sign.status, 0) << sign.output;
        const std::string patched = zorva::PatchSigContents(range.bytes, range.contentsStart,
                                                            range.contentsEnd, testsupport::ReadFile(der));
        ASSERT_FALSE(patched.empty());
        testsupport::WriteFile(signedPath, patched);

        std::vector<std::string> check = {"qpdf", "--check", signedPath};
        std::vector<std::string> verify = {"pdfsig", "-nocert", signedPath};
        if (row.encrypted) {
            check.insert(check.begin() + 1, "--password=user");
            verify.insert(verify.begin() + 1, {"-upw", "user"});
        }
        const testsupport::ToolResult checked = testsupport::RunTool(check);
        EXPECT_EQ(checked.status, 0) << checked.output;
        EXPECT_EQ(checked.output.find("WARNING"), std::string::npos) << checked.output;
        const testsupport::ToolResult verified = testsupport::RunTool(verify);
        EXPECT_NE(verified.output.find("Signature is Valid."), std::string::npos) << verified.output;
        EXPECT_NE(verified.output.find("Total document signed"), std::string::npos) << verified.output;
        EXPECT_NE(verified.output.find("Writer Test Signer"), std::string::npos) << verified.output;
    }
}

}  // namespace
