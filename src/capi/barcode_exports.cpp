// Barcode exports: the 112-byte host record, the insertion of linear
// symbols into the current surface, and the data text of barcode fields.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "capi/export_frame.h"
#include "capi/text_checks.h"
#include "document/error_codes.h"
#include "document/field_descriptors.h"
#include "drawing/barcode_dispatch.h"
#include "drawing/barcode_draw.h"
#include "drawing/matrix_draw.h"
#include "drawing/placeholder_symbols.h"
#include "drawing/qr_encode.h"
#include "forms/field_identity.h"
#include "forms/form_fields.h"
#include "zorva/pdf.h"

using namespace zorva;

// Turns C API calls into drawn barcodes and hands a barcode field's stored text back to the host.
// The insert exports end in one shared routine that checks the record, the box and the data before
// it branches to the two-dimensional symbols or to the linear encoder. The string exports get
// there by filling a default record first. Records cross the API boundary as raw memory, so the
// assertions here pin their sizes and offsets; the code that writes defaults relies on the same
// offsets as plain numbers. Text read from a field stays in buffers that belong to its document,
// and the host receives pointers into them.
static_assert(sizeof(ZorvaBarcodeParams) == 112);
static_assert(offsetof(ZorvaBarcodeParams, structSize) == 0);
static_assert(offsetof(ZorvaBarcodeParams, barcodeType) == 4);
static_assert(offsetof(ZorvaBarcodeParams, reserved1) == 8);
static_assert(offsetof(ZorvaBarcodeParams, data) == 16);
static_assert(offsetof(ZorvaBarcodeParams, reserved2) == 28);
static_assert(offsetof(ZorvaBarcodeParams, reserved3) == 40);
static_assert(offsetof(ZorvaBarcodeParams, option1) == 44);
static_assert(offsetof(ZorvaBarcodeParams, option2) == 48);
static_assert(offsetof(ZorvaBarcodeParams, text2) == 64);
static_assert(offsetof(ZorvaBarcodeParams, reserved4) == 72);
static_assert(offsetof(ZorvaBarcodeParams, reserved5) == 76);
static_assert(offsetof(ZorvaBarcodeParams, reserved6) == 84);
static_assert(sizeof(ZorvaBarcodeFieldInfo) == 72);
static_assert(offsetof(ZorvaBarcodeFieldInfo, structSize) == 0);
static_assert(offsetof(ZorvaBarcodeFieldInfo, dataA) == 8);
static_assert(offsetof(ZorvaBarcodeFieldInfo, dataW) == 16);

namespace zorva {

// The data text stored for a barcode field; false when it has none.
bool GetBarcodeCaptionH(TRuzuvAduDoc& doc, uint32_t field, std::string& text) {
    // A caption stored as an empty string counts as no caption, and text keeps its old content
    // whenever the result is false.
    const auto& captions = doc.Part<FormFields>().barcodeCaptions;
    const auto found = captions.find(field);
    if (found == captions.end() || found->second.empty()) return false;
    text = found->second;
    return true;
}

}  // namespace zorva

namespace {

// Inserting reports success as 0 and failure as -1. The record initialiser and the field query
// below do the reverse, with -1 for success and 0 for failure, so the two conventions must not be
// mixed.
constexpr int32_t kInserted = 0;
constexpr int32_t kNotInserted = -1;
constexpr uint32_t kRecordSize = sizeof(ZorvaBarcodeParams);
constexpr int32_t kQrMaxVersion = 40;
constexpr int32_t kPdf417MaxColumns = 30;

// Writes value at offset when it lies wholly within the first size bytes.
template <class T>
void PutWithin(void* record, uint32_t size, size_t offset, T value) {
    // With a size of 30, a float at offset 28 would end at 32 and is skipped, while an int32_t at
    // offset 8 ends at 12 and is written. Copying bytes lets this work on an untyped record that
    // may be shorter than the full struct.
    if (offset + sizeof value <= size) std::memcpy(static_cast<char*>(record) + offset, &value, sizeof value);
}

// The defaults that lie wholly within the first size bytes; a record
// shorter than its own size field gets back as many bytes of it as it has.
void Defaults(void* record, uint32_t size) {
    // Clearing comes first, so a default that does not fit leaves zeros behind, as do the fields
    // with no default here: the type, both text pointers and option2. The size arrives by value,
    // so it outlives the clearing even when it was read from this very record.
    std::memset(record, 0, size);
    std::memcpy(record, &size, size < sizeof size ? size : sizeof size);
    // These offsets repeat the ones asserted at the top of the file; a change to the record's
    // layout has to be made in both places.
    PutWithin<int32_t>(record, size, 8, -15);
    PutWithin<float>(record, size, 28, 4.0f);
    PutWithin<float>(record, size, 40, 0.7f);
    PutWithin<int32_t>(record, size, 44, -1);
    PutWithin<float>(record, size, 72, 1.0f);
    PutWithin<int32_t>(record, size, 76, -1);
    PutWithin<int32_t>(record, size, 84, 50);
}

// Reports the error and yields the failure code in one step, so a check can return its result
// directly.
int32_t Refused(TRuzuvAduDoc& doc, std::string_view op, std::string_view reason) {
    Refuse(doc, kErrInvalidValue, kErrClassArgument, op, reason);
    return kNotInserted;
}

// A placeholder fails only without a surface to draw on.
MatrixRefusal Placed(bool drawn) { return drawn ? MatrixRefusal::kNone : MatrixRefusal::kNoSurface; }

// The two-dimensional and placeholder symbols, with the record's options
// as the type codes read them.
int32_t InsertMatrix(TRuzuvAduDoc& doc, std::string_view op, const ZorvaBarcodeParams& rec, const std::string& data,
                     int32_t hAlign, int32_t vAlign, double x, double y, double width, double height) {
    const int32_t type = rec.barcodeType;
    ModulePlacement place;
    place.hAlign = hAlign;
    place.vAlign = vAlign;
    MatrixRefusal why = MatrixRefusal::kNone;
    int32_t qrVersion = -1;
    switch (type) {
        case 55: case 56: case 84: case 106: case 108: {
            // The default option1 of -1 becomes level 0, and a value such as 12 becomes 8, so an
            // out-of-range level is never refused. Columns are treated differently: above 30 is an
            // error, while anything below 1 is passed on as 0.
            const int32_t level = std::clamp(rec.option1, 0, 8);
            if (rec.option2 > kPdf417MaxColumns)
                return Refused(doc, op,
                               "PDF417 takes 1 to 30 data columns, not " + std::to_string(rec.option2));
            // Without data the symbol holds two codewords; with only two
            // more to correct them none of the column counts tried for the
            // box makes the three rows a symbol needs.
            if (data.empty() && level == 0 && rec.option2 < 1)
                return Refused(doc, op,
                               "PDF417 without data needs error correction level 1 or more, or 1 column");
            why = DrawPDF417Barcode(doc, data, rec.option2 < 1 ? 0 : rec.option2, level, place, x, y, width,
                                    height);
            break;
        }
        case 58: case 104: {
            // Options 1 to 4 map to levels 0 to 3, so 3 gives 2. Anything else, including the
            // default -1, gives level 1.
            const int32_t level = rec.option1 >= 1 && rec.option1 <= 4 ? rec.option1 - 1 : 1;
            if (rec.option2 > kQrMaxVersion)
                return Refused(doc, op,
                               "QR Code versions run from 1 to 40, not " + std::to_string(rec.option2));
            // The default option2 of 0 becomes -1, which leaves the version open; 1 to 40 asks for
            // exactly that version.
            qrVersion = rec.option2 < 1 ? -1 : rec.option2;
            why = DrawQRBarcode(doc, data, level, qrVersion, -1, place, x, y, width, height);
            // A data failure at a requested version has two possible causes. Encoding again at the
            // same level with the version left open tells them apart: if that works, only the
            // chosen version was too small and the message says so; otherwise the general message
            // at the end applies. The matrix produced here is thrown away.
            if (why == MatrixRefusal::kData && qrVersion > 0) {
                QRMatrix fits;
                if (QREncode(data, level, -1, -1, fits))
                    return Refused(doc, op, "the data does not fit QR Code version " + std::to_string(qrVersion));
            }
            break;
        }
        // These types use a fixed level 2 and an open version, so option1 and option2 are not
        // consulted.
        case 97: case 143: case 145:
            why = DrawQRBarcode(doc, data, 2, -1, -1, place, x, y, width, height);
            break;
        case 71: case 102:
            why = DrawDataMatrixBarcode(doc, data, place, x, y, width, height);
            break;
        case 92: case 112:
            why = DrawAztecBarcode(doc, data, place, x, y, width, height);
            break;
        case 128: {
            // The text has to yield a single byte value before anything is drawn; when it does
            // not, the reason comes from the same data check that Insert runs.
            uint8_t value = 0;
            if (!AztecRuneValue(data, value)) return Refused(doc, op, BarcodeDataRefusal(type, data));
            why = DrawAztecRune(doc, value, place, x, y, width, height);
            break;
        }
        case 57:
            why = Placed(DrawMaxicodeStandin(doc, data, x, y, width, height));
            break;
        case 115:
            why = Placed(DrawDotCodeStandin(doc, data, x, y, width, height));
            break;
        case 141:
            why = Placed(DrawCodeOneStandin(doc, data, x, y, width, height));
            break;
        case 144:
            why = Placed(DrawUltracodeStandin(doc, data, x, y, width, height));
            break;
        // Insert has already turned away types of unknown family, so this catches a type that is
        // classed as a matrix symbol but has no case above. A new matrix type needs a case here as
        // well as its family.
        default:
            return Refused(doc, op, "unknown barcode type " + std::to_string(type));
    }
    // A missing surface is reported through its own routine, not as an invalid value. Only a data
    // failure leaves the switch and reaches the message below it.
    switch (why) {
        case MatrixRefusal::kNone: return kInserted;
        case MatrixRefusal::kNoSurface: RefuseNoPage(doc, op); return kNotInserted;
        case MatrixRefusal::kNoRoom: return Refused(doc, op, "The box has no room for the symbol!");
        case MatrixRefusal::kData: break;
    }
    return Refused(doc, op, "the data cannot be encoded as " + std::string(BarcodeSymbologyName(type, data)));
}

// The order of the checks matters. The size is tested before any other field is read, since a
// shorter record might not contain them, and the data pointer before a string is built from it.
// Numbers, box and type follow, and the surface is checked only once these arguments have passed.
int32_t Insert(TRuzuvAduDoc& doc, std::string_view op, const ZorvaBarcodeParams* rec, int32_t hAlign,
               int32_t vAlign, double x, double y, double width, double height) {
    if (!rec) return Refused(doc, op, "The barcode record is missing!");
    if (rec->structSize != kRecordSize) return Refused(doc, op, "The barcode record must be 112 bytes!");
    if (!rec->data) return Refused(doc, op, "The barcode data is missing!");
    if (!CheckTextNumbers(doc, op, x, y, width, height)) return kNotInserted;
    // An empty box would squeeze the symbol to nothing, a negative one mirror it.
    if (!(width > 0) || !(height > 0))
        return Refused(doc, op, "the box must have a width and a height above 0");
    const int32_t type = rec->barcodeType;
    const BarcodeFamily family = BarcodeFamilyOf(type);
    if (family == BarcodeFamily::kUnknown)
        return Refused(doc, op, "unknown barcode type " + std::to_string(type));
    if (!CheckFlowSurface(doc, op)) return kNotInserted;
    // The copy ends at the first zero byte, so data cannot carry embedded zeros.
    const std::string data(rec->data);
    if (const std::string why = BarcodeDataRefusal(type, data); !why.empty()) return Refused(doc, op, why);
    // Matrix symbols leave here, so text2 matters only to the linear path below, while the
    // alignments matter only to the matrix path.
    if (family == BarcodeFamily::kMatrix) return InsertMatrix(doc, op, *rec, data, hAlign, vAlign, x, y, width, height);
    // A null text2 is allowed and means empty; building a string straight from a null pointer
    // would be undefined.
    const std::string text2 = rec->text2 ? std::string(rec->text2) : std::string();
    const LinearBarcode code = EncodeLinearBarcode(type, data, text2);
    // For types 130 to 139 the symbology named in the error is looked up with text2 instead of
    // data.
    const bool composite = type >= 130 && type <= 139;
    const std::string reason =
        "the data cannot be encoded as " + std::string(BarcodeSymbologyName(type, composite ? text2 : data));
    if (!code.ok) return Refused(doc, op, reason);
    // A symbol the encoder accepts but that has no modules (an empty KIX
    // or Codabar text) is just as undrawable.
    if (!DrawLinearBarcode(doc, code, x, y, width, height)) return Refused(doc, op, reason);
    return kInserted;
}

// Builds a full-size default record, so it passes the size check in Insert, and replaces only the
// type, the data and reserved5. Options therefore keep their defaults: a type 58 symbol gets level
// 1 and an open version. The record merely borrows the data pointer, which has to stay valid until
// the call returns.
int32_t InsertStr(void* pdf, int32_t hAlign, int32_t vAlign, int32_t type, const char* data, int32_t reserved5,
                  double x, double y, double width, double height, const char* exportName) {
    return WithDoc(
        pdf, kNotInserted,
        [&](TRuzuvAduDoc& doc) {
            const std::string_view op = OperationName(exportName);
            if (!data) return Refused(doc, op, "The barcode data is missing!");
            ZorvaBarcodeParams rec;
            Defaults(&rec, kRecordSize);
            rec.barcodeType = type;
            rec.data = data;
            rec.reserved5 = reserved5;
            return Insert(doc, op, &rec, hAlign, vAlign, x, y, width, height);
        },
        exportName);
}

}  // namespace

ZORVA_API int32_t pdfInitBarcode2(ZorvaBarcodeParams* barcode) {
    return Guarded(0, [&]() -> int32_t {
        // The caller must set structSize beforehand. Sizes from 1 to 112 are accepted and filled
        // as far as they reach, but Insert later takes only a record of exactly 112 bytes.
        if (!barcode || barcode->structSize == 0 || barcode->structSize > kRecordSize) return 0;
        Defaults(barcode, barcode->structSize);
        return -1;
    });
}

ZORVA_API int32_t pdfInsertBarcode(void* pdf, int32_t hAlign, int32_t vAlign, const ZorvaBarcodeParams* barcode,
                                   double x, double y, double width, double height) {
    // The fallback result must be kNotInserted, because 0 would tell the host that the symbol was
    // drawn.
    return WithDoc(pdf, kNotInserted, [&](TRuzuvAduDoc& doc) {
        return Insert(doc, "InsertBarcode", barcode, hAlign, vAlign, x, y, width, height);
    });
}

ZORVA_API int32_t pdfInsertBarcodeStrA(void* pdf, int32_t hAlign, int32_t vAlign, int32_t barcodeType,
                                       const char* data, int32_t reserved5, double x, double y, double width,
                                       double height) {
    return InsertStr(pdf, hAlign, vAlign, barcodeType, data, reserved5, x, y, width, height, "pdfInsertBarcodeStrA");
}

ZORVA_API int32_t pdfInsertBarcodeStrW(void* pdf, int32_t hAlign, int32_t vAlign, int32_t barcodeType,
                                       const uint16_t* data, int32_t reserved5, double x, double y, double width,
                                       double height) {
    return Guarded(kNotInserted, [&]() -> int32_t {
        // The converted string has to outlive the InsertStr call, which works on a pointer into
        // it. A null input is passed on as null, so it is refused as missing and not mistaken for
        // empty text.
        const std::string utf8 = data ? Utf8Text(data) : std::string();
        return InsertStr(pdf, hAlign, vAlign, barcodeType, data ? utf8.c_str() : nullptr, reserved5, x, y, width,
                         height, "pdfInsertBarcodeStrW");
    });
}

ZORVA_API int32_t pdfGetBarcodeDict(void* barcodeField, ZorvaBarcodeFieldInfo* info) {
    return Guarded(0, [&]() -> int32_t {
        TRuzuvAduDoc* doc = nullptr;
        int32_t kind = 0;
        uint32_t field = 0;
        // The document is known only once the handle resolves, so a failure here returns 0 without
        // reporting an error on it; the two checks that follow can report theirs.
        if (!ResolveFieldDescriptorH(barcodeField, doc, kind, field)) return 0;
        if (!info) return ApiBool(RefuseEmpty(*doc, "GetBarcodeDict"));
        if (kind != kDescBarcodeField) return ApiBool(RefuseHandle(*doc, "GetBarcodeDict"));
        // The whole 72 bytes are overwritten whatever structSize the caller had set, so the caller
        // must provide a full record. When there is no caption the call still succeeds, with both
        // text pointers null.
        std::memset(info, 0, sizeof *info);
        info->structSize = sizeof *info;
        std::string text;
        if (!GetBarcodeCaptionH(*doc, field, text)) return -1;
        // Kept by the field's document, so two documents, or two threads on
        // two documents, never share them. The caption was stored by the
        // 8-bit rule of every A text.
        FieldQueryBuffers& texts = doc->Part<FieldQueryBuffers>();
        // The wide text has to be decoded first, because the next line moves the caption out of
        // text.
        texts.barcodeTextW = WinAnsiDecode(text);
        texts.barcodeText = std::move(text);
        // Both pointers lead into the document's buffers. The next successful caption query on the
        // same document replaces those strings, even for another field, so a host that needs the
        // text longer must copy it.
        info->dataA = texts.barcodeText.c_str();
        info->dataW = reinterpret_cast<const uint16_t*>(texts.barcodeTextW.c_str());
        return -1;
    });
}
