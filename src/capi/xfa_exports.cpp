// XFA exports: the document's packets, and field values and properties
// read and changed in their XML. Packets hold UTF-8; A text is converted
// from and to Windows-1252, W text from and to UTF-16.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "capi/export_frame.h"
#include "document/error_codes.h"
#include "forms/xfa_packets.h"
#include "foundation/pdf_limits.h"
#include "foundation/xml_tree.h"
#include "xfa/xfa_engine.h"
#include "xfa/xfa_fields.h"
#include "zorva/xfa.h"

using namespace zorva;

// Hosts fill this struct by its binary layout, so a moved field must stop the build. With 8-byte
// pointers, structSize at 0 is followed by padding up to 8, name takes 8 to 15, data 16 to 23, and
// dataLength starts at 24.
static_assert(sizeof(ZorvaXfaStream) == 32);
static_assert(offsetof(ZorvaXfaStream, structSize) == 0);
static_assert(offsetof(ZorvaXfaStream, name) == 8);
static_assert(offsetof(ZorvaXfaStream, data) == 16);
static_assert(offsetof(ZorvaXfaStream, dataLength) == 24);

namespace {

// Field names and values as the packets hold them.
std::string PacketText(const char* text) { return utf8_from_u16(WinAnsiDecode(BytesFromHost(text))); }
// The overloads let the templates below call PacketText on either width; the pointer type decides
// the conversion.
std::string PacketText(const uint16_t* text) { return utf8_from_u16(U16FromHost(text)); }

// A packet name given as UTF-16: pairs combine, any other unit (a lone
// surrogate too) is written by its own value, so no unit is lost.
std::string PacketName(const uint16_t* text) {
    const std::u16string units = U16FromHost(text);
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        // The bound on i + 1 comes before the read of the next unit, so a high surrogate at the
        // end of the name falls to the else branch and is written alone.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // Each half carries ten bits above the 0x10000 base. For D83D DE00 that is 0x10000 +
            // (0x3D << 10) + 0x200 = 0x1F600.
            AppendUtf8CodePoint(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            // Skips the low surrogate already used; without this it would be written a second time
            // as a lone unit.
            ++i;
        } else {
            AppendUtf8CodePoint(out, u);
        }
    }
    return out;
}

// Text handed back in the document's result string of the caller's width.
template <class C>
const C* TextResult(TRuzuvAduDoc& doc, std::string_view utf8) {
    // The returned pointer aims into a string owned by the document, as a local one would be gone
    // on return. The next result of the same width replaces it, so a host must copy the text
    // before then; the other width has its own string and is not disturbed.
    if constexpr (sizeof(C) == 1) {
        doc.results.ansi = WinAnsiEncode(u16_from_utf8(utf8));
        return doc.results.ansi.c_str();
    } else {
        doc.results.wide = u16_from_utf8(utf8);
        // The string holds char16_t while the interface speaks uint16_t; both are 16-bit units, so
        // only the pointer type changes.
        return reinterpret_cast<const uint16_t*>(doc.results.wide.c_str());
    }
}

std::string PacketBytes(const void* buffer, uint32_t size) {
    // Null with a nonzero size must not reach the string constructor, which would read from it.
    // Both null and size 0 mean an empty packet.
    if (!buffer || size == 0) return {};
    // The explicit size keeps zero bytes inside the packet, where a terminated copy would stop at
    // the first one.
    return std::string(static_cast<const char*>(buffer), size);
}

// The setters' answer: 1, or 0 with the reason.
int32_t FieldAnswer(TRuzuvAduDoc& doc, const char* exportName, XfaFieldStatus status) {
    // Only an unknown field is blamed on the argument; every other failure counts as a matter of
    // the document's state.
    if (status == XfaFieldStatus::kDone) return 1;
    const int32_t code = status == XfaFieldStatus::kNoField ? kErrInvalidValue : kErrGeneral;
    const int32_t flags = status == XfaFieldStatus::kNoField ? kErrClassArgument : kErrClassState;
    std::string reason = XfaFieldReason(status);
    if (status == XfaFieldStatus::kNoPacket || status == XfaFieldStatus::kNotXml) {
        // Say which packet: values live in the datasets, properties in the template.
        const bool value = std::string_view(exportName).find("Value") != std::string_view::npos;
        // The choice rests on the spelling of the export name: pdfSetXFAFormFieldValueW contains
        // "Value" and reports the datasets, pdfSetXFAFormFieldAccessW does not and reports the
        // template. An export whose name breaks this pattern would name the wrong packet.
        reason = status == XfaFieldStatus::kNoPacket
                     ? std::string("The document has no XFA ") + (value ? "datasets" : "template") + " packet!"
                     : std::string("The XFA ") + (value ? "datasets" : "template") + " packet is not XML!";
    }
    Refuse(doc, code, flags, OperationName(exportName), reason);
    return 0;
}

// The name arrives already in UTF-8, because the two widths convert it differently: A text goes
// through PacketText, W text through PacketName, which keeps lone surrogates.
int32_t CreateStream(void* pdf, std::string name, const void* buffer, uint32_t size, const char* exportName) {
    return WithDoc(
        pdf, -1,
        [&](TRuzuvAduDoc& doc) {
            // The name can be moved out since the lambda refers to this function's own copy and
            // nothing reads it afterwards.
            return CheckedCast<int32_t>(doc.Part<XfaPackets>().AddXFAStream(std::move(name), PacketBytes(buffer, size)));
        },
        exportName);
}

// C appears only in the return type, so callers must name it, as in FieldName<char>.
template <class C>
const C* FieldName(void* pdf, int32_t index, const char* exportName) {
    return WithDoc(
        pdf, static_cast<const C*>(nullptr),
        [&](TRuzuvAduDoc& doc) {
            const std::vector<std::string>& names = XfaFieldList(doc);
            // The sign is tested before the cast, as -1 would turn into a huge unsigned value. An
            // index outside the list is not refused: it gives an empty string, while null is the
            // fallback handed to WithDoc.
            const bool inside = index >= 0 && static_cast<size_t>(index) < names.size();
            // The conditional makes a temporary string that lives until TextResult has stored its
            // converted copy, so the view passed in stays valid long enough.
            return TextResult<C>(doc, inside ? names[static_cast<size_t>(index)] : std::string());
        },
        exportName);
}

template <class C>
const C* FieldNames(void* pdf, const char* exportName) {
    return WithDoc(
        pdf, static_cast<const C*>(nullptr),
        [&](TRuzuvAduDoc& doc) {
            std::string joined;
            const std::vector<std::string>& names = XfaFieldList(doc);
            // The line break goes before each name but the first, so there is none at the end: two
            // names a and b give "a\nb", and an empty list gives an empty string.
            for (size_t i = 0; i < names.size(); ++i) joined += (i ? "\n" : "") + names[i];
            return TextResult<C>(doc, joined);
        },
        exportName);
}

template <class C>
const C* FieldValue(void* pdf, const C* name, const char* exportName) {
    return WithDoc(
        pdf, static_cast<const C*>(nullptr),
        [&](TRuzuvAduDoc& doc) {
            std::string value;
            // The status is dropped, so a failed lookup is not reported here. If nothing was
            // written to value the host gets an empty string, the same as for a field whose value
            // is empty.
            XfaGetFieldValue(doc, PacketText(name), value);
            return TextResult<C>(doc, value);
        },
        exportName);
}

template <class C>
int32_t SetFieldValue(void* pdf, const C* name, const C* value, const char* exportName) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            // Name and value share one width, and both are in UTF-8 before the engine sees them.
            // FieldAnswer needs the export name to choose the packet it blames.
            return FieldAnswer(doc, exportName, XfaSetFieldValue(doc, PacketText(name), PacketText(value)));
        },
        exportName);
}

// prop is one of the fixed keys passed by the exports below, such as "access" or "borderpresence".
// The getter and setter of a property must use the same key.
template <class C>
const C* FieldProp(void* pdf, const C* name, const char* prop, const char* exportName) {
    return WithDoc(
        pdf, static_cast<const C*>(nullptr),
        [&](TRuzuvAduDoc& doc) {
            std::string value;
            // As with field values, the status is ignored and value stays empty unless the lookup
            // fills it.
            XfaGetFieldProp(doc, PacketText(name), prop, value);
            return TextResult<C>(doc, value);
        },
        exportName);
}

// Unlike SetFieldValue, the value is already UTF-8 here, so text from the host and text built from
// a color can take the same path.
template <class C>
int32_t SetFieldProp(void* pdf, const C* name, const char* prop, const std::string& value, const char* exportName) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            return FieldAnswer(doc, exportName, XfaSetFieldProp(doc, PacketText(name), prop, value));
        },
        exportName);
}

template <class C>
int32_t BorderColor(void* pdf, const C* name, const char* exportName) {
    return WithDoc(
        pdf, -1,
        [&](TRuzuvAduDoc& doc) {
            std::string triple;
            // -1 stands for every failed lookup without a refusal being recorded here, so the host
            // learns that there is no color but not why.
            if (XfaGetFieldProp(doc, PacketText(name), "bordercolor", triple) != XfaFieldStatus::kDone) return -1;
            return XfaColorFromTriple(triple);
        },
        exportName);
}

// The color is turned into the text form first and then stored like any other property;
// BorderColor reads the same "bordercolor" key and converts back.
template <class C>
int32_t SetBorderColor(void* pdf, const C* name, int32_t color, const char* exportName) {
    return SetFieldProp(pdf, name, "bordercolor", XfaTripleFromColor(color), exportName);
}

template <class C>
double BorderWidth(void* pdf, const C* name, const char* exportName) {
    return WithDoc(
        pdf, 0.0,
        [&](TRuzuvAduDoc& doc) {
            std::string thickness;
            // A failed lookup and a border of zero width both read as 0. The literal must be 0.0,
            // since both returns of the lambda have to deduce the same type, double.
            if (XfaGetFieldProp(doc, PacketText(name), "borderwidth", thickness) != XfaFieldStatus::kDone) return 0.0;
            return XfaWidthFromThickness(thickness);
        },
        exportName);
}

template <class C>
int32_t SetBorderWidth(void* pdf, const C* name, double width, const char* exportName) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            // Refused before the template is touched. Zero passes the sign test, and NaN would
            // too, because NaN < 0 is false, so only IsPdfCoordinate can stop it.
            if (!IsPdfCoordinate(width) || width < 0) {
                RefuseInvalid(doc, OperationName(exportName));
                return 0;
            }
            return FieldAnswer(doc, exportName,
                               XfaSetFieldProp(doc, PacketText(name), "borderwidth", XfaThicknessFromWidth(width)));
        },
        exportName);
}

}  // namespace

// ---- Packets

ZORVA_API int32_t pdfCreateXFAStreamA(void* pdf, const char* name, const void* buffer, uint32_t size) {
    // Returns what AddXFAStream answers for the new packet, with -1 as the fallback handed to
    // WithDoc.
    return CreateStream(pdf, PacketText(name), buffer, size, "pdfCreateXFAStreamA");
}

ZORVA_API int32_t pdfCreateXFAStreamW(void* pdf, const uint16_t* name, const void* buffer, uint32_t size) {
    return CreateStream(pdf, PacketName(name), buffer, size, "pdfCreateXFAStreamW");
}

ZORVA_API void pdfDeleteXFAForm(void* pdf) {
    WithDocVoid(pdf, [](TRuzuvAduDoc& doc) { doc.Part<XfaPackets>().DeleteXFAFormH(); });
}

ZORVA_API int32_t pdfGetXFAStream(void* pdf, int32_t index, ZorvaXfaStream* stream) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The struct is checked before the index, so a call with both wrong is refused for the
        // struct.
        if (!SafeReadPtr(stream)) {
            RefuseInvalid(doc, "GetXFAStream");
            return 0;
        }
        const char* name = nullptr;
        const char* data = nullptr;
        uint32_t length = 0;
        // A negative index must be caught before the cast, which would make 4294967295 of -1.
        if (index < 0 || !doc.Part<XfaPackets>().GetXFAStreamInfo(static_cast<uint32_t>(index), name, data, length)) {
            RefuseIndex(doc, "GetXFAStream");
            return 0;
        }
        // Reached only when both checks passed, so a refused call leaves the host's struct as it
        // was. structSize is written, not read, and the host need not set it beforehand.
        stream->structSize = static_cast<int32_t>(sizeof(ZorvaXfaStream));
        stream->name = name;
        // The pointers are handed on as received and no copy is made here, so the host must read
        // data by dataLength and not look for a terminator.
        stream->data = data;
        stream->dataLength = length;
        // Success is -1 and failure 0, so hosts should test for nonzero and not for a positive
        // value.
        return -1;
    });
}

ZORVA_API int32_t pdfSetXFAStream(void* pdf, int32_t index, const void* buffer, uint32_t size) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The order matters: a negative index ends the test before the cast and before the buffer
        // is copied. A null buffer or size 0 passes empty bytes as the new data.
        if (index < 0 ||
            !doc.Part<XfaPackets>().SetXFAStreamData(static_cast<uint32_t>(index), PacketBytes(buffer, size))) {
            RefuseIndex(doc, "SetXFAStream");
            return 0;
        }
        // As in pdfGetXFAStream, -1 means success.
        return -1;
    });
}

ZORVA_API int32_t pdfGetXFAStreamCount(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return CheckedCast<int32_t>(doc.Part<XfaPackets>().Count()); });
}

// ---- Fields

ZORVA_API int32_t pdfGetXFAFormFieldCount(void* pdf) {
    // Counts the same list that the name exports index, so the valid indexes run from 0 to this
    // count minus 1.
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return CheckedCast<int32_t>(XfaFieldList(doc).size()); });
}

ZORVA_API const char* pdfGetXFAFormFieldNameA(void* pdf, int32_t index) {
    return FieldName<char>(pdf, index, "pdfGetXFAFormFieldNameA");
}
ZORVA_API const uint16_t* pdfGetXFAFormFieldNameW(void* pdf, int32_t index) {
    return FieldName<uint16_t>(pdf, index, "pdfGetXFAFormFieldNameW");
}
// The exports without a suffix take and return char text like the A ones, but pass their own name,
// so that a refusal names the function the host really called.
ZORVA_API const char* pdfGetXFAFormFieldName(void* pdf, int32_t index) {
    return FieldName<char>(pdf, index, "pdfGetXFAFormFieldName");
}

ZORVA_API const char* pdfGetXFAFormFieldNamesA(void* pdf) { return FieldNames<char>(pdf, "pdfGetXFAFormFieldNamesA"); }
ZORVA_API const uint16_t* pdfGetXFAFormFieldNamesW(void* pdf) {
    return FieldNames<uint16_t>(pdf, "pdfGetXFAFormFieldNamesW");
}
ZORVA_API const char* pdfGetXFAFormFieldNames(void* pdf) { return FieldNames<char>(pdf, "pdfGetXFAFormFieldNames"); }

ZORVA_API const char* pdfGetXFAFormFieldValueA(void* pdf, const char* name) {
    return FieldValue<char>(pdf, name, "pdfGetXFAFormFieldValueA");
}

ZORVA_API const uint16_t* pdfGetXFAFormFieldValueW(void* pdf, const uint16_t* name) {
    return FieldValue<uint16_t>(pdf, name, "pdfGetXFAFormFieldValueW");
}

ZORVA_API const char* pdfGetXFAFormFieldValue(void* pdf, const char* name) {
    return FieldValue<char>(pdf, name, "pdfGetXFAFormFieldValue");
}

ZORVA_API int32_t pdfSetXFAFormFieldValueA(void* pdf, const char* name, const char* value) {
    return SetFieldValue<char>(pdf, name, value, "pdfSetXFAFormFieldValueA");
}

ZORVA_API int32_t pdfSetXFAFormFieldValueW(void* pdf, const uint16_t* name, const uint16_t* value) {
    return SetFieldValue<uint16_t>(pdf, name, value, "pdfSetXFAFormFieldValueW");
}

ZORVA_API int32_t pdfSetXFAFormFieldValue(void* pdf, const char* name, const char* value) {
    return SetFieldValue<char>(pdf, name, value, "pdfSetXFAFormFieldValue");
}

ZORVA_API const char* pdfGetXFAFormFieldAccessA(void* pdf, const char* name) {
    return FieldProp<char>(pdf, name, "access", "pdfGetXFAFormFieldAccessA");
}

ZORVA_API const uint16_t* pdfGetXFAFormFieldAccessW(void* pdf, const uint16_t* name) {
    return FieldProp<uint16_t>(pdf, name, "access", "pdfGetXFAFormFieldAccessW");
}

ZORVA_API const char* pdfGetXFAFormFieldAccess(void* pdf, const char* name) {
    return FieldProp<char>(pdf, name, "access", "pdfGetXFAFormFieldAccess");
}

// The value is converted here since SetFieldProp expects UTF-8, while the name goes on as given
// and is converted there.
ZORVA_API int32_t pdfSetXFAFormFieldAccessA(void* pdf, const char* name, const char* value) {
    return SetFieldProp<char>(pdf, name, "access", PacketText(value), "pdfSetXFAFormFieldAccessA");
}

ZORVA_API int32_t pdfSetXFAFormFieldAccessW(void* pdf, const uint16_t* name, const uint16_t* value) {
    return SetFieldProp<uint16_t>(pdf, name, "access", PacketText(value), "pdfSetXFAFormFieldAccessW");
}

ZORVA_API int32_t pdfSetXFAFormFieldAccess(void* pdf, const char* name, const char* value) {
    return SetFieldProp<char>(pdf, name, "access", PacketText(value), "pdfSetXFAFormFieldAccess");
}

ZORVA_API const char* pdfGetXFAFormFieldBorderPresenceA(void* pdf, const char* name) {
    return FieldProp<char>(pdf, name, "borderpresence", "pdfGetXFAFormFieldBorderPresenceA");
}

ZORVA_API const uint16_t* pdfGetXFAFormFieldBorderPresenceW(void* pdf, const uint16_t* name) {
    return FieldProp<uint16_t>(pdf, name, "borderpresence", "pdfGetXFAFormFieldBorderPresenceW");
}

ZORVA_API const char* pdfGetXFAFormFieldBorderPresence(void* pdf, const char* name) {
    return FieldProp<char>(pdf, name, "borderpresence", "pdfGetXFAFormFieldBorderPresence");
}

ZORVA_API int32_t pdfSetXFAFormFieldBorderPresenceA(void* pdf, const char* name, const char* value) {
    return SetFieldProp<char>(pdf, name, "borderpresence", PacketText(value), "pdfSetXFAFormFieldBorderPresenceA");
}

ZORVA_API int32_t pdfSetXFAFormFieldBorderPresenceW(void* pdf, const uint16_t* name, const uint16_t* value) {
    return SetFieldProp<uint16_t>(pdf, name, "borderpresence", PacketText(value), "pdfSetXFAFormFieldBorderPresenceW");
}

ZORVA_API int32_t pdfSetXFAFormFieldBorderPresence(void* pdf, const char* name, const char* value) {
    return SetFieldProp<char>(pdf, name, "borderpresence", PacketText(value), "pdfSetXFAFormFieldBorderPresence");
}

ZORVA_API int32_t pdfGetXFAFormFieldBorderColorA(void* pdf, const char* name) {
    return BorderColor<char>(pdf, name, "pdfGetXFAFormFieldBorderColorA");
}

ZORVA_API int32_t pdfGetXFAFormFieldBorderColorW(void* pdf, const uint16_t* name) {
    return BorderColor<uint16_t>(pdf, name, "pdfGetXFAFormFieldBorderColorW");
}

ZORVA_API int32_t pdfGetXFAFormFieldBorderColor(void* pdf, const char* name) {
    return BorderColor<char>(pdf, name, "pdfGetXFAFormFieldBorderColor");
}

ZORVA_API int32_t pdfSetXFAFormFieldBorderColorA(void* pdf, const char* name, int32_t color) {
    return SetBorderColor<char>(pdf, name, color, "pdfSetXFAFormFieldBorderColorA");
}

ZORVA_API int32_t pdfSetXFAFormFieldBorderColorW(void* pdf, const uint16_t* name, int32_t color) {
    return SetBorderColor<uint16_t>(pdf, name, color, "pdfSetXFAFormFieldBorderColorW");
}

ZORVA_API int32_t pdfSetXFAFormFieldBorderColor(void* pdf, const char* name, int32_t color) {
    return SetBorderColor<char>(pdf, name, color, "pdfSetXFAFormFieldBorderColor");
}

ZORVA_API double pdfGetXFAFormFieldBorderWidthA(void* pdf, const char* name) {
    return BorderWidth<char>(pdf, name, "pdfGetXFAFormFieldBorderWidthA");
}

ZORVA_API double pdfGetXFAFormFieldBorderWidthW(void* pdf, const uint16_t* name) {
    return BorderWidth<uint16_t>(pdf, name, "pdfGetXFAFormFieldBorderWidthW");
}

ZORVA_API double pdfGetXFAFormFieldBorderWidth(void* pdf, const char* name) {
    return BorderWidth<char>(pdf, name, "pdfGetXFAFormFieldBorderWidth");
}

ZORVA_API int32_t pdfSetXFAFormFieldBorderWidthA(void* pdf, const char* name, double width) {
    return SetBorderWidth<char>(pdf, name, width, "pdfSetXFAFormFieldBorderWidthA");
}

ZORVA_API int32_t pdfSetXFAFormFieldBorderWidthW(void* pdf, const uint16_t* name, double width) {
    return SetBorderWidth<uint16_t>(pdf, name, width, "pdfSetXFAFormFieldBorderWidthW");
}

ZORVA_API int32_t pdfSetXFAFormFieldBorderWidth(void* pdf, const char* name, double width) {
    return SetBorderWidth<char>(pdf, name, width, "pdfSetXFAFormFieldBorderWidth");
}

// ---- The engine

ZORVA_API int32_t pdfRenderXFAForm(void* pdf) {
    // The extra -1 keeps a bad handle apart from the 0 that is given as the general fallback.
    return WithDoc(pdf, 0, OnBadHandle{-1}, [](TRuzuvAduDoc& doc) { return RenderForm(doc); });
}

ZORVA_API int32_t pdfXFAFormPageCount(void* pdf) {
    return WithDoc(pdf, 0, OnBadHandle{-1}, [](TRuzuvAduDoc& doc) { return FormPageCount(doc); });
}

namespace {

// The previous mode, or -3 with nothing changed for a mode above 1.
int32_t SetMode(void* pdf, uint32_t mode, int XfaSettings::*setting, const char* exportName) {
    // The pointer to member lets both mode exports share this body, each changing only its own
    // field of doc.xfa.
    return WithDoc(
        pdf, 0, OnBadHandle{-1},
        [&](TRuzuvAduDoc& doc) {
            // mode is unsigned, so one comparison is enough: a host's -1 arrives as 4294967295 and
            // is refused too.
            if (mode > 1) {
                RefuseInvalid(doc, OperationName(exportName));
                return -3;
            }
            // Must be read before the store below, or the host would get back the mode it has just
            // set.
            const int previous = doc.xfa.*setting;
            doc.xfa.*setting = static_cast<int>(mode);
            return static_cast<int32_t>(previous);
        },
        exportName);
}

// The whole length; the text cut to size - 1 units and always terminated.
template <class C, class S>
int32_t CopyLastError(const S& text, C* buffer, int32_t size) {
    // The test on size also guards the subtraction below, which would wrap around for 0. With no
    // buffer the call only measures, so a host can ask for the length first and then pass a buffer
    // of that length plus one.
    if (buffer && size > 0) {
        // For a text of 5 units and size 4, n is min(5, 3) = 3: three units and the terminator
        // fill the buffer, and the returned 5 tells the host that the text was cut.
        const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
        for (size_t i = 0; i < n; ++i) buffer[i] = static_cast<C>(text[i]);
        buffer[n] = 0;
    }
    return CheckedCast<int32_t>(text.size());
}

}  // namespace

ZORVA_API int32_t pdfSetXFARenderMode(void* pdf, uint32_t mode) {
    return SetMode(pdf, mode, &XfaSettings::renderMode, "pdfSetXFARenderMode");
}

ZORVA_API int32_t pdfSetXFAExpandMode(void* pdf, uint32_t mode) {
    return SetMode(pdf, mode, &XfaSettings::expandMode, "pdfSetXFAExpandMode");
}

ZORVA_API int32_t pdfSetXFAScriptEnabled(void* pdf, int32_t enabled) {
    return WithDoc(pdf, 0, OnBadHandle{-1}, [&](TRuzuvAduDoc& doc) {
        // Any nonzero value enables scripts. The flag is kept as a bool, so after a call with 5
        // the next call returns 1, not 5.
        const bool previous = doc.xfa.scriptsEnabled;
        doc.xfa.scriptsEnabled = enabled != 0;
        return previous ? 1 : 0;
    });
}

ZORVA_API int32_t pdfGetXFALastErrorA(void* pdf, char* buffer, int32_t size) {
    // The length is counted after conversion, in Windows-1252 bytes here and in UTF-16 units in
    // the W export, so it can differ from the UTF-8 length of the stored text. Reading does not
    // clear the error.
    return WithDoc(pdf, 0, OnBadHandle{-1},
                   [&](TRuzuvAduDoc& doc) { return CopyLastError(WinAnsiEncode(u16_from_utf8(doc.xfa.lastError)), buffer, size); });
}

ZORVA_API int32_t pdfGetXFALastErrorW(void* pdf, uint16_t* buffer, int32_t size) {
    return WithDoc(pdf, 0, OnBadHandle{-1},
                   [&](TRuzuvAduDoc& doc) { return CopyLastError(u16_from_utf8(doc.xfa.lastError), buffer, size); });
}
