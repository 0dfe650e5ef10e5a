/*
 * Keeps the document's colour spaces in one table and answers questions about them. The create
 * methods check their arguments first and only then call RegisterColorSpaceH, so a refused call
 * leaves no entry and uses up no handle. Callers hold handles, while the code here works with
 * indexes that FindCSByHandle derives from them; page resources use the alias. An Indexed space
 * may name an earlier entry as its base, so that base has to be created first.
 */
#include "document/color_space_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/page.h"
#include "document/resource_names.h"
#include "foundation/number_text.h"

namespace zorva {

namespace {

// D65, the white point PDF readers assume when none is usable.
constexpr std::array<double, 3> kD65{0.95047, 1.0, 1.08883};

// Null counts as valid because it means the value was not given; NaN and infinities are refused
// before anything is registered.
bool FiniteFloats(const float* values, size_t n) {
    if (!values) return true;
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

// Copies up to the shorter of n and N and leaves the rest of out at its defaults. values must not
// be null when n is above 0.
template <size_t N>
void CopyFloats(std::array<double, N>& out, const float* values, size_t n) {
    for (size_t i = 0; i < n && i < N; ++i) out[i] = values[i];
}

// Base of an Indexed space given by family code: the entry kind it must have.
int32_t KindOfBaseFamily(int32_t family) {
    switch (family) {
        case kFamCalGray:
            return kCsCalGray;
        case kFamCalRGB:
            return kCsCalRGB;
        case kFamLab:
            return kCsLab;
        case kFamICCBased:
            return kCsICCBased;
        case kFamSeparation:
            return kCsSeparation;
        case kFamDeviceN:
            return kCsDeviceN;
        default:
            // Indexed has no case above, so an Indexed space cannot serve as the base of another.
            return -1;
    }
}

// Components of a table entry used as an Indexed base; 0 when unusable.
int32_t BaseComponents(const ColorSpaceEntry& base) {
    switch (base.kind) {
        case kCsCalGray:
        case kCsSeparation:
            return 1;
        case kCsCalRGB:
        case kCsLab:
            return 3;
        case kCsICCBased:
            return base.components;
        case kCsDeviceN:
            return static_cast<int32_t>(base.colorants.size());
        default:
            return 0;
    }
}

}  // namespace

int32_t FamilyOfKind(int32_t kind) {
    // The position in this array is the kind, so its order must follow the kCs values.
    static constexpr int32_t kFamilies[] = {kFamIndexed, kFamICCBased, kFamCalGray,   kFamCalRGB,
                                            kFamLab,     kFamDeviceN,  kFamSeparation};
    return kind >= 0 && kind < 7 ? kFamilies[kind] : -1;
}

ColorSpaceDescriptor::ColorSpaceDescriptor(const void* doc, int32_t k, int32_t handle)
    : docHandle(doc), kind(k), csHandle(handle) {
    // The handle table gets this object's address, so a descriptor must stay where it was built;
    // the list holds them by unique_ptr for that reason to work when it grows.
    GHandleTable()->Register(this);
}

ColorSpaceDescriptor::~ColorSpaceDescriptor() { GHandleTable()->Unregister(Handle()); }

ColorSpaceTables::ColorSpaceTables() = default;
ColorSpaceTables::~ColorSpaceTables() = default;
ColorSpaceTables::ColorSpaceTables(ColorSpaceTables&&) noexcept = default;
ColorSpaceTables& ColorSpaceTables::operator=(ColorSpaceTables&&) noexcept = default;

std::string GraphicsResources::NextFreeCSAlias(int32_t start) const {
    // Imported pages keep their own resource names; ours must not take them.
    std::vector<std::string> own;
    // The aliases already in the table count as taken, so the search has to run before the new
    // entry is added.
    for (const ColorSpaceEntry& e : colorSpaces.entries) own.push_back(e.alias);
    return NextFreeAliasAmong("CS", ImportedResNames(doc_, "ColorSpace"), own, start);
}

// Returns the index of the new entry, not its handle. A reference taken through that index is good
// only until the next registration, which may move the entries.
int32_t GraphicsResources::RegisterColorSpaceH(int32_t kind) {
    ColorSpaceTables& table = colorSpaces;
    ColorSpaceEntry entry;
    entry.handle = table.nextHandle;
    entry.alias = NextFreeCSAlias(entry.handle);
    entry.kind = kind;
    table.entries.push_back(std::move(entry));
    ++table.nextHandle;
    return static_cast<int32_t>(table.entries.size() - 1);
}

int32_t GraphicsResources::FindCSByHandle(int32_t handle) const {
    const auto& entries = colorSpaces.entries;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].handle == handle) return static_cast<int32_t>(i);
    return -1;
}

int32_t GraphicsResources::CreateCIEColorSpaceH(int32_t family, const float* white, const float* black,
                                                const float* gamma, const float* matrix) {
    if (family != kFamCalGray && family != kFamCalRGB && family != kFamLab) return -1;
    const size_t gammaCount = family == kFamCalRGB ? 3 : 1;
    // The last parameter depends on the family: nine matrix numbers for CalRGB, four range limits
    // for Lab, and for CalGray it is not read.
    const size_t fourthCount = family == kFamCalRGB ? 9 : (family == kFamLab ? 4 : 0);
    if (!FiniteFloats(white, 3) || !FiniteFloats(black, 3) || !FiniteFloats(gamma, gammaCount) ||
        (fourthCount && !FiniteFloats(matrix, fourthCount)))
        return -1;

    // The kind is taken as the family code minus one, so the two numberings must stay in step for
    // these three families.
    ColorSpaceEntry& e = colorSpaces.entries[RegisterColorSpaceH(family - 1)];
    e.components = family == kFamCalGray ? 1 : 3;
    // PDF requires a white point with positive X and Z and Y = 1; an absent
    // or zero one would make every colour undefined.
    e.whitePoint = kD65;
    // One component that is not positive rejects all three, so the point is never a mix of the
    // caller's values and D65.
    if (white && white[0] > 0 && white[1] > 0 && white[2] > 0) CopyFloats(e.whitePoint, white, 3);
    if (black) {
        CopyFloats(e.blackPoint, black, 3);
        // The flag tells a black point given as zeros from one that was not given.
        e.hasBlackPoint = true;
    }
    if (family == kFamCalGray && gamma) e.gamma[0] = gamma[0];
    if (family == kFamCalRGB) {
        if (gamma) CopyFloats(e.gamma, gamma, 3);
        if (matrix) CopyFloats(e.matrix, matrix, 9);
    }
    if (family == kFamLab && matrix) CopyFloats(e.labRange, matrix, 4);
    return e.handle;
}

int32_t GraphicsResources::CreateDeviceNColorSpaceH(const std::vector<std::string>& colorants,
                                                    int32_t alternate, const std::string& tintFunction) {
    if (colorants.empty() || tintFunction.empty()) return -1;
    ColorSpaceEntry& e = colorSpaces.entries[RegisterColorSpaceH(kCsDeviceN)];
    e.components = static_cast<int32_t>(colorants.size());
    e.colorants = colorants;
    e.alternate = alternate;
    e.tintFunction = tintFunction;
    return e.handle;
}

int32_t GraphicsResources::CreateICCBasedColorSpaceH(int32_t components, int32_t alternate,
                                                     const uint8_t* bytes, uint32_t length) {
    if (components < 1 || components > 4 || !bytes || length == 0) return -1;
    // An ICC profile has a 128-byte header with its signature at offset 36, followed by a
    // four-byte tag count. The length test comes first so that the comparison stays inside the
    // buffer.
    if (length < 132 || std::memcmp(bytes + 36, "acsp", 4) != 0) {
        doc_.RaiseErrorSimple(186, 0x40000000, "CreateICCBasedColorSpace: Invalid or damaged ICC profile!");
        return -1;
    }
    ColorSpaceEntry& e = colorSpaces.entries[RegisterColorSpaceH(kCsICCBased)];
    e.components = components;
    e.alternate = alternate;
    // The profile is copied, so the caller may free its bytes after the call.
    e.profile.assign(bytes, bytes + length);
    return e.handle;
}

int32_t GraphicsResources::CreateIndexedColorSpaceH(int32_t base, int32_t baseHandle, const uint8_t* lookup,
                                                    uint32_t lookupSize, int32_t count) {
    if (!lookup || count < 1 || count > 256) return -1;
    int32_t baseComps = 0;
    if (base == kSelRGB || base == kSelCMYK || base == kSelGray) {
        static constexpr int32_t kDeviceComps[] = {3, 4, 1};
        // The device selector is used directly as the index, so RGB, CMYK and Gray must stay 0, 1
        // and 2.
        baseComps = kDeviceComps[base];
    } else {
        const int32_t kind = KindOfBaseFamily(base);
        const int32_t index = FindCSByHandle(baseHandle);
        // Family and handle must agree: a handle of a Lab entry passed with the CalRGB family is
        // refused.
        if (kind < 0 || index < 0 || colorSpaces.entries[index].kind != kind) return -1;
        baseComps = BaseComponents(colorSpaces.entries[index]);
        if (baseComps <= 0) return -1;
    }
    // The host states how many bytes it holds; the table needs one colour per entry.
    const uint64_t needed = static_cast<uint64_t>(count) * static_cast<uint64_t>(baseComps);
    // For example, 256 entries over an RGB base need 768 bytes; a shorter buffer is refused, and
    // of a longer one only the first 768 are copied.
    if (needed > lookupSize) return -1;

    ColorSpaceEntry& e = colorSpaces.entries[RegisterColorSpaceH(kCsIndexed)];
    e.components = 1;
    // Indexes start at 0, so 256 colours give a highest index of 255.
    e.highestIndex = count - 1;
    const bool deviceBase = base == kSelRGB || base == kSelCMYK || base == kSelGray;
    e.indexedBaseDevice = deviceBase ? base : 0;
    // The handle tells the two sorts of base apart: -1 marks a device base, since the 0 stored in
    // indexedBaseDevice for a table base is also the RGB selector.
    e.indexedBaseHandle = deviceBase ? -1 : baseHandle;
    e.lookup.assign(lookup, lookup + needed);
    return e.handle;
}

bool GraphicsResources::GetColorSpaceInfoH(int32_t handle, int32_t& family, int32_t& deviceEquivalent,
                                           int32_t& components) const {
    // Zeroing first means an unknown handle leaves no old values in the outputs.
    family = deviceEquivalent = components = 0;
    const int32_t index = FindCSByHandle(handle);
    if (index < 0) return false;
    const ColorSpaceEntry& e = colorSpaces.entries[index];
    family = FamilyOfKind(e.kind);
    components = e.components;
    // Chosen by component count alone: Lab with 3 gives RGB, and so does a DeviceN space with 2 or
    // 5. An Indexed space counts 1 and gives Gray whatever its base.
    deviceEquivalent = components == 1 ? kSelGray : (components == 4 ? kSelCMYK : kSelRGB);
    return true;
}

ColorSpaceDescriptor* GraphicsResources::MintColorSpaceDescriptor(int32_t kind, int32_t csHandle) {
    auto& list = colorSpaces.descriptors;
    // Asking again for the same kind and handle returns the same descriptor. The list owns it, so
    // callers must not delete it.
    for (const auto& d : list)
        if (d->kind == kind && d->csHandle == csHandle) return d.get();
    list.push_back(std::make_unique<ColorSpaceDescriptor>(doc_.Handle(), kind, csHandle));
    return list.back().get();
}

int32_t GraphicsResources::ActiveCSComps(int32_t selector) const {
    switch (selector) {
        case kSelRGB:
            return 3;
        case kSelCMYK:
            return 4;
        case kSelGray:
            return 1;
        // Selectors and handles share one number range and the device selectors are tested first,
        // so a handle equal to one of them would not be reached.
        default: {
            const int32_t index = FindCSByHandle(selector);
            return index < 0 ? -1 : colorSpaces.entries[index].components;
        }
    }
}

void GraphicsResources::MarkCSUsedOnPage(int32_t index) {
    const auto& entries = colorSpaces.entries;
    // Takes an index, not a handle; the -1 of a failed FindCSByHandle may be passed and does
    // nothing.
    if (index < 0 || static_cast<size_t>(index) >= entries.size()) return;
    if (TRuzuvAduPage* surface = doc_.CurrentSurface()) surface->UseColorSpace(entries[index].alias);
}

}  // namespace zorva
