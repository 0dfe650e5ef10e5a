#pragma once

// The document's table of colour spaces made through the interface (CIE,
// ICC-based, Indexed, DeviceN), and the descriptor handles that name them.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/zorva_memory.h"

namespace zorva {

// Colour-space selectors below this value are the device spaces; table handles start here.
inline constexpr int32_t kFirstColorSpaceHandle = 3;
inline constexpr int32_t kSelRGB = 0;
inline constexpr int32_t kSelCMYK = 1;
inline constexpr int32_t kSelGray = 2;

// Kind of a table entry, as stored.
enum ColorSpaceKind : int32_t {
    kCsIndexed = 0,
    kCsICCBased = 1,
    kCsCalGray = 2,
    kCsCalRGB = 3,
    kCsLab = 4,
    kCsDeviceN = 5,
    kCsSeparation = 6,
};

// Family codes of the interface.
enum ColorSpaceFamily : int32_t {
    kFamDeviceRGB = 0,
    kFamDeviceCMYK = 1,
    kFamDeviceGray = 2,
    kFamCalGray = 3,
    kFamCalRGB = 4,
    kFamLab = 5,
    kFamICCBased = 6,
    kFamIndexed = 8,
    kFamSeparation = 9,
    kFamDeviceN = 10,
};

int32_t FamilyOfKind(int32_t kind);

struct ColorSpaceEntry {
    int32_t handle = 0;
    std::string alias;  // "CS" + number: the resource name in content streams
    int32_t kind = kCsIndexed;
    int32_t components = 0;
    int32_t indexedBaseDevice = 0;   // selector 0, 1 or 2 of a device base
    int32_t indexedBaseHandle = -1;  // table handle of the base, -1 for a device base
    int32_t highestIndex = 0;
    std::vector<uint8_t> lookup;  // colours x base components bytes
    int32_t alternate = 0;        // DeviceN: selector of the alternate device space
    std::vector<uint8_t> profile;
    std::array<double, 3> whitePoint{0, 0, 0};
    std::array<double, 3> blackPoint{0, 0, 0};
    std::array<double, 3> gamma{1, 1, 1};
    std::array<double, 9> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<double, 4> labRange{-100, 100, -100, 100};
    bool hasBlackPoint = false;
    std::vector<std::string> colorants;
    std::string tintFunction;  // PostScript calculator code of a DeviceN tint transform
    // Separation: the colorant, its full-tint colour in the alternate space
    // (bytes from the least significant), and the removed-from-info flag.
    std::string separationName;
    uint32_t separationColor = 0;
    bool removed = false;
    // DeviceN attributes: colorants that are separations (with their
    // colour-space handles) and the process colorants.
    std::vector<std::string> attrNames;
    std::vector<int32_t> attrSpaces;
    std::vector<std::string> processNames;
    int32_t processSpace = 0;
    bool processSet = false;
};

// Descriptor kinds handed out for colour spaces.
inline constexpr int32_t kDescDeviceN = 10;
inline constexpr int32_t kDescColorSpace = 100;
inline constexpr int32_t kDescDeviceEquivalent = 101;

// A host handle naming one colour space of a document. It keeps the
// document's handle and resolves it at each use.
class ColorSpaceDescriptor : public ZObject {
public:
    ColorSpaceDescriptor(const void* docHandle, int32_t kind, int32_t csHandle);
    ~ColorSpaceDescriptor() override;
    ColorSpaceDescriptor(const ColorSpaceDescriptor&) = delete;
    ColorSpaceDescriptor& operator=(const ColorSpaceDescriptor&) = delete;

    const void* docHandle;
    int32_t kind;
    int32_t csHandle;
};

struct ColorSpaceTables {
    ColorSpaceTables();
    ~ColorSpaceTables();
    ColorSpaceTables(ColorSpaceTables&&) noexcept;
    ColorSpaceTables& operator=(ColorSpaceTables&&) noexcept;

    std::vector<ColorSpaceEntry> entries;  // creation order, never shrunk
    int32_t nextHandle = kFirstColorSpaceHandle;
    // One descriptor per (kind, colour-space handle), alive as long as the table.
    std::vector<std::unique_ptr<ColorSpaceDescriptor>> descriptors;
};

}  // namespace zorva
