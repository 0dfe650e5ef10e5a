/* The public header must compile as C99 and link against the shared library;
   its named constants work in C as they are written. */
#include <stddef.h>
#include <string.h>

#include <zorva.h>

/* Constants usable where C wants integer constant expressions. */
static const int32_t kStyles[] = {ZORVA_FS_WEIGHT(700) | ZORVA_FS_ITALIC, ZORVA_FS_BOLD | ZORVA_FS_UNDERLINE};
/* Enumerators must be integer constant expressions, so this line stops compiling if one of these
   macros turns into a variable or a call. main passes both values on: kTitleKey as the document
   info key, kClaim as the version to set. */
enum { kTitleKey = ZORVA_INFO_TITLE, kClaim = ZORVA_PDFV_PDFA_3B | ZORVA_PDFV_EINVOICE_BASIC };

/* The codes the render, extraction and error exports read keep the values
   hosts pass. */
typedef char kRenderFormats[ZORVA_RENDER_TIFF == 0 && ZORVA_RENDER_JPEG == 1 && ZORVA_RENDER_PNG == 2 &&
                                    ZORVA_RENDER_BMP == 4 && ZORVA_RENDER_TIFF_DEFLATE == 0 &&
                                    ZORVA_RENDER_TIFF_UNCOMPRESSED == 9
                                ? 1
                                : -1];
/* C99 has no static assertion, so an array size stands in for one: a true condition gives char[1],
   a false one char[-1], which a compiler must reject. A typedef reserves no storage, so the checks
   cost nothing at run time. */
typedef char kPixelFormats[ZORVA_PIXFMT_BILEVEL == 0 && ZORVA_PIXFMT_GREY == 1 && ZORVA_PIXFMT_RGB == ZORVA_RAS_RGB &&
                                   ZORVA_PIXFMT_BGR == ZORVA_RAS_BGR && ZORVA_PIXFMT_RGBA == ZORVA_RAS_RGBA &&
                                   ZORVA_PIXFMT_BGRA == ZORVA_RAS_BGRA && ZORVA_PIXFMT_ARGB == ZORVA_RAS_ARGB &&
                                   ZORVA_PIXFMT_ABGR == ZORVA_RAS_ABGR && ZORVA_PIXFMT_GREY_ALPHA == 8 &&
                                   ZORVA_PIXFMT_CMYK == 9 && ZORVA_PIXFMT_CMYKA == 10
                               ? 1
                               : -1];
/* The three values are separate bits, so a host can OR them: 1 | 2 | 16 is 19, and each can still
   be read back. */
typedef char kExtractFlags[ZORVA_PSRTEXT_LEFT_TO_RIGHT == 1 && ZORVA_PSRTEXT_ROWS == 2 && ZORVA_PSRTEXT_LOGICAL == 16
                               ? 1
                               : -1];
typedef char kImportFlags[ZORVA_ERR_UNNUMBERED == 0 && ZORVA_ERRFLAG_IMPORT_NOT_FOUND == 0x20 &&
                                  ZORVA_ERRFLAG_IMPORT_NOT_PDF == 0x02
                              ? 1
                              : -1];

/* The numbered arguments of barcodes, tables, font records, XFA forms and
   reports are integer constant expressions in C. */
typedef char kBarcodeTypes[ZORVA_BARCODE_QR == 58 && ZORVA_BARCODE_CODE128 == 20 && ZORVA_BARCODE_EAN == 13 &&
                                   ZORVA_BARCODE_DATAMATRIX == 71 && ZORVA_BARCODE_QR_LEVEL_Q_3 == 145 &&
                                   ZORVA_BARCODE_HALIGN_CENTER == 2 && ZORVA_BARCODE_VALIGN_BOTTOM == 1 &&
                                   ZORVA_QR_LEVEL_H == 4
                               ? 1
                               : -1];
typedef char kTableCodes[ZORVA_TBL_HALIGN_RIGHT == 2 && ZORVA_TBL_VALIGN_CENTER == 2 &&
                                 ZORVA_TBL_PLACE_RIGHT == 1 && ZORVA_TBL_COLOR_TEXT == 5 &&
                                 ZORVA_TBL_FLAG_KEEP_ASPECT == 8 && ZORVA_TBL_TEXT_ROTATED == 90 &&
                                 ZORVA_TBL_SIDE_TOP == 3 && ZORVA_TBL_ALL == -1
                             ? 1
                             : -1];
typedef char kFontRecordStyles[ZORVA_FNTPUB_BOLD == 1 && ZORVA_FNTPUB_ITALIC == 2 ? 1 : -1];
/* The two error codes are negative, which keeps them apart from results that count from zero
   upwards. */
typedef char kXfaCodes[ZORVA_XFA_RENDER_FIELDS == 1 && ZORVA_XFA_EXPAND_GROW == 1 &&
                               ZORVA_XFA_ERR_NO_TEMPLATE == -2 && ZORVA_XFA_ERR_NO_PAGE_AREA == -7
                           ? 1
                           : -1];
typedef char kReportTargets
    [ZORVA_RPT_EXPORT_PDF == 0 && ZORVA_RPT_EXPORT_XLS == 10 && ZORVA_RPT_EXPORT_CUSTOM == 100 ? 1 : -1];

/* The annotation records keep the layout hosts compile against. */
typedef char kAnnotSize[sizeof(ZorvaAnnot) == 136 ? 1 : -1];
typedef char kAnnotExSize[sizeof(ZorvaAnnotEx) == 440 ? 1 : -1];
/* With pageNum at 128 in a record of 136 bytes, 8 bytes remain from its start to the end. Checking
   an inner offset as well as the size catches two fields that trade places, which leaves the size
   unchanged. */
typedef char kAnnotPage[offsetof(ZorvaAnnot, pageNum) == 128 ? 1 : -1];
typedef char kAnnotExOpen[offsetof(ZorvaAnnotEx, open) == 236 ? 1 : -1];
typedef char kAnnotExLineEnds[offsetof(ZorvaAnnotEx, lineEndStart) == 336 ? 1 : -1];
typedef char kAnnotExInk[offsetof(ZorvaAnnotEx, inkList) == 408 ? 1 : -1];

/* The render record keeps the layout of the rendering exports. */
typedef char kRasterImgSize[sizeof(ZorvaRasterImg) == 240 ? 1 : -1];
typedef char kRasterImgMatrix[offsetof(ZorvaRasterImg, matrix) == 32 ? 1 : -1];
typedef char kRasterImgResult[offsetof(ZorvaRasterImg, resultMatrix) == 80 ? 1 : -1];
typedef char kRasterImgText[offsetof(ZorvaRasterImg, textBytes) == 192 ? 1 : -1];
typedef char kRasterImgPaths[offsetof(ZorvaRasterImg, pathPaintCount) == 204 ? 1 : -1];
typedef char kRasterImgTotal[offsetof(ZorvaRasterImg, textBytesTotal) == 232 ? 1 : -1];
typedef char kAnnotBitmapSize[sizeof(ZorvaAnnotBitmap) == 40 && offsetof(ZorvaAnnotBitmap, buffer) == 8 ? 1 : -1];
typedef char kAnnotBitmapTail[offsetof(ZorvaAnnotBitmap, height) == 28 && offsetof(ZorvaAnnotBitmap, width) == 36 ? 1 : -1];

/* The page cache's tile and buffer records keep their layout. */
typedef char kRasTileSize[sizeof(ZorvaRasTile) == 88 && offsetof(ZorvaRasTile, flags) == 20 ? 1 : -1];
typedef char kRasTileScale[offsetof(ZorvaRasTile, scale) == 36 && offsetof(ZorvaRasTile, tileWidth) == 52 ? 1 : -1];
typedef char kRasInfoSize[sizeof(ZorvaRasInfo) == 48 && offsetof(ZorvaRasInfo, buffer) == 16 ? 1 : -1];
typedef char kRasInfoTail[offsetof(ZorvaRasInfo, stride) == 40 && offsetof(ZorvaRasInfo, width) == 44 ? 1 : -1];
typedef char kRasObjInfo[sizeof(ZorvaRasObjInfo) == 80 && offsetof(ZorvaRasObjInfo, left) == 20 &&
                                 offsetof(ZorvaRasObjInfo, objType) == 64 && offsetof(ZorvaRasObjInfo, handle) == 72
                             ? 1
                             : -1];
typedef char kRasSelPath[sizeof(ZorvaRasSelPath) == 80 && offsetof(ZorvaRasSelPath, left) == 4 ? 1 : -1];
typedef char kRasControl[sizeof(ZorvaRasControl) == 80 && offsetof(ZorvaRasControl, lineWidth) == 8 &&
                                 offsetof(ZorvaRasControl, fillColor) == 20 &&
                                 offsetof(ZorvaRasControl, strokeColor) == 40
                             ? 1
                             : -1];
/* The size is judged only where pointers take 8 bytes. Elsewhere the left side of the || is
   already true and the check passes whatever the record measures. */
typedef char kRasProfiles[sizeof(void*) != 8 || sizeof(ZorvaRasColorProfiles) == 88 ? 1 : -1];

/* The metafile size record: left, top, right, bottom as 32-bit integers. */
typedef char kMetafileRect[sizeof(ZorvaMetafileRect) == 16 && offsetof(ZorvaMetafileRect, top) == 4 &&
                                   offsetof(ZorvaMetafileRect, bottom) == 12
                               ? 1
                               : -1];

/* The option record of choice fields keeps its layout. */
/* The field and signature records keep the layout hosts compile against. */
typedef char kFieldSize[sizeof(ZorvaField) == 144 && offsetof(ZorvaField, fontSize) == 104 ? 1 : -1];
typedef char kFieldTip[offsetof(ZorvaField, toolTipLength) == 140 && offsetof(ZorvaField, checked) == 80 ? 1 : -1];
typedef char kFieldExSize[sizeof(ZorvaFieldEx) == 488 && offsetof(ZorvaFieldEx, borderWidth) == 72 ? 1 : -1];
typedef char kFieldExFont[offsetof(ZorvaFieldEx, fontSize) == 184 && offsetof(ZorvaFieldEx, kids) == 240 ? 1 : -1];
typedef char kFieldExParent[offsetof(ZorvaFieldEx, parent) == 256 && offsetof(ZorvaFieldEx, toolTip) == 288 ? 1 : -1];
typedef char kFieldExSig[offsetof(ZorvaFieldEx, pageIndex) == 340 && offsetof(ZorvaFieldEx, signature) == 352 ? 1 : -1];
typedef char kFieldExTail[offsetof(ZorvaFieldEx, reserved444) == 444 && offsetof(ZorvaFieldEx, value) == 320 ? 1 : -1];
typedef char kSigDictSize[sizeof(ZorvaSigDict) == 184 && offsetof(ZorvaSigDict, changes) == 40 ? 1 : -1];
typedef char kSigDictReason[offsetof(ZorvaSigDict, reason) == 144 && offsetof(ZorvaSigDict, authTime) == 128 ? 1 : -1];
typedef char kSigDictTail[offsetof(ZorvaSigDict, revision) == 160 && offsetof(ZorvaSigDict, version) == 176 ? 1 : -1];
typedef char kDeferredSignSize[sizeof(TDeferredSignParams) == 168 && offsetof(TDeferredSignParams, cleared16) == 16 ? 1 : -1];
typedef char kDeferredSignCleared[offsetof(TDeferredSignParams, cleared32) == 32 && offsetof(TDeferredSignParams, cleared40) == 40 ? 1 : -1];
typedef char kDeferredSignTexts[offsetof(TDeferredSignParams, LocationA) == 64 && offsetof(TDeferredSignParams, ReasonW) == 88 ? 1 : -1];
typedef char kChoiceValueSize[sizeof(TChoiceValueRec) == 56 ? 1 : -1];
typedef char kChoiceValueExp[offsetof(TChoiceValueRec, expValue) == 16 ? 1 : -1];
typedef char kChoiceValueExpLength[offsetof(TChoiceValueRec, expValueLength) == 24 ? 1 : -1];
typedef char kChoiceValueText[offsetof(TChoiceValueRec, text) == 40 ? 1 : -1];
typedef char kChoiceValueTextLength[offsetof(TChoiceValueRec, textLength) == 48 ? 1 : -1];

/* The content walk's records keep the layout hosts compile against. */
typedef char kTextRecordASize[sizeof(ZorvaTextRecordA) == 24 ? 1 : -1];
typedef char kTextRecordWText[offsetof(ZorvaTextRecordW, text) == 8 ? 1 : -1];
typedef char kTextRecordWWidth[offsetof(ZorvaTextRecordW, width) == 20 ? 1 : -1];
typedef char kParseImageSize[sizeof(ZorvaParseImage) == 264 ? 1 : -1];
typedef char kParseImageWidth[offsetof(ZorvaParseImage, width) == 76 ? 1 : -1];
typedef char kParseImageID[offsetof(ZorvaParseImage, imageID) == 168 ? 1 : -1];
/* The table is measured in pointer-sized slots, so the check holds for any pointer width: 63 slots
   are 504 bytes with 8-byte pointers and 252 with 4-byte ones. */
typedef char kParseTableSize[sizeof(ZorvaParseInterface) == 63 * sizeof(void*) ? 1 : -1];
/* Slot 14 starts at byte 112 with 8-byte pointers. A callback inserted before it would shift the
   slot, and hosts already built would have their function called for something else. */
typedef char kParseTableRect[offsetof(ZorvaParseInterface, rectangle) == 14 * sizeof(void*) ? 1 : -1];
typedef char kParseTableText[offsetof(ZorvaParseInterface, showTextArrayW) == 33 * sizeof(void*) ? 1 : -1];
typedef char kParseTableEMC[offsetof(ZorvaParseInterface, endMarkedContent) == 40 * sizeof(void*) ? 1 : -1];
typedef char kTextStackSize[sizeof(ZorvaTextStack) == 336 ? 1 : -1];
typedef char kTextStackText[offsetof(ZorvaTextStack, text) == 208 ? 1 : -1];
typedef char kTextStackRecords[offsetof(ZorvaTextStack, recordsW) == 232 ? 1 : -1];
typedef char kTextStackFont[offsetof(ZorvaTextStack, font) == 248 ? 1 : -1];
typedef char kTextStackSpace[offsetof(ZorvaTextStack, spaceWidth) == 260 ? 1 : -1];

/* The signature has to match the table's rectangle slot. userData is the pointer the host gave to
   pdfParseContent, here the address of an int counter; the casts to void only keep unused
   parameters from raising warnings. */
static void CountRectangle(void* userData, const void* obj, double x, double y, double w, double h) {
    (void)obj;
    (void)x;
    (void)y;
    (void)w;
    (void)h;
    ++*(int*)userData;
}

/* The open page walked by a C host that listens to rectangles only. */
static int WalksRectangles(void* pdf) {
    ZorvaParseInterface table;
    int rectangles = 0;
    /* Clearing the table leaves the other 62 slots null, which tells the walk that this host does
       not listen there. Without it they would hold indeterminate addresses. */
    memset(&table, 0, sizeof table);
    table.rectangle = CountRectangle;
    /* The expected count of 1 comes from the single pdfRectangle call in main, so drawing another
       rectangle before this walk means changing the number. The result -1 is the library's success
       value, not an error. */
    return pdfParseContent(pdf, &rectangles, &table) == -1 && rectangles == 1;
}

/* The open page's one text run walked by a C host, then no more. */
static int WalksTextRuns(void* pdf) {
    ZorvaTextStack stack;
    /* The stack is not cleared here, so pdfInitStack must succeed before the first pdfGetPageText
       reads it. The && chain keeps that order and skips the rest after a failure. */
    int ok = pdfWriteTextA(pdf, "C99", 72, 700) == -1 && pdfInitStack(pdf, &stack) == -1;
    /* "C99" has three characters, hence textLength 3. Element 4 of a PDF text matrix is the
       horizontal translation, so it gives back the x of 72 that the text was written at. */
    ok = ok && pdfGetPageText(pdf, &stack) == -1 && stack.textLength == 3 && stack.tm[4] == 72.0;
    /* pdfGetPageText answers -1 for a run and 0 when none is left. The same stack carries the
       position from call to call, so it must not be initialised again between them. */
    return ok && pdfGetPageText(pdf, &stack) == 0;
}

/* Page 1 rendered into a rasterizer's own BGRA bitmap through the record. */
static int RendersPageOne(void* pdf) {
    ZorvaRasterImg record;
    void* ras = rasCreateRasterizerEx(pdf, 0, 4, 4, ZORVA_RAS_BGRA);
    int ok = ras != 0;
    /* Clear first, then fill in: a memset after the next two lines would wipe the size and the
       matrix again. */
    memset(&record, 0, sizeof record);
    record.structSize = (int32_t)sizeof record;
    /* Elements 0 and 3 set to 1 over a cleared record make the identity matrix 1 0 0 1 0 0, so the
       point (10, 10) stays at (10, 10). */
    record.matrix[0] = record.matrix[3] = 1;
    /* By now the page holds one rectangle and one text run. The rectangle is filled and stroked by
       one operator and counts once, and the text does not count as a path, so pathPaintCount is 1. */
    ok = ok && pdfRenderPage(pdf, pdfGetPageObject(pdf, 1), ras, &record) == -1 && record.pathPaintCount == 1;
    /* This stands outside the ok chain so that the rasterizer is released after a failed render
       too. The call takes the address of the pointer and sets it to null, which the return line
       checks. */
    rasDeleteRasterizer(&ras);
    return ok && ras == 0;
}

/* The content-editing records keep the layout hosts compile against. */
typedef char kPsrOpSize[sizeof(ZorvaContentOp) == 9 ? 1 : -1];
/* The operation records that ops points to are 9 bytes each, with no padding between them: they
   start at bytes 0, 9, 18 and so on. A host that declares a padded record would misread everything
   after the first. */
typedef char kPsrContentOps[offsetof(ZorvaContent, ops) == 8 ? 1 : -1];
typedef char kPsrPathSize[sizeof(ZorvaPathOp) == 56 && offsetof(ZorvaPathOp, evenOdd) == 52 ? 1 : -1];
typedef char kPsrColorSize[sizeof(ZorvaColorOp) == 24 ? 1 : -1];
typedef char kPsrTextSize[sizeof(ZorvaTextOp) == 64 && offsetof(ZorvaTextOp, width) == 60 ? 1 : -1];
typedef char kPsrDetailSize[sizeof(ZorvaTextOpDetail) == 144 && offsetof(ZorvaTextOpDetail, strokeColor) == 112 ? 1 : -1];
typedef char kPsrImageSize[sizeof(ZorvaInlineImageOp) == 112 && offsetof(ZorvaInlineImageOp, width) == 104 ? 1 : -1];
typedef char kPsrMarkedSize[sizeof(ZorvaMarkedContentOp) == 64 && offsetof(ZorvaMarkedContentOp, tag) == 48 ? 1 : -1];
typedef char kPsrFoundSize[sizeof(ZorvaFoundText) == 112 && offsetof(ZorvaFoundText, x) == 84 ? 1 : -1];

/* Page 1 taken apart by a C host: its rectangle is a painted path record. */
static int ParsesPageOne(void* pdf) {
    ZorvaContent content;
    int32_t i;
    int found = 0;
    void* ctx = psrCreateParserContext();
    if (!ctx) return 0;
    /* content has no initial value, so it is read only when the parse reports success. */
    if (psrParsePage(pdf, ctx, NULL, NULL, 1, 0, NULL, &content) == -1)
        for (i = 0; i < content.count; ++i) {
            const ZorvaContentOp* op = &content.ops[i];
            /* The cast alone reads nothing. path may be followed only once the kind test below has
               matched, because data points to a different record for each kind. */
            const ZorvaPathOp* path = (const ZorvaPathOp*)op->data;
            /* The rectangle was drawn at x 10 with width 50, so its box runs from 10 to 60 and x2
               - x1 is exactly 50. */
            if (op->kind == ZORVA_PSR_PATH && path->codeCount == 1 && path->codes[0] == ZORVA_PSR_PATH_RE &&
                path->bbox.x2 - path->bbox.x1 == 50)
                found = 1;
        }
    psrDeleteParserContext(&ctx);
    /* The library's own idea of the text record's size must equal the one this C compiler
       computes, which is fixed at 64 bytes above. */
    return found && ctx == 0 && psrGetOpStructSize(ZORVA_PSR_TEXT) == (int32_t)sizeof(ZorvaTextOp);
}

/* A C host measures a time-stamp request for a SHA-256 digest. */
static int MeasuresTimeStampRequest(void) {
    uint8_t digest[32];
    uint32_t length = 0;
    memset(digest, 0x5A, sizeof digest);
    /* With a null buffer of size 0 the call only measures and stores the length needed. Of the 59
       bytes, 32 are the digest and 27 the encoding around it, so the byte values chosen above do
       not matter. */
    return tsaBuildRequest(digest, sizeof digest, 1, NULL, 0, NULL, 0, &length) == -1 && length == 59;
}

/* The report records keep the layout hosts compile against. */
typedef char kRptErrorInfoSize[sizeof(ZorvaRptErrorInfo) == 596 && offsetof(ZorvaRptErrorInfo, hint) == 340 ? 1 : -1];
typedef char kRptCValueSize[sizeof(ZorvaRptCValue) == 32 && offsetof(ZorvaRptCValue, d) == 16 ? 1 : -1];

/* A C host opens a report definition from memory, runs it and closes it again. */
static int OpensReport(void) {
    static const char kXml[] = "<report name=\"C99\"><bands><band kind=\"title\" height=\"10\"/></bands></report>";
    ZorvaRptErrorInfo info;
    int32_t major = -1, minor = -1, patch = -1;
    void* engine = rptCreateEngineA(NULL, NULL);
    /* The length leaves out the terminating null, which sizeof counts for a char array. */
    void* report = rptOpenReportMem(engine, kXml, (int32_t)(sizeof kXml - 1));
    /* This first definition is expected to be refused: no report comes back and the engine holds
       error 2002. The error is read before the next open, while it is still the last one. */
    int ok = engine != 0 && report == 0 && rptGetLastError(engine, &info) == -1 && info.code == 2002;
    report = rptOpenReportMem(engine, "<report/>", 9);
    ok = ok && report != 0 && rptSetParamInt(report, "n", 1) == -1 && rptGetPageCount(report) == 0;
    /* A report without bands is one empty page. */
    ok = ok && rptRender(report) == -1 && rptGetPageCount(report) == 1;
    /* Closing comes before deleting the engine that opened the report. Here -1 has two meanings:
       success from the close and delete calls, but "no such report" from the page count. */
    ok = ok && rptCloseReport(report) == -1 && rptGetPageCount(report) == -1 && rptDeleteEngine(engine) == -1;
    /* The three numbers start at -1, so a 0 in major or patch proves that the call wrote it. */
    ok = ok && rptGetVersion(&major, &minor, &patch) == -1 && major == 0 && minor == 1 && patch == 0;
    return ok;
}

/* Returns the flags of the newest log entry, or 0 when the log is empty or the entry cannot be
   read. Entries count from 0, so with three of them the newest is number 2. */
static int LastFlags(void* pdf) {
    ZorvaErrLogRecord record;
    int32_t count = pdfGetErrLogMessageCount(pdf);
    memset(&record, 0, sizeof record);
    if (count < 1 || pdfGetErrLogMessage(pdf, count - 1, &record) != -1) return 0;
    return record.errFlags;
}

/* Each step runs only while ok still holds, so the first failure skips the remaining checks but
   still reaches the delete and the exit code 1. The order matters: the walks need the page open,
   while rendering and parsing come after it is ended. */
int main(void) {
    void* pdf = pdfNewPDF();
    int ok = pdf != 0 && pdfCreateNewPDFA(pdf, "") == -1 && pdfHaveOpenDoc(pdf) == -1;
    ok = ok && pdfSetDocInfoA(pdf, kTitleKey, "C99") == -1;
    ok = ok && pdfSetPageFormat(pdf, ZORVA_PAGE_LETTER) == -1 && pdfAppend(pdf) == -1;
    /* US Letter is 8.5 by 11 inches, and at 72 points to the inch that is 612 by 792. */
    ok = ok && pdfGetPageWidth(pdf) == 612.0 && pdfGetPageHeight(pdf) == 792.0;
    /* Success here is a handle of at least 1 rather than -1. The font stays selected for the text
       that WalksTextRuns writes later. */
    ok = ok && pdfSetFontA(pdf, "Helvetica", kStyles[0], 0, 12.0) >= 1;
    ok = ok && pdfSetLineCapStyle(pdf, ZORVA_CAP_ROUND) == -1 && pdfGetLineCapStyle(pdf) == ZORVA_CAP_ROUND;
    /* This one rectangle feeds three later checks: the count in WalksRectangles, pathPaintCount in
       RendersPageOne and the width of 50 in ParsesPageOne. */
    ok = ok && pdfRectangle(pdf, ZORVA_FILL_STROKE, 10, 10, 50, 50) == -1;
    /* Only arguments are reported: the open-page refusal leaves no entry. */
    ok = ok && pdfSetErrorMode(pdf, ZORVA_ERRMODE_ARGUMENT) == -1;
    /* Emptying the log makes the count of 0 on the next line speak for pdfEditPage alone. */
    pdfClearErrorLog(pdf);
    ok = ok && pdfEditPage(pdf, 1) == 0 && pdfGetErrLogMessageCount(pdf) == 0;
    /* A negative line width is a bad argument, so unlike the refusal before it, this one is logged
       and becomes the entry LastFlags reads. */
    ok = ok && pdfSetLineWidth(pdf, -1.0) == 0 && LastFlags(pdf) == ZORVA_ERRFLAG_ARGUMENT;
    ok = ok && WalksRectangles(pdf);
    ok = ok && WalksTextRuns(pdf);
    ok = ok && pdfEndPage(pdf) == -1;
    ok = ok && RendersPageOne(pdf);
    ok = ok && ParsesPageOne(pdf);
    ok = ok && MeasuresTimeStampRequest();
    ok = ok && OpensReport();
    /* PDF/A-3 is built on PDF 1.7, so setting the combined claim makes the plain version read back
       as 1.7. */
    ok = ok && pdfSetPDFVersion(pdf, kClaim) == -1 && pdfGetPDFVersion(pdf) == ZORVA_PDFV_1_7;
    ok = ok && pdfCheckConformance(pdf, ZORVA_CT_PDFUA_1 + 1, 0, 0, 0, 0) == -1;
    pdfDeletePDF(pdf);
    return ok ? 0 : 1;
}
