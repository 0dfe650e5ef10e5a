// Printing exports: printer queries through the printer layer, its stores,
// and printing a snapshot of the document, or one page of it, on the CUPS
// default destination.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "capi/export_frame.h"
#include "document/error_codes.h"
#include "foundation/unicode_text.h"
#include "save/close_file.h"
#include "viewer/print_job.h"
#include "viewer/printer.h"
#include "zorva/document.h"
#include "zorva/import.h"
#include "zorva/print.h"

using namespace zorva;

namespace {

// Import flags that make an imported page a page of the document.
constexpr int32_t kImportAsPages = static_cast<int32_t>(0x8FFFFFFEu);

// Results in the document's scratch strings: UTF-8 bytes for A forms,
// decoded to UTF-16 for W forms.
const char* Give(TRuzuvAduDoc& doc, std::string utf8, const char*) {
    // The pointer handed out reaches into results.ansi, so it stays good only until that string is
    // written again or the document goes. A caller that needs two names at once must copy the
    // first.
    doc.results.ansi = std::move(utf8);
    return doc.results.ansi.c_str();
}
// The unnamed last parameter is never read: its type alone picks between the two Give overloads,
// and Getter passes a null cast to the character type it wants.
const uint16_t* Give(TRuzuvAduDoc& doc, const std::string& utf8, const uint16_t*) {
    // The decoded text is stored in the document before its address is taken. A pointer into a
    // local string would dangle as soon as this returned.
    doc.results.wide = u16_from_utf8(utf8);
    return reinterpret_cast<const uint16_t*>(doc.results.wide.c_str());
}

// Runs query inside WithDoc and parks its UTF-8 answer in the document through Give, with null as
// the failure value. The default argument __builtin_FUNCTION() is evaluated where Getter is
// called, so exportName becomes the name of the export itself, not "Getter". A wrapper put between
// the two would change that name.
template <class Ch, class Query>
const Ch* Getter(void* pdf, Query&& query, const char* exportName = __builtin_FUNCTION()) {
    return WithDoc(
        pdf, static_cast<const Ch*>(nullptr),
        [&](TRuzuvAduDoc& doc) { return Give(doc, query(), static_cast<const Ch*>(nullptr)); }, exportName);
}

// Gives the printing steps one way to fail: the reason text goes to Refuse under the name of the
// operation, and callers return the result as their own.
bool PrintFailure(TRuzuvAduDoc& doc, const char* op, const std::string& reason) {
    return Refuse(doc, kErrGeneral, kErrClassState, op, reason);
}

// A temporary file removed when the print call ends, whatever happened.
class TempPdf {
public:
    // An empty path means that nothing is owned yet, so an object dropped before a path was made
    // removes nothing.
    TempPdf() = default;
    // Runs on each early return as well as on success. A std::remove on a name that was reserved
    // but never written merely fails, and its result is ignored.
    ~TempPdf() {
        if (!path.empty()) std::remove(path.c_str());
    }
    // A copy would hold the same path, and the first of the two to be destroyed would delete the
    // file under the other.
    TempPdf(const TempPdf&) = delete;
    TempPdf& operator=(const TempPdf&) = delete;
    std::string path;
};

// The document's print settings as a job sends them; the document keeps
// "no scaling" as a flag, and ranges as pairs.
PrnJobSettings JobSettings(const TRuzuvAduDoc& doc, bool applyPageRanges) {
    // Built afresh for each job from the document's current settings, so changing the job leaves
    // the document as it was.
    PrnJobSettings job;
    job.duplexMode = doc.print.duplexMode;
    job.numCopies = doc.print.copies;
    job.pickTrayByPdfSize = doc.print.pickTrayByPdfSize ? 1 : 0;
    job.printScaling = doc.print.printScalingNone ? 1 : 0;
    for (const auto& [first, last] : doc.print.pageRanges) {
        // Pairs are laid flat, first then last: the ranges 2-5 and 8-8 become 2, 5, 8, 8. The list
        // therefore has an even length, and its order is that of the document's ranges.
        job.pageRanges.push_back(CheckedCast<uint32_t>(first));
        job.pageRanges.push_back(CheckedCast<uint32_t>(last));
    }
    // True for the whole document and false for a single page. The one-page file holds just that
    // page, so ranges counted in the document's page numbers would not fit it.
    job.applyPageRanges = applyPageRanges;
    return job;
}

// Ends a page that is still being written, so that the snapshot is taken with no page open. A
// negative currentPage means there is none to end. The page is not opened again after printing, so
// a caller that prints in mid-page must start or reopen one before drawing on.
void CloseOpenPage(TRuzuvAduDoc& doc) {
    if (doc.content.open && doc.content.currentPage >= 0) doc.EndPage();
}

// Writes the document as it is into a new temporary PDF; false with the
// reason, and no file left, when any step fails.
bool SnapshotToTempPdfFile(TRuzuvAduDoc& doc, TempPdf& file, std::string& why) {
    // The whole PDF is held in memory first, so a document that cannot be written fails before a
    // temporary name is made.
    std::vector<uint8_t> bytes;
    // An empty buffer counts as a failure even when SnapshotToBuffer reports success, since it
    // would send an empty file to the printer.
    if (!SnapshotToBuffer(doc, bytes, &why) || bytes.empty()) {
        // Keeps a more precise reason if one was given, and makes sure that the caller never
        // reports a blank one.
        if (why.empty()) why = "the document could not be written";
        return false;
    }
    // The name goes straight into the caller's TempPdf, which owns the file from here on. The
    // returns below can leave a partly written file behind, because that object removes it.
    if (!MakeTempPdfPath(file.path, &why)) return false;
    std::FILE* out = std::fopen(file.path.c_str(), "wb");
    if (!out) {
        why = "cannot open \"" + file.path + "\": " + std::strerror(errno);
        return false;
    }
    // A short count means that not all bytes were taken, for instance on a full disk. The file is
    // still closed below, so the handle does not leak.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // Saved now because fclose may set errno itself and hide the number that belongs to the write.
    const int writeError = errno;
    // fwrite may only have filled the stream's buffer. The last bytes can reach the disk during
    // fclose, so its failure means an incomplete file even when the count above was right.
    if (std::fclose(out) != 0) ok = false;
    if (!ok) why = "cannot write \"" + file.path + "\": " + std::strerror(writeError ? writeError : errno);
    return ok;
}

// Both print paths end here. The caller's TempPdf removes the file at path soon after this
// returns, so CupsSubmitPdfFile has to be finished with it by then.
bool Submit(TRuzuvAduDoc& doc, const char* op, const std::string& path, const std::string& title,
            const PrnJobSettings& settings) {
    std::string why;
    if (CupsSubmitPdfFile(path, title, settings, &why)) return true;
    return PrintFailure(doc, op, why);
}

bool PrintWholeDocToCups(TRuzuvAduDoc& doc, const std::string& title) {
    constexpr const char* op = "PrintPDFFile";
    // Tested before anything else, so a call without an open document closes no page and writes no
    // file.
    if (!doc.content.open) return RefuseNoDocument(doc, op);
    SaveOperation saving(op);
    // Has to come before the snapshot, which would otherwise be taken with a page still open.
    CloseOpenPage(doc);
    // Declared in this scope so that the file outlives Submit and is removed on every way out.
    TempPdf snapshot;
    std::string why;
    if (!SnapshotToTempPdfFile(doc, snapshot, why)) return PrintFailure(doc, op, why);
    // The document's page ranges go along with the job, as the snapshot holds all its pages under
    // the same numbers.
    return Submit(doc, op, snapshot.path, title, JobSettings(doc, true));
}

// Copies page of the snapshot into its own file through the import exports.
bool ExtractPage(const std::string& snapshot, int32_t page, const std::string& onePage, std::string& why) {
    // Works on a second, separate document, so the one being printed is not changed by the import.
    // That document is released at the end whether or not the copy worked.
    void* single = pdfNewPDF();
    if (!single) {
        why = "no document for the page";
        return false;
    }
    // The steps depend on each other in this order, and && stops at the first that fails. Success
    // is not told alike: pdfOpenImportFileA answers 0, pdfImportPage at least 1, and the others a
    // nonzero value. pdfCloseFile belongs in the test, since the one-page file is not complete
    // until it succeeds.
    const bool ok = pdfCreateNewPDFA(single, onePage.c_str()) != 0 &&
                    pdfSetImportFlags(single, kImportAsPages) &&
                    pdfOpenImportFileA(single, snapshot.c_str(), 0, nullptr) == 0 &&
                    pdfImportPage(single, page) >= 1 && pdfCloseFile(single) != 0;
    if (!ok) {
        // Read before the document is freed, because the message is asked of that document; the
        // next statement copies it into why.
        const char* message = pdfGetErrorMessage(single);
        why = "page " + std::to_string(page) + " could not be copied" +
              (message && *message ? std::string(": ") + message : std::string());
    }
    pdfFreePDF(single);
    pdfDeletePDF(single);
    return ok;
}

// Takes two temporary files: a snapshot of the whole document, then the wanted page imported from
// it into a file of its own. Pages count from 1, so with five pages 1 to 5 are accepted, while 0
// and 6 are refused before the open page is closed.
bool PrintOnePageToCups(TRuzuvAduDoc& doc, int32_t page, const std::string& title) {
    constexpr const char* op = "PrintPage";
    if (!doc.content.open) return RefuseNoDocument(doc, op);
    // Checked before anything is written, so a wrong number leaves no file.
    if (page <= 0 || static_cast<size_t>(page) > doc.content.pages.size()) return RefusePage(doc, op);
    SaveOperation saving(op);
    CloseOpenPage(doc);
    TempPdf snapshot;
    std::string why;
    if (!SnapshotToTempPdfFile(doc, snapshot, why)) return PrintFailure(doc, op, why);
    // Declared after snapshot, so it is removed first; both files stay in place until Submit has
    // returned.
    TempPdf onePage;
    // ExtractPage needs the path that MakeTempPdfPath fills in, so it runs second. Whichever of
    // them fails has put its reason in why.
    if (!MakeTempPdfPath(onePage.path, &why) || !ExtractPage(snapshot.path, page, onePage.path, why))
        return PrintFailure(doc, op, why);
    return Submit(doc, op, onePage.path, title, JobSettings(doc, false));
}

// Serves both text forms: Text is char or uint16_t, and Utf8Text brings either to UTF-8 before
// PrnSetup sees it. A refusal by PrnSetup is told on the document and answered with 0.
template <class Text>
int32_t SetupPrinter(void* pdf, const Text* printer, int32_t setting, int32_t value,
                     const char* exportName = __builtin_FUNCTION()) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            if (PrnSetup(Utf8Text(printer), setting, value)) return 1;
            RefuseEmpty(doc, "SetupPrinter");
            return 0;
        },
        exportName);
}

template <class Text>
int32_t PrintPage(void* pdf, int32_t page, const Text* title, const char* exportName = __builtin_FUNCTION()) {
    return WithDoc(
        pdf, 0, [&](TRuzuvAduDoc& doc) { return ApiBool(PrintOnePageToCups(doc, page, Utf8Text(title))); },
        exportName);
}

template <class Text>
int32_t PrintPdfFile(void* pdf, const Text* title, const char* exportName = __builtin_FUNCTION()) {
    return WithDoc(
        pdf, 0, [&](TRuzuvAduDoc& doc) { return ApiBool(PrintWholeDocToCups(doc, Utf8Text(title))); },
        exportName);
}

}  // namespace

ZORVA_API const char* pdfGetDefaultPrinterNameA(void* pdf) { return Getter<char>(pdf, PrnGetDefaultPrinter); }
ZORVA_API const uint16_t* pdfGetDefaultPrinterNameW(void* pdf) {
    return Getter<uint16_t>(pdf, PrnGetDefaultPrinter);
}
ZORVA_API const char* pdfGetDefaultPrinterName(void* pdf) { return Getter<char>(pdf, PrnGetDefaultPrinter); }

ZORVA_API const char* pdfGetPrinterNamesA(void* pdf) { return Getter<char>(pdf, PrnGetPrinterNames); }
ZORVA_API const uint16_t* pdfGetPrinterNamesW(void* pdf) { return Getter<uint16_t>(pdf, PrnGetPrinterNames); }
ZORVA_API const char* pdfGetPrinterNames(void* pdf) { return Getter<char>(pdf, PrnGetPrinterNames); }

// Runs the same query as pdfGetPrinterNames. The list is asked for anew on each call, so there is
// no older list to tell it from.
ZORVA_API const char* pdfGetLatestPrinterNamesA(void* pdf) { return Getter<char>(pdf, PrnGetPrinterNames); }
ZORVA_API const uint16_t* pdfGetLatestPrinterNamesW(void* pdf) {
    return Getter<uint16_t>(pdf, PrnGetPrinterNames);
}
ZORVA_API const char* pdfGetLatestPrinterNames(void* pdf) { return Getter<char>(pdf, PrnGetPrinterNames); }

// The lambda holds the host's pointer by reference and converts it inside WithDoc. That is enough
// because Getter runs the query before it returns.
ZORVA_API const char* pdfGetPrinterBinsA(void* pdf, const char* printer) {
    return Getter<char>(pdf, [&] { return PrnGetPrinterBins(Utf8Text(printer)); });
}
ZORVA_API const uint16_t* pdfGetPrinterBinsW(void* pdf, const uint16_t* printer) {
    return Getter<uint16_t>(pdf, [&] { return PrnGetPrinterBins(Utf8Text(printer)); });
}
ZORVA_API const char* pdfGetPrinterBins(void* pdf, const char* printer) {
    return Getter<char>(pdf, [&] { return PrnGetPrinterBins(Utf8Text(printer)); });
}

ZORVA_API const char* pdfGetPrinterMediaTypesA(void* pdf, const char* printer) {
    return Getter<char>(pdf, [&] { return PrnGetPrinterMediaTypes(Utf8Text(printer)); });
}
ZORVA_API const uint16_t* pdfGetPrinterMediaTypesW(void* pdf, const uint16_t* printer) {
    return Getter<uint16_t>(pdf, [&] { return PrnGetPrinterMediaTypes(Utf8Text(printer)); });
}
ZORVA_API const char* pdfGetPrinterMediaTypes(void* pdf, const char* printer) {
    return Getter<char>(pdf, [&] { return PrnGetPrinterMediaTypes(Utf8Text(printer)); });
}

ZORVA_API const char* pdfGetPrinterDevModeToStringA(void* pdf, const char* printer) {
    return Getter<char>(pdf, [&] { return PrnGetDevModeHex(Utf8Text(printer)); });
}
ZORVA_API const uint16_t* pdfGetPrinterDevModeToStringW(void* pdf, const uint16_t* printer) {
    return Getter<uint16_t>(pdf, [&] { return PrnGetDevModeHex(Utf8Text(printer)); });
}
ZORVA_API const char* pdfGetPrinterDevModeToString(void* pdf, const char* printer) {
    return Getter<char>(pdf, [&] { return PrnGetDevModeHex(Utf8Text(printer)); });
}

ZORVA_API const char* pdfNewCustomPrinterA(void* pdf, const char* name) {
    return Getter<char>(pdf, [&] { return PrnNewCustomPrinter(Utf8Text(name)); });
}
ZORVA_API const uint16_t* pdfNewCustomPrinterW(void* pdf, const uint16_t* name) {
    return Getter<uint16_t>(pdf, [&] { return PrnNewCustomPrinter(Utf8Text(name)); });
}
ZORVA_API const char* pdfNewCustomPrinter(void* pdf, const char* name) {
    return Getter<char>(pdf, [&] { return PrnNewCustomPrinter(Utf8Text(name)); });
}

ZORVA_API int32_t pdfSetPrinterDevModeFromString(void* pdf, const char* devMode) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (PrnSetDevModeFromHex(BytesFromHost(devMode))) return 1;
        Refuse(doc, kErrInvalidValue, kErrClassArgument, "SetPrinterDevModeFromString",
               "the device mode must be a non-empty, even number of hexadecimal digits");
        return 0;
    });
}

ZORVA_API int32_t pdfSetupPrinterA(void* pdf, const char* printer, int32_t setting, int32_t value) {
    return SetupPrinter(pdf, printer, setting, value);
}
ZORVA_API int32_t pdfSetupPrinterW(void* pdf, const uint16_t* printer, int32_t setting, int32_t value) {
    return SetupPrinter(pdf, printer, setting, value);
}
ZORVA_API int32_t pdfSetupPrinter(void* pdf, const char* printer, int32_t setting, int32_t value) {
    return SetupPrinter(pdf, printer, setting, value);
}

ZORVA_API int32_t pdfNewInternalPrinterObject(void* pdf, int32_t value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc&) { return PrnNewInternal(value); });
}

// A document handle that does not resolve is answered with -1 here, apart from the 0 given as the
// general failure value.
ZORVA_API int32_t pdfRequestPrinterStatus(void* pdf, int32_t value) {
    return WithDoc(pdf, 0, OnBadHandle{-1}, [&](TRuzuvAduDoc&) { return PrnStatus(value); });
}

ZORVA_API int32_t pdfPrintPageA(void* pdf, int32_t page, const char* title) {
    return PrintPage(pdf, page, title);
}
ZORVA_API int32_t pdfPrintPageW(void* pdf, int32_t page, const uint16_t* title) {
    return PrintPage(pdf, page, title);
}

// The second argument is accepted but not read, so it has no influence on the job.
ZORVA_API int32_t pdfPrintPDFFileA(void* pdf, void*, const char* title) { return PrintPdfFile(pdf, title); }
ZORVA_API int32_t pdfPrintPDFFileW(void* pdf, void*, const uint16_t* title) {
    return PrintPdfFile(pdf, title);
}

ZORVA_API const char* pdfGetPrintPreviewBitmapToStringA(void*, const char*) { return nullptr; }
ZORVA_API const uint16_t* pdfGetPrintPreviewBitmapToStringW(void*, const uint16_t*) { return nullptr; }
ZORVA_API const char* pdfGetPrintPreviewBitmapToString(void*, const char*) { return nullptr; }
