// The import file at the boundary: opening, reopening and closing it,
// importing its pages, and the settings import reads. The open exports
// answer 0 for success and -1 for failure, the reverse of the others.

#include <string>

#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "document/doc_settings.h"
#include "import/import_state.h"
#include "reader/source_doc.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// The open operations report their own failures; a null path is refused
// before the open import file is touched.
int32_t OpenResult(bool opened) { return opened ? 0 : -1; }

// The export's name comes in as an argument because WithDoc is called from this helper, so the
// name of the enclosing function would not be that of the call the host made.
int32_t OpenImportFile(void* pdf, const char* fileName, const char* password, const char* exportName) {
    return WithDoc(
        pdf, -1,
        [&](TRuzuvAduDoc& doc) {
            // This has to run before BytesFromHost reads the name. The -1 means failure here,
            // while in the closing and importing exports below it means success.
            if (!fileName) return -1;
            return OpenResult(
                ImportStateOf(doc).OpenImportFileWithPwd(BytesFromHost(fileName), BytesFromHost(password)));
        },
        exportName);
}

int32_t OpenImportFileW(void* pdf, const uint16_t* fileName, const char* password, const char* exportName) {
    return WithDoc(
        pdf, -1,
        [&](TRuzuvAduDoc& doc) {
            // As in the byte version, a missing name ends the call before U16FromHost reads it.
            // Only the name is wide; the password stays a byte string in both versions.
            if (!fileName) return -1;
            return OpenResult(
                ImportStateOf(doc).OpenImportFileWithPwdW(U16FromHost(fileName), BytesFromHost(password)));
        },
        exportName);
}

}  // namespace

// The unnamed third parameter is accepted and ignored, so its value makes no difference to the
// result.
ZORVA_API int32_t pdfOpenImportFileA(void* pdf, const char* fileName, int32_t, const char* password) {
    return OpenImportFile(pdf, fileName, password, "pdfOpenImportFileA");
}

ZORVA_API int32_t pdfOpenImportFileW(void* pdf, const uint16_t* fileName, int32_t, const char* password) {
    return OpenImportFileW(pdf, fileName, password, "pdfOpenImportFileW");
}

// Buffer and size go on to OpenImportBufferH as they came; no test for null or for a size of 0 is
// made here.
ZORVA_API int32_t pdfOpenImportBuffer(void* pdf, const void* buffer, uint32_t bufSize) {
    return WithDoc(pdf, -1, [&](TRuzuvAduDoc& doc) {
        return OpenResult(ImportStateOf(doc).OpenImportBufferH(static_cast<const uint8_t*>(buffer), bufSize));
    });
}

// Unlike the open calls above, this one answers through ApiBool, so 0 is the failure. A host that
// tests both kinds the same way gets one of them backwards.
ZORVA_API int32_t pdfReOpenImportFile(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return ApiBool(ImportStateOf(doc).ReOpenImportFileH()); });
}

// The answer is -1 whether or not a file was open. A host that needs to know the difference calls
// pdfCloseImportFileEx.
ZORVA_API int32_t pdfCloseImportFile(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        ImportStateOf(doc).CloseImportInternal();
        return -1;
    });
}

ZORVA_API int32_t pdfCloseImportFileEx(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        ImportState& state = ImportStateOf(doc);
        // This must be read before the close, because the answer is about the state the call found
        // and not the one it leaves behind.
        const bool wasOpen = state.IsOpen();
        state.CloseImportInternal();
        return ApiBool(wasOpen);
    });
}

// The page number is cast to unsigned without a range test, so -1 reaches ImportPageH as
// 4294967295 and the range is left to that method. The result is a number cast to int32_t, not an
// ApiBool answer.
ZORVA_API int32_t pdfImportPage(void* pdf, int32_t page) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return static_cast<int32_t>(ImportStateOf(doc).ImportPageH(static_cast<uint32_t>(page)));
    });
}

ZORVA_API int32_t pdfImportPageEx(void* pdf, int32_t page) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return static_cast<int32_t>(ImportStateOf(doc).ImportPageExOntoCurrentH(static_cast<uint32_t>(page)));
    });
}

ZORVA_API int32_t pdfImportPDFFile(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        constexpr const char* op = "ImportPDFFile";
        ImportState& state = ImportStateOf(doc);
        // This test must stay ahead of the page count, which dereferences ctx.source. Each way to
        // get 0 out of this lambda has its own message, so the host can tell them apart.
        if (!state.IsOpen()) return WrongState(doc, op, "No import file is open!");
        if (state.ctx.source->PageCount() <= 0) return WrongState(doc, op, "The import file has no pages!");
        // Only a result of exactly 0 is turned into an error; any other value goes to the host
        // unchanged.
        const int32_t count = state.ImportWholePDFH();
        // A progress procedure that stopped at once, or pages none of which could be read.
        if (count == 0) return WrongState(doc, op, "No page could be imported!");
        return count;
    });
}

ZORVA_API int32_t pdfImportPendingAnnots(void* pdf, int32_t count) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return ImportStateOf(doc).ImportPendingAnnots(count); });
}

ZORVA_API int32_t pdfImportBookmarks(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return ImportStateOf(doc).ImportBookmarks(); });
}

ZORVA_API int32_t pdfImportCatalogObjects(void* pdf) {
    return WithDoc(pdf, 0,
                   [](TRuzuvAduDoc& doc) { return ApiBool(ImportStateOf(doc).ImportCatalogObjects()); });
}

ZORVA_API int32_t pdfImportOCProperties(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        ImportState& state = ImportStateOf(doc);
        // Without an import file the answer is a plain 0 with no message, unlike pdfImportPDFFile.
        // The -1 below says that a file was open and the import was run, not that it found
        // anything to bring over.
        if (!state.IsOpen()) return 0;
        state.ImportOCPropertiesH();
        return -1;
    });
}

// The index is handed on unshifted, while the page numbers of the two link queries below are
// lowered by one.
ZORVA_API int32_t pdfResolveBookmarkDest(void* pdf, int32_t index) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return ImportStateOf(doc).ResolveBookmarkDestH(index); });
}

// Pages count from 1 at the boundary and from 0 inside, but the link index is not shifted: page 1
// with index 0 asks for link 0 of page 0.
ZORVA_API int32_t pdfGetImportPageLink(void* pdf, int32_t page, int32_t index, double* x1, double* y1,
                                       double* x2, double* y2, int32_t* destPage) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        double a = 0, b = 0, c = 0, d = 0;
        int32_t dest = 0;
        // The host's variables change only for a link that exists.
        if (!ImportStateOf(doc).GetImportPageLink(page - 1, index, a, b, c, d, dest)) return 0;
        // Each output may be null on its own, so a host can ask for the destination page alone.
        if (x1) *x1 = a;
        if (y1) *y1 = b;
        if (x2) *x2 = c;
        if (y2) *y2 = d;
        if (destPage) *destPage = dest;
        return -1;
    });
}

// The page is shifted as in pdfGetImportPageLink, so the same page number serves both calls. Page
// 0 becomes -1 and is passed on.
ZORVA_API int32_t pdfGetImportPageLinkCount(void* pdf, int32_t page) {
    return WithDoc(pdf, 0,
                   [&](TRuzuvAduDoc& doc) { return ImportStateOf(doc).GetImportPageLinkCount(page - 1); });
}

ZORVA_API int32_t pdfSetImportFlags(void* pdf, int32_t flags) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The whole word is replaced, including bits that pdfSetImportFlags2 added. After page
        // mode has been set there, calling this with 0 leaves the first word at 0, so the order of
        // the two calls matters.
        doc.settings.importFlags = flags;
        return -1;
    });
}

// The word may hold more than the host set here, since page mode adds bits. Starting from 0 it
// then reads 0x8FFFFFFE, which is -1879048194 as int32_t, so test single bits and not the sign.
ZORVA_API int32_t pdfGetImportFlags(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return static_cast<int32_t>(doc.settings.importFlags); });
}

// Page mode in the second word also switches the first to page import with
// every import bit; clearing it later leaves the first word as it is.
ZORVA_API int32_t pdfSetImportFlags2(void* pdf, int32_t flags) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.settings.importFlags2 = flags;
        // The mask sets bits 1 to 27 and bit 31, and leaves bit 0 and bits 28 to 30 as they were:
        // a first word of 1 becomes 0x8FFFFFFF. The OR is done unsigned because the mask does not
        // fit in a positive int32_t.
        if (flags & ZORVA_IMPORT2_PAGE_MODE)
            doc.settings.importFlags =
                static_cast<int32_t>(static_cast<uint32_t>(doc.settings.importFlags) | 0x8FFFFFFEu);
        return -1;
    });
}

ZORVA_API int32_t pdfGetImportFlags2(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return static_cast<int32_t>(doc.settings.importFlags2); });
}

ZORVA_API int32_t pdfSetUseGlobalImpFiles(void* pdf, int32_t value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // This setting goes through a DocSetup method, while the neighbouring setters write their
        // field directly.
        doc.Part<DocSetup>().SetUseGlobalImpFiles(value != 0);
        return -1;
    });
}

ZORVA_API int32_t pdfGetUseGlobalImpFiles(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return ApiBool(doc.settings.useGlobalImportFiles); });
}

ZORVA_API int32_t pdfSetUseExactPwd(void* pdf, int32_t value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Any nonzero value counts as true, so a host that sets 1 reads back -1 from the getter.
        doc.settings.useExactPassword = value != 0;
        return -1;
    });
}

ZORVA_API int32_t pdfGetUseExactPwd(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return ApiBool(doc.settings.useExactPassword); });
}

ZORVA_API int32_t pdfSetMetaConvFlags(void* pdf, int32_t flags) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The new word replaces the old one. To add a flag, a host has to read the current word
        // first and pass the combined value.
        doc.settings.metafileFlags = flags;
        return -1;
    });
}

ZORVA_API int32_t pdfGetMetaConvFlags(void* pdf) {
    return WithDoc(pdf, 0,
                   [](TRuzuvAduDoc& doc) { return static_cast<int32_t>(doc.settings.metafileFlags); });
}
