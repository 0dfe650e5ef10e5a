// Display formats of form fields and the number formats of measures.

#include <cstddef>
#include <cstring>

#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "content/content_ops.h"
#include "document/viewports.h"
#include "forms/number_formats.h"
#include "foundation/unicode_text.h"
#include "zorva/pdf.h"

using namespace zorva;

// Sets the display format of number and date fields and reads a measure's number format into a
// record of the host. The exports run their work in a lambda under WithDoc or WithObject, return
// -1 on success and report a refusal through BadHandle or BadValue. The getter goes from a
// descriptor to its document, looks the format up there and leaves the label texts in the
// document's ContentOps tables, where the record points to them. The assertion pins the record's
// layout, since hosts address its fields by fixed offsets.
static_assert(sizeof(TNumberFormatInfo) == 104 && offsetof(TNumberFormatInfo, convFactor) == 4 &&
              offsetof(TNumberFormatInfo, label) == 88 && offsetof(TNumberFormatInfo, labelW) == 96);

ZORVA_API int32_t pdfSetNumberFormat(void* pdf, int32_t field, int32_t sepStyle, int32_t decimals,
                                     int32_t negStyle, const char* currency, int32_t prepend) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The sign has to be tested before the cast: -1 would become 4294967295 as uint32_t and
        // pass for a field number.
        if (field < 0) return BadHandle(doc, "SetNumberFormat");
        if (decimals < 0) return BadValue(doc, "SetNumberFormat");
        if (!SetNumberFormatH(doc, static_cast<uint32_t>(field), sepStyle, static_cast<uint32_t>(decimals),
                              negStyle, currency, prepend != 0))
            return BadHandle(doc, "SetNumberFormat");
        return -1;
    });
}

ZORVA_API int32_t pdfSetDateTimeFormat(void* pdf, int32_t field, int32_t dateKind) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (field < 0 || !SetDateTimeFormatH(doc, static_cast<uint32_t>(field), dateKind))
            return BadHandle(doc, "SetDateTimeFormat");
        return -1;
    });
}

ZORVA_API int32_t pdfGetNumberFormatObj(void* numFmt, TNumberFormatInfo* info) {
    return WithObject<MeasureObjDescriptor>(numFmt, 0, [&](MeasureObjDescriptor& d) {
        // Without a document there is no error channel to report to, so this case ends silently
        // with 0.
        if (!d.doc) return 0;
        if (d.kind != kNumberFormatDescriptor) return BadHandle(*d.doc, "GetNumberFormatObj");
        if (!info) return BadValue(*d.doc, "GetNumberFormatObj");
        // Cleared before the lookup, so a lookup that fails leaves the host null labels and a zero
        // factor, not old values.
        std::memset(info, 0, sizeof *info);
        info->structSize = sizeof(TNumberFormatInfo);
        std::string label;
        double factor = 1;
        if (!d.doc->Part<Viewports>().GetMeasureNumFmtH(d.page, d.index, d.array, d.element, label, factor))
            return BadHandle(*d.doc, "GetNumberFormatObj");
        ContentOpTables& buffers = d.doc->Part<ContentOps>().tables;
        // The labels must outlive this call, and the local string ends with the lambda. The next
        // successful query on the same document overwrites both buffers, so a host that needs a
        // label longer has to copy it.
        buffers.numberFormatLabel = WinAnsiFromPdfText(label);
        buffers.numberFormatLabelW = U16FromPdfText(label);
        info->convFactor = static_cast<float>(factor);
        info->label = buffers.numberFormatLabel.c_str();
        info->labelW = reinterpret_cast<const uint16_t*>(buffers.numberFormatLabelW.c_str());
        return -1;
    });
}
