// The appended-update writer over hostile base files: an annotation added to
// the first and the last page, a new object staged, the update built. A
// base the writer takes must come out unchanged at the front of the update,
// and the updated file must load without repair, with the new objects in
// place. Page counts are not compared: over a damaged base the reader's
// recovery decides what counts as a page, and a page that gains /Annots
// may count differently.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "foundation/byte_stream.h"
#include "foundation/pdf_object.h"
#include "reader/incremental_update.h"
#include "reader/source_doc.h"

namespace {

using namespace zorva;

IPtr<IPdfDict> Annot() {
    IPtr<IPdfDict> a = PdfDict();
    a->Put("Type", PdfNameObj("Annot"));
    a->Put("Subtype", PdfNameObj("Text"));
    IPtr<IPdfArray> rect = PdfArray();
    for (int v : {10, 10, 30, 30}) rect->Add(PdfInt(v));
    a->Put("Rect", rect);
    a->Put("Contents", PdfLitStr("note"));
    return a;
}

void CheckUpdated(const std::string& out, uint32_t annot, uint32_t extra) {
    PdfSourceDoc doc(IPtr<IPdfStream>(new MemoryViewStream(out.data(), out.size())), std::string(), false);
    if (!doc.usable || doc.repaired) __builtin_trap();
    doc.PageCount();
    IPtr<IPdfDict> a = DynamicIPtrCast<IPdfDict>(doc.Resolve(annot));
    if (!a || !a->Get("P")) __builtin_trap();
    if (!DynamicIPtrCast<IPdfDict>(doc.Resolve(extra))) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        PdfIncrementalUpdate update;
        if (!update.Begin(bytes)) return 0;
        const int32_t pages = update.base->PageCount();
        uint32_t annot = 0;
        for (int32_t page : {0, pages - 1}) {
            if (const uint32_t num = update.AppendPageAnnot(page, Annot())) annot = num;
        }
        IPtr<IPdfDict> extra = PdfDict();
        extra->Put("Producer", PdfLitStr("update"));
        const uint32_t extraNum = update.AllocObjNum();
        if (extraNum == 0 || !update.PutObject(extraNum, extra)) return 0;
        const std::string out = update.Build();
        if (out.empty()) return 0;
        if (out.size() <= bytes.size() || out.compare(0, bytes.size(), bytes) != 0) __builtin_trap();
        if (annot != 0) CheckUpdated(out, annot, extraNum);
    } catch (const std::bad_alloc&) {
        // Out of memory is the fuzzer's to report, through its own limit.
    }
    return 0;
}
