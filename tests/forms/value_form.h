#pragma once

// An imported form for the identity, value and option tests, built by
// pikepdf at test time: its fields hold what the host's calls never make
// (plain-text options, an option list held by reference, a multiple
// selection, entries that are neither texts nor pairs, widget kids).

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/doc.h"
#include "forms/form_fields.h"
#include "support/doc_access.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace formtest {

constexpr const char* kValueFormScript = R"PY(
import sys, pikepdf
from pikepdf import Name, Dictionary, Array, String
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(400, 400))
page = pdf.pages[0]
annots = []
fields = []
def widget(rect, **entries):
    d = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, Rect=rect, P=page.obj, **entries))
    annots.append(d)
    return d
def field(d):
    fields.append(d)
    return d
field(widget([10, 360, 110, 380], FT=Name.Tx, T=String("city"), V=String("Oslo"),
             TU=pikepdf.String(b"\xfe\xff\x00O\x00K"), RV=pikepdf.String(b"\x80 dot")))
field(widget([10, 300, 110, 350], FT=Name.Ch, T=String("colors"),
             Opt=Array([String("Red"), String("Green"), String("Blue")]), V=Array([String("Red"), String("Blue")])))
shared = pdf.make_indirect(Array([Array([String("e1"), String("Apple")])]))
field(widget([10, 270, 110, 290], FT=Name.Ch, Ff=131072, T=String("fruit"), Opt=shared, V=String("e1")))
field(widget([10, 220, 110, 260], FT=Name.Ch, T=String("plain"), Opt=Array([String("A"), String("B")])))
field(widget([10, 170, 110, 210], FT=Name.Ch, T=String("odd"), Opt=Array([1, Name.N, String("x")])))
radio = pdf.make_indirect(Dictionary(FT=Name.Btn, Ff=49152, T=String("choice"), V=Name.A, Kids=Array()))
kids = []
for i, on in enumerate(["A", "B"]):
    n = pdf.make_stream(b"0 g 2 2 8 8 re f")
    kids.append(widget([10 + 30 * i, 130, 22 + 30 * i, 142], Parent=radio, AS=Name("/" + on if i == 0 else "/Off"),
                       AP=Dictionary(N=Dictionary({"/" + on: n, "/Off": pdf.make_stream(b"")}))))
radio.Kids = Array(kids)
fields.append(radio)
parent = pdf.make_indirect(Dictionary(FT=Name.Tx, T=String("address"), Ff=2, Kids=Array()))
parent.Kids = Array([widget([10, 90, 110, 110], Parent=parent), widget([10, 60, 110, 80], Parent=parent)])
fields.append(parent)
field(widget([150, 360, 162, 372], FT=Name.Btn, T=String("own"), AS=Name.On,
             AP=Dictionary(N=Dictionary(On=pdf.make_stream(b"0 g 2 2 8 8 re f"), Off=pdf.make_stream(b"")))))
page.obj.Annots = Array(annots)
pdf.Root.AcroForm = Dictionary(Fields=Array(fields))
pdf.save(sys.argv[1])
)PY";

// Writes the form to path.
inline void WriteValueForm(const std::string& path) { testsupport::RunPython(kValueFormScript, {path}); }

// Imports page 1 of source into pdf (a document without pages) and closes
// the new page; false with the error when the import failed.
inline bool ImportForm(void* pdf, const std::string& source) {
    pdfSetImportFlags(pdf, ZORVA_IMPORT_AS_PAGE | 0x0FFFFFFE);
    pdfSetImportFlags2(pdf, ZORVA_IMPORT2_QUEUE_ANNOTS);
    if (pdfOpenImportFileA(pdf, source.c_str(), 0, nullptr) != 0) return false;
    if (pdfImportPage(pdf, 1) <= 0) return false;
    return pdfEndPage(pdf) == -1;
}

// The handles of an imported field's widget kids, in their order.
inline std::vector<uint32_t> KidsOf(void* pdf, uint32_t parent) {
    zorva::FormFields& fields = testsupport::DocOf(pdf).Part<zorva::FormFields>();
    std::vector<uint32_t> out;
    if (zorva::AcroField* rec = fields.FindImportedField(parent))
        for (int32_t kid : rec->kidHandles) out.push_back(static_cast<uint32_t>(kid));
    return out;
}

// The form, written once for the test program and imported into a new
// document for each test.
class ValueForm : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir();
        source_ = dir_->Path("value_form.pdf");
        WriteValueForm(source_);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        doc_ = std::make_unique<testsupport::PdfHandle>(testsupport::Start::kDocument, OutPath());
        pdf = doc_->h;
        ASSERT_TRUE(ImportForm(pdf, source_)) << pdfGetErrorMessage(pdf);
    }
    uint32_t Find(const char* name) {
        const uint32_t h = pdfFindFieldA(pdf, name);
        EXPECT_NE(h, 0u) << name;
        return h;
    }
    const std::string& Source() const { return source_; }
    // Where pdfCloseFile writes the document.
    std::string OutPath() const { return dir_->Path("out.pdf"); }

    void* pdf = nullptr;

private:
    std::unique_ptr<testsupport::PdfHandle> doc_;
    static inline testsupport::TempDir* dir_ = nullptr;
    static inline std::string source_;
};

}  // namespace formtest
