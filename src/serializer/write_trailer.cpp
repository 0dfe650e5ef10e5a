/*
 * Ends the file once the objects are written: either the packer finishes it, or a plain
 * cross-reference table, trailer dictionary and end marker follow.
 */
#include "document/doc.h"
#include "foundation/number_text.h"
#include "foundation/pdf_write.h"
#include "serializer/doc_serializer.h"

namespace zorva {

void DocSerializer::WriteTrailer() {
    if (packer_) {
        const std::string info = infoNum_ != 0 ? IntToStr(infoNum_) + " 0 R" : std::string();
        packer_->Finish(out_, xref_.Count(), IntToStr(catalogNum_) + " 0 R", info, doc_.content.fileId,
                        doc_.output.compressionLevel == 9);
        return;
    }
    // The offset returned here is what startxref must give, since readers find the table through
    // it.
    const int64_t xrefOffset = xref_.WriteTable(out_);
    PdfWriteBytes(out_, "trailer\n");
    IPtr<IPdfDict> trailer = PdfDict();
    trailer->Put("Size", PdfInt(static_cast<int64_t>(xref_.Count())));
    trailer->Put("Root", PdfRef(catalogNum_, 0));
    if (infoNum_ != 0) trailer->Put("Info", PdfRef(infoNum_, 0));
    if (encryptNum_ != 0) trailer->Put("Encrypt", PdfRef(encryptNum_, 0));
    IPtr<IPdfArray> id = PdfArray();
    // Both halves of /ID are equal, as for a file with no later update.
    id->Add(PdfHexStr(doc_.content.fileId));
    id->Add(PdfHexStr(doc_.content.fileId));
    trailer->Put("ID", id);
    trailer->WritePdf(out_);
    PdfWriteBytes(out_, "\nstartxref\n" + IntToStr(xrefOffset) + "\n%%EOF\n");
}

}  // namespace zorva
