// The colour-space table as PDF objects: one array per entry, after the ICC
// profile stream or the tint-transform function it refers to.

#include <string>

#include "document/color_space_table.h"
#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "document/packed_color.h"
#include "document/page.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

// Both selector helpers fall through to RGB for a value that is neither CMYK nor gray. They must
// agree, because the count from DeviceComponents sizes the output of the function written beside
// the space that this one names.
const char* DeviceName(int32_t selector) {
    return selector == kSelCMYK ? "DeviceCMYK" : (selector == kSelGray ? "DeviceGray" : "DeviceRGB");
}

int32_t DeviceComponents(int32_t selector) {
    return selector == kSelCMYK ? 4 : (selector == kSelGray ? 1 : 3);
}

template <size_t N>
IPtr<IPdfArray> Reals(const std::array<double, N>& values) {
    IPtr<IPdfArray> array = PdfArray();
    for (double v : values) array->Add(PdfReal(v));
    return array;
}

// [0 1] once per component.
IPtr<IPdfArray> UnitRanges(size_t n) {
    // The result serves as the /Domain or /Range of a function, so n has to be its number of
    // inputs or outputs: n = 2 gives [0 1 0 1].
    IPtr<IPdfArray> array = PdfArray();
    for (size_t i = 0; i < n; ++i) {
        array->Add(PdfInt(0));
        array->Add(PdfInt(1));
    }
    return array;
}

// WriteColorSpaces sends its default case here, so the entry has to be one of the three CIE-based
// kinds.
IPtr<IPdfObj> CieSpace(const ColorSpaceEntry& e) {
    static const char* const kNames[] = {"CalGray", "CalRGB", "Lab"};
    IPtr<IPdfDict> dict = PdfDict();
    dict->Put("WhitePoint", Reals(e.whitePoint));
    if (e.hasBlackPoint) dict->Put("BlackPoint", Reals(e.blackPoint));
    // CalGray takes its gamma as a single number and CalRGB as an array of one per component,
    // hence the two forms under the same key.
    if (e.kind == kCsCalGray) dict->Put("Gamma", PdfReal(e.gamma[0]));
    if (e.kind == kCsCalRGB) {
        dict->Put("Gamma", Reals(e.gamma));
        dict->Put("Matrix", Reals(e.matrix));
    }
    if (e.kind == kCsLab) dict->Put("Range", Reals(e.labRange));
    IPtr<IPdfArray> array = PdfArray();
    // The subtraction works only while the CalGray, CalRGB and Lab constants follow each other in
    // the order of kNames; a new kind between them would shift the names.
    array->Add(PdfNameObj(kNames[e.kind - kCsCalGray]));
    array->Add(dict);
    return array;
}

}  // namespace

// Hands out all the object numbers before anything is written, so that an Indexed space can refer
// to a base that stands later in the table. Both number lists run parallel to the entries, and the
// lookups and writers below index them without a check. This must therefore run first, and the
// table must keep its size and order until the save is done.
void DocSerializer::NumberColorSpaces() {
    const auto& entries = doc_.Part<GraphicsResources>().colorSpaces.entries;
    csNums_.assign(entries.size(), 0);
    csExtraNums_.assign(entries.size(), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        const ColorSpaceEntry& e = entries[i];
        // A Separation removed from the separation info is still written:
        // content and Indexed bases may use it.
        csNums_[i] = xref_.AllocObj();
        // The second number is for the profile stream or tint function. A Separation gets one in
        // every case, because its function is built from its colour and needs no stored data; an
        // empty profile or function leaves 0 here.
        if ((e.kind == kCsICCBased && !e.profile.empty()) ||
            (e.kind == kCsDeviceN && !e.tintFunction.empty()) || e.kind == kCsSeparation)
            csExtraNums_[i] = xref_.AllocObj();
    }
}

// Turns a handle into an object number. Zero stands for a handle not in the table, which callers
// can test for because PDF reserves object 0 and no space can have it.
uint32_t DocSerializer::ColorSpaceNum(int32_t handle) const {
    const int32_t index = doc_.Part<GraphicsResources>().FindCSByHandle(handle);
    return index < 0 ? 0 : csNums_[index];
}

void DocSerializer::WriteColorSpaces() {
    const auto& entries = doc_.Part<GraphicsResources>().colorSpaces.entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (csNums_[i] == 0) continue;
        const ColorSpaceEntry& e = entries[i];
        IPtr<IPdfObj> space;
        switch (e.kind) {
            case kCsIndexed:
                space = IndexedSpace(e);
                break;
            case kCsICCBased:
                space = IccSpace(e, csExtraNums_[i]);
                break;
            case kCsDeviceN:
                space = DeviceNSpace(e, csExtraNums_[i]);
                break;
            case kCsSeparation:
                space = SeparationSpace(e, csExtraNums_[i]);
                break;
            default:
                space = CieSpace(e);
                break;
        }
        // The builders for ICC, DeviceN and Separation spaces write their stream or function
        // object themselves before they return. The array has to wait until then, since one
        // indirect object cannot be written inside another.
        WriteObj(csNums_[i], space);
    }
}

IPtr<IPdfObj> DocSerializer::IndexedSpace(const ColorSpaceEntry& e) const {
    IPtr<IPdfArray> array = PdfArray();
    array->Add(PdfNameObj("Indexed"));
    // A negative handle marks a device base. A handle that finds no entry gives 0 as well, so both
    // cases end at the device name.
    const uint32_t baseNum = e.indexedBaseHandle < 0 ? 0 : ColorSpaceNum(e.indexedBaseHandle);
    if (baseNum != 0)
        array->Add(PdfRef(baseNum, 0));
    else
        array->Add(PdfNameObj(DeviceName(e.indexedBaseDevice)));
    array->Add(PdfInt(e.highestIndex));
    // The table goes out as it is held, so its length must already match the base: highestIndex
    // 255 over an RGB base needs 256 * 3 = 768 bytes.
    array->Add(PdfHexStr(std::string(e.lookup.begin(), e.lookup.end())));
    return array;
}

IPtr<IPdfObj> DocSerializer::IccSpace(const ColorSpaceEntry& e, uint32_t profileNum) {
    IPtr<IPdfArray> array = PdfArray();
    array->Add(PdfNameObj("ICCBased"));
    if (profileNum == 0) return array;
    IPtr<IPdfStreamObj> stream = CompressedStream(std::string(e.profile.begin(), e.profile.end()));
    stream->Put("N", PdfInt(e.components));
    // A reader that cannot use the profile falls back on the alternate, which must take as many
    // components as /N states: 1 gives gray, 4 gives CMYK, and the rest is taken as RGB.
    stream->Put(
        "Alternate",
        PdfNameObj(e.components == 1 ? "DeviceGray" : (e.components == 4 ? "DeviceCMYK" : "DeviceRGB")));
    WriteObj(profileNum, stream);
    array->Add(PdfRef(profileNum, 0));
    return array;
}

IPtr<IPdfObj> DocSerializer::DeviceNSpace(const ColorSpaceEntry& e, uint32_t functionNum) {
    if (functionNum != 0) {
        IPtr<IPdfStreamObj> function = CompressedStream(e.tintFunction);
        // Type 4 is a PostScript calculator function, so the stream data is program text, and this
        // type needs both /Domain and /Range. Two colorants over CMYK make two input pairs and
        // four output pairs.
        function->Put("FunctionType", PdfInt(4));
        function->Put("Domain", UnitRanges(e.colorants.size()));
        function->Put("Range", UnitRanges(static_cast<size_t>(DeviceComponents(e.alternate))));
        WriteObj(functionNum, function);
    }
    IPtr<IPdfArray> names = PdfArray();
    for (const std::string& name : e.colorants) names->Add(PdfNameObj(name));
    IPtr<IPdfArray> array = PdfArray();
    array->Add(PdfNameObj("DeviceN"));
    array->Add(names);
    array->Add(PdfNameObj(DeviceName(e.alternate)));
    array->Add(PdfRef(functionNum, 0));
    // The attributes are an optional fifth element, left out when there is neither a colorant nor
    // a process entry to put in them.
    if (!e.attrNames.empty() || e.processSet) array->Add(DeviceNAttributes(e));
    return array;
}

IPtr<IPdfDict> DocSerializer::DeviceNAttributes(const ColorSpaceEntry& e) const {
    IPtr<IPdfDict> attrs = PdfDict();
    if (!e.attrNames.empty()) {
        IPtr<IPdfDict> colorants = PdfDict();
        // Names and space handles pair up by index, and the shorter list ends the loop. A handle
        // without an object drops just its own colorant.
        for (size_t i = 0; i < e.attrNames.size() && i < e.attrSpaces.size(); ++i)
            if (const uint32_t num = ColorSpaceNum(e.attrSpaces[i]))
                colorants->Put(e.attrNames[i], PdfRef(num, 0));
        attrs->Put("Colorants", colorants);
    }
    if (e.processSet) {
        IPtr<IPdfDict> process = PdfDict();
        process->Put("ColorSpace", PdfNameObj(DeviceName(e.processSpace)));
        IPtr<IPdfArray> names = PdfArray();
        for (const std::string& name : e.processNames) names->Add(PdfNameObj(name));
        process->Put("Components", names);
        attrs->Put("Process", process);
    }
    return attrs;
}

IPtr<IPdfObj> DocSerializer::SeparationSpace(const ColorSpaceEntry& e, uint32_t functionNum) {
    // Tint 0 shows no ink, tint 1 the full colour in the alternate space.
    const int32_t n = DeviceComponents(e.alternate);
    IPtr<IPdfArray> c0 = PdfArray();
    IPtr<IPdfArray> c1 = PdfArray();
    for (int32_t i = 0; i < n; ++i) {
        // No ink means white, which is 0 in every CMYK component but 1 in gray and RGB, where the
        // values measure light.
        c0->Add(PdfReal(e.alternate == kSelCMYK ? 0 : 1));
        c1->Add(PdfReal(PackedComponent(e.separationColor, i)));
    }
    IPtr<IPdfDict> function = PdfDict();
    function->Put("FunctionType", PdfInt(2));
    IPtr<IPdfArray> domain = PdfArray();
    domain->Add(PdfInt(0));
    domain->Add(PdfInt(1));
    function->Put("Domain", domain);
    function->Put("C0", c0);
    function->Put("C1", c1);
    // Exponent 1 makes the blend from C0 to C1 linear: with C1 = [0 1 0 0] in CMYK, tint 0.5 gives
    // [0 0.5 0 0].
    function->Put("N", PdfInt(1));
    WriteObj(functionNum, function);
    IPtr<IPdfArray> array = PdfArray();
    array->Add(PdfNameObj("Separation"));
    array->Add(PdfNameObj(e.separationName));
    array->Add(PdfNameObj(DeviceName(e.alternate)));
    array->Add(PdfRef(functionNum, 0));
    return array;
}

// Maps the aliases that the page's content uses to the numbered spaces, so NumberColorSpaces must
// have run.
void DocSerializer::AddColorSpaceResources(const TRuzuvAduPage& page, IPdfDict& resources) const {
    if (page.colorSpaceAliases.empty()) return;
    const auto& entries = doc_.Part<GraphicsResources>().colorSpaces.entries;
    IPtr<IPdfDict> spaces = PdfDict();
    for (const std::string& alias : page.colorSpaceAliases) {
        // This alias gets its array in place, without a table lookup. The RGB beside /Pattern is
        // the space in which content states the colour for an uncoloured pattern.
        if (alias == kUncolouredPatternSpace) {
            IPtr<IPdfArray> patternSpace = PdfArray();
            patternSpace->Add(PdfNameObj("Pattern"));
            patternSpace->Add(PdfNameObj("DeviceRGB"));
            spaces->Put(alias, patternSpace);
            continue;
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            // The first numbered entry with the alias wins. An alias that matches none is left out
            // of the dictionary.
            if (entries[i].alias != alias || csNums_[i] == 0) continue;
            spaces->Put(alias, PdfRef(csNums_[i], 0));
            break;
        }
    }
    resources.Put("ColorSpace", spaces);
}

}  // namespace zorva
