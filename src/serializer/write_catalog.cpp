#include "document/doc.h"
#include "foundation/pdf_write.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

const char* VersionText(int index) {
    static const char* const kVersions[] = {"1.0", "1.1", "1.2", "1.3", "1.4", "1.5", "1.6", "1.7", "2.0"};
    return index >= 0 && index <= 8 ? kVersions[index] : "1.7";
}

// A packed file needs 1.5 at least, which an unset version also gets.
const char* PackedVersionText(int index) {
    return index == 6 ? "1.6" : index == 7 ? "1.7" : index >= 8 ? "2.0" : "1.5";
}

}  // namespace

void DocSerializer::WriteHeader() {
    const int version = doc_.output.pdfVersion;
    PdfWriteBytes(
        out_, std::string("%PDF-") + (packer_ ? PackedVersionText(version) : VersionText(version)) + "\n");
    // A comment of bytes above 127 tells transfer tools the file is binary.
    PdfWriteBytes(out_, std::string("%\xE2\xE3\xCF\xD3\n"));
    WriteHeaderComments();
    WritePSXObjects();
}

void DocSerializer::WriteCatalog() {
    IPtr<IPdfDict> catalog = PdfDict();
    catalog->Put("Type", PdfNameObj("Catalog"));
    catalog->Put("Pages", PdfRef(pagesNum_, 0));
    if (!psNums_.empty()) {
        IPtr<IPdfArray> ps = PdfArray();
        for (uint32_t num : psNums_) ps->Add(PdfRef(num, 0));
        catalog->Put("ZorvaPSXObjects", ps);
    }
    // /Outlines
    if (outlineRootNum_ != 0) catalog->Put("Outlines", PdfRef(outlineRootNum_, 0));
    if (!threadNums_.empty()) {
        IPtr<IPdfArray> threads = PdfArray();
        for (uint32_t num : threadNums_) threads->Add(PdfRef(num, 0));
        catalog->Put("Threads", threads);
    }
    if (acroFormNum_ != 0) catalog->Put("AcroForm", PdfRef(acroFormNum_, 0));

    // /StructTreeRoot and /MarkInfo
    AddCatalogStructure(catalog);
    if (IPtr<IPdfDict> oc = BuildOCProperties()) catalog->Put("OCProperties", oc);

    // /Names, /PageLabels, /Lang, /PageLayout, /PageMode, /ViewerPreferences
    AddCatalogNavigation(*catalog);
    if (IPtr<IPdfObj> dparts = BuildDPartRoot()) catalog->Put("DPartRoot", dparts);
    if (IPtr<IPdfDict> collection = BuildCollection()) catalog->Put("Collection", collection);
    AddCatalogConformance(*catalog);
    AddCatalogDecorations(*catalog);
    // /OpenAction and /AA
    AddCatalogActions(*catalog);
    AddCatalogCustomEntries(*catalog);

    WriteObj(catalogNum_, catalog);
}

}  // namespace zorva
