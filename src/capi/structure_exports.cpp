// Structure tree, tags, role map and class map.

#include <string_view>

#include "annotations/annotations.h"
#include "capi/export_frame.h"
#include "document/error_codes.h"
#include "document/structure.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// Root type that pdfCreateStructureTree hands to the Ex form, where it becomes the tag number of
// the first element.
constexpr int32_t kDocumentType = 8;
constexpr int32_t kErrNoStructure = 276;

// Passes on the value of Refuse, so a caller can write the work, then ||, then this call: the
// message goes out just when the work returned false, and the refusal becomes the result.
bool RefuseNoStructure(TRuzuvAduDoc& doc, std::string_view op) {
    return Refuse(doc, kErrNoStructure, kErrClassState, op,
                  "You must create a structure before calling this function!");
}

// Opening writes marked content, so it needs a page or canvas to write to.
bool OpenOnSurface(TRuzuvAduDoc& doc, std::string_view op, int32_t tag, const std::string& lang,
                   const std::string& alt, const std::string& expansion) {
    // The alternate text goes before the language here, the reverse of this helper's own
    // parameters. All of them are strings, so the compiler would not notice a swap. RefuseNoPage
    // runs when the opening returns false.
    return doc.Part<Structure>().OpenStructTagEx(tag, alt, lang, expansion, std::string(), false) ||
           RefuseNoPage(doc, op);
}

// Text an element shows (alternate and expansion text, title): 8-bit as
// given, UTF-16 kept whole.
std::string ElemText(const char* text) { return BytesFromHost(text); }
// Overload for W exports: the templates below pick it by the character type, so one body serves
// both text forms.
std::string ElemText(const uint16_t* text) { return StructTextFromU16(U16FromHost(text)); }

// Names (IDs, structure types) stay 8-bit: the low byte of each unit.
std::string NameText(const char* text) { return BytesFromHost(text); }
// Narrowing keeps one byte per unit, so U+0041 stays "A", while two units that differ in the high
// byte alone end up as the same name.
std::string NameText(const uint16_t* text) { return WideToNarrow(U16FromHost(text)); }

// C is char or uint16_t and selects the ElemText overload for the alternate and expansion text.
// The language is 8-bit in both forms and so stays outside the template.
template <class C>
int32_t OpenTag(void* pdf, std::string_view op, int32_t tag, const char* lang, const C* alt,
                const C* expansion) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Tested before opening, so a document with no element yet gets the message about the
        // structure and not the one about a missing page. Creating the structure tree first is
        // what fills this table.
        if (doc.Part<Structure>().tables.elems.empty()) return ApiBool(RefuseNoStructure(doc, op));
        return ApiBool(OpenOnSurface(doc, op, tag, BytesFromHost(lang), ElemText(alt), ElemText(expansion)));
    });
}

// Opens the tag first and then attaches the box; a failed opening returns 0 before bbox is looked
// at.
template <class C>
int32_t OpenTagBBox(void* pdf, int32_t tag, const char* lang, const C* alt, const C* expansion,
                    const float* bbox) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!OpenOnSurface(doc, "OpenTagBBox", tag, BytesFromHost(lang), ElemText(alt), ElemText(expansion)))
            return 0;
        // The box goes to the last tag, so this must follow the opening, or it would land on an
        // earlier element. A null bbox is allowed and still counts as success; otherwise the host
        // must supply four floats, as no length is passed.
        if (bbox) doc.Part<Structure>().SetLastTagBBox(bbox[0], bbox[1], bbox[2], bbox[3]);
        return -1;
    });
}

// Both fail only when the document has no structure element at all.
template <class C>
int32_t SetID(void* pdf, std::string_view op, const C* id, int32_t (*result)(bool)) {
    // The result function turns the bool into the host's return value, so exports with different
    // return conventions can share this body.
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return result(doc.Part<Structure>().SetLastTagID(NameText(id)) || RefuseNoStructure(doc, op));
    });
}

// Unlike an ID, a title is shown text, so it goes through ElemText and a UTF-16 title keeps its
// full characters.
template <class C>
int32_t SetTitle(void* pdf, const C* title) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool1(doc.Part<Structure>().SetLastTagTitle(ElemText(title)) ||
                        RefuseNoStructure(doc, "SetStructElemTitle"));
    });
}

// Both types are names and are narrowed by NameText. A false from the role map is reported as an
// empty argument, not as a missing structure as in SetID.
template <class C>
int32_t AddRoleMap(void* pdf, std::string_view op, const C* structType, const C* standardType,
                   int32_t (*result)(bool)) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return result(doc.Part<Structure>().AddRoleMapEntryH(NameText(structType), NameText(standardType)) ||
                      RefuseEmpty(doc, op));
    });
}

}  // namespace

ZORVA_API int32_t pdfCreateStructureTreeEx(void* pdf, uint32_t rootType) {
    return WithDoc(pdf, 0, [rootType](TRuzuvAduDoc& doc) {
        // An existing tree is left as it is, and the second call gets 0 without a message.
        if (!doc.Part<Structure>().tables.elems.empty()) return 0;
        const std::string empty;
        // The closing true is passed for this root element alone; tags opened through
        // OpenOnSurface pass false. A failure comes back through ApiBool with no message from this
        // function.
        return ApiBool(doc.Part<Structure>().OpenStructTagEx(static_cast<int32_t>(rootType), empty, empty,
                                                             empty, empty, true));
    });
}

ZORVA_API int32_t pdfCreateStructureTree(void* pdf) { return pdfCreateStructureTreeEx(pdf, kDocumentType); }

ZORVA_API int32_t pdfOpenTagA(void* pdf, int32_t tag, const char* lang, const char* altText,
                              const char* expansion) {
    return OpenTag(pdf, "OpenTag", tag, lang, altText, expansion);
}

// The alternate and expansion texts are UTF-16 here, but the language is still an 8-bit string.
ZORVA_API int32_t pdfOpenTagW(void* pdf, int32_t tag, const char* lang, const uint16_t* altText,
                              const uint16_t* expansion) {
    return OpenTag(pdf, "OpenTag", tag, lang, altText, expansion);
}

// Does the same work as pdfOpenTagA; what differs is the operation name a refusal carries.
ZORVA_API int32_t pdfOpenTagExA(void* pdf, int32_t tag, const char* lang, const char* altText,
                                const char* expansion) {
    return OpenTag(pdf, "OpenTagEx", tag, lang, altText, expansion);
}

ZORVA_API int32_t pdfOpenTagExW(void* pdf, int32_t tag, const char* lang, const uint16_t* altText,
                                const uint16_t* expansion) {
    return OpenTag(pdf, "OpenTagEx", tag, lang, altText, expansion);
}

ZORVA_API int32_t pdfOpenTagBBoxA(void* pdf, int32_t tag, const char* lang, const char* altText,
                                  const char* expansion, const float* bbox) {
    return OpenTagBBox(pdf, tag, lang, altText, expansion, bbox);
}

ZORVA_API int32_t pdfOpenTagBBoxW(void* pdf, int32_t tag, const char* lang, const uint16_t* altText,
                                  const uint16_t* expansion, const float* bbox) {
    return OpenTagBBox(pdf, tag, lang, altText, expansion, bbox);
}

// Closing takes no handle: which element is closed depends on what was opened before, so opens and
// closes have to be paired in order. A false from CloseStructTag is reported with the same no-page
// message as a failed opening.
ZORVA_API int32_t pdfCloseTag(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        return ApiBool(doc.Part<Structure>().CloseStructTag() || RefuseNoPage(doc, "CloseTag"));
    });
}

// The reference needs an open element, so the host opens a tag, adds the annotation and then
// closes the tag. The handle is tested for being below 1 before the cast, because -1 would turn
// into 4294967295 as an unsigned number. An unknown annotation and a refusal by the structure give
// the same handle message.
ZORVA_API int32_t pdfAddObjRefToStruct(void* pdf, int32_t annotHandle) {
    return WithDoc(pdf, 0, [annotHandle](TRuzuvAduDoc& doc) {
        Structure& structure = doc.Part<Structure>();
        if (structure.tables.openStack.empty())
            return ApiBool(Refuse(doc, kErrGeneral, kErrClassState, "AddObjRefToStruct",
                                  "No structure element is open!"));
        // Only an annotation of the table can be bound.
        if (annotHandle < 1 || !doc.Part<Annotations>().FindAnnotH(static_cast<uint32_t>(annotHandle)) ||
            !structure.AddObjRefToStruct(static_cast<uint32_t>(annotHandle)))
            return ApiBool(RefuseHandle(doc, "AddObjRefToStruct"));
        return -1;
    });
}

ZORVA_API int32_t pdfSetStructElemIDA(void* pdf, const char* id) {
    return SetID(pdf, "SetStructElemID", id, ApiBool1);
}

ZORVA_API int32_t pdfSetStructElemID(void* pdf, const char* id) { return pdfSetStructElemIDA(pdf, id); }

ZORVA_API int32_t pdfSetStructElemIDW(void* pdf, const uint16_t* id) {
    return SetID(pdf, "SetStructElemID", id, ApiBool1);
}

// Shares SetID with the pdfSetStructElemID exports but reports under its own name and converts the
// result with ApiBool in place of ApiBool1.
ZORVA_API int32_t pdfSetTagID(void* pdf, const char* id) { return SetID(pdf, "SetTagID", id, ApiBool); }

ZORVA_API int32_t pdfSetStructElemTitleA(void* pdf, const char* title) { return SetTitle(pdf, title); }

ZORVA_API int32_t pdfSetStructElemTitle(void* pdf, const char* title) {
    return pdfSetStructElemTitleA(pdf, title);
}

ZORVA_API int32_t pdfSetStructElemTitleW(void* pdf, const uint16_t* title) { return SetTitle(pdf, title); }

ZORVA_API int32_t pdfAddRoleMapA(void* pdf, const char* structType, const char* standardType) {
    return AddRoleMap(pdf, "AddRoleMap", structType, standardType, ApiBool1);
}

ZORVA_API int32_t pdfAddRoleMap(void* pdf, const char* structType, const char* standardType) {
    return pdfAddRoleMapA(pdf, structType, standardType);
}

ZORVA_API int32_t pdfAddRoleMapW(void* pdf, const uint16_t* structType, const uint16_t* standardType) {
    return AddRoleMap(pdf, "AddRoleMap", structType, standardType, ApiBool1);
}

// Same work as pdfAddRoleMapA, kept apart by its operation name and by ApiBool as the converter of
// the result.
ZORVA_API int32_t pdfAddRoleMapEntry(void* pdf, const char* structType, const char* standardType) {
    return AddRoleMap(pdf, "AddRoleMapEntry", structType, standardType, ApiBool);
}

ZORVA_API int32_t pdfAddClassMapEntry(void* pdf, const char* className, const char* owner,
                                      const char* attrName, const char* attrValue) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The four texts are taken as 8-bit bytes, and a false from the class map is reported as
        // an empty argument.
        return ApiBool(doc.Part<Structure>().AddClassMapEntryH(BytesFromHost(className), BytesFromHost(owner),
                                                               BytesFromHost(attrName),
                                                               BytesFromHost(attrValue)) ||
                       RefuseEmpty(doc, "AddClassMapEntry"));
    });
}
