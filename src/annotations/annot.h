#pragma once

// The annotation record: what the creators and setters were told, in typed
// fields, plus extra dictionary entries. The serializer turns each record on
// a page into an annotation dictionary; records copied from import files
// (kind 19) carry their copied dictionary instead.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/pdf_object.h"

namespace zorva {

// Record kinds: what the serializer writes for a record.
enum AnnotKind : uint32_t {
    kAnnotLink = 0,
    kAnnotCircle = 1,
    kAnnotSquare = 2,
    kAnnotInk = 3,
    kAnnotLine = 4,
    kAnnotPolygon = 5,
    kAnnotPolyLine = 6,
    kAnnotTextMarkup = 7,
    kAnnotCaret = 8,
    kAnnotFreeText = 9,
    kAnnotStamp = 10,
    kAnnotText = 11,
    kAnnotWatermark = 12,
    kAnnotFileAttachment = 13,
    kAnnot3D = 14,
    kAnnotRichMedia = 15,
    kAnnotSvgSquare = 16,
    kAnnotScreen = 17,
    kAnnotReviewState = 18,
    kAnnotImported = 19,
};

// Packed colours: red (or grey, cyan) in bits 0-7, then green, blue.
using PackedColor = uint32_t;
// What the getters report for an absent colour.
inline constexpr PackedColor kNoPackedColor = 0xFFFFFFF1u;

// Values read from an imported annotation for the extended queries; the
// created records leave them at their defaults.
struct ImportedAnnotMeta {
    std::string creationDate;  // raw string bytes
    std::string modDate;
    std::string stateModel;
    float opacity = 1.0f;
    int32_t iconOrdinal = -1;     // icon table position by subtype; -1 none
    float borderWidth = -1.0f;    // from BS W or Border[2]; -1 when absent
    int32_t borderStyleCode = 0;  // BS S: 0 solid/other, 1 B, 2 I, 3 U, 4 D
    int32_t highlightMode = 0;    // H: 0 N, 1 I, 2 O, 3 P
    bool colorPresent = false;    // C gave a colour
    bool open = false;            // Open
    bool markup = false;          // one of the markup subtypes
    int32_t fitType =
        0;  // destination fit: 0 XYZ/other, 1 Fit, 2 FitH, 3 FitV, 4 FitR, 5 FitB, 6 FitBH, 7 FitBV
    std::vector<float> quadPoints;
    std::vector<float> vertices;  // L of a line, Vertices of other subtypes
};

struct Annot {
    // One asset of a rich-media annotation.
    struct RMAsset {
        std::string name;
        std::string data;
    };

    uint32_t kind = 0;
    int32_t page = -1;  // 0-based; -1 detached or deleted (not written)
    uint32_t handle = 0;
    std::array<double, 4> rect{0, 0, 0, 0};  // x1 y1 x2 y2, bottom-up page space
    bool rectSet = false;                    // rect was set through the interface after creation
    int32_t linkKind = 0;                    // 0 page, 1 named destination, 2 web, 3 file
    std::string filePath;
    int32_t embFileHandle = 0;  // positive when the attached file is known
    int32_t destPage = 0;       // page link: 1-based target page
    int32_t destType = 1;
    std::array<double, 4> destValues{0, 0, 0, 0};
    std::string namedDest;
    std::string uri;
    std::string borderStyle;  // one letter S D B I U
    bool hasFlags = false;
    uint32_t flags = 0;
    bool hasColor = false;
    PackedColor color = 0;
    bool hasInteriorColor = false;
    PackedColor interiorColor = 0;
    bool hasOpenState = false;
    bool openState = false;
    std::vector<int32_t> changes;  // change ids, each once, in order of first change
    std::vector<std::pair<std::string, IPtr<IPdfObj>>> extras;
    std::string subtype;
    std::vector<int32_t> furtherPages;  // more 0-based pages that list the annotation
    bool wantsPopup = false;
    int32_t apTemplate = -1;
    bool wantsDefaultAP = false;
    std::string author;
    std::string subject;
    std::string contents;
    bool hasBorderWidth = false;
    double borderWidth = 0;
    std::vector<double> points;
    int32_t lineEndStart = 0;
    int32_t lineEndEnd = 0;
    bool hasLinePoints = false;
    std::array<double, 4> linePoints{0, 0, 0, 0};
    double captionSize = 9;
    std::string iconName;
    std::string stampName;
    std::string stampLanguage;
    bool textOpen = false;
    int32_t quadding = -1;
    bool hasTextRect = false;
    std::array<double, 4> textRect{0, 0, 0, 0};
    std::string data3D;
    std::string subtype3D;
    std::string nm;  // NM of an imported or 3D annotation
    bool hasActivation3D = false;
    int32_t activate3D = 0;
    int32_t activateState3D = 1;
    int32_t deactivate3D = 0;
    int32_t deactivateState3D = 0;
    bool toolbar3D = false;
    bool navPane3D = false;
    std::string script3D;
    std::vector<RMAsset> assets;
    uint32_t inReplyTo = 0;
    bool hasInReplyTo = false;
    bool isReply = false;
    std::string state;  // review state
    bool imported = false;
    IPtr<IPdfObj> sourceDict;  // the copied dictionary of an imported record
    bool moved = false;
    int32_t pageBeforeDeletion = -1;
    int32_t popupHandle = -1;   // imported: the record made from its /Popup
    int32_t parentHandle = -1;  // imported: parent of a popup, or the annotation replied to
    ImportedAnnotMeta meta;
    bool deleted = false;
    // Imported link whose destination page is bound at save to the document
    // page where that source page landed.
    bool hasImportedDest = false;
    int32_t importedDestPage = 0;                 // 1-based page of the import file; 0 none
    uint32_t importedDestPageObj = 0;             // its object number in the import file
    uint32_t importSerial = 0;                    // the import file the record came from
    std::vector<IPtr<IPdfObj>> importedDestTail;  // destination items after the page
    int32_t sourcePosition = -1;                  // position in the source page's /Annots
    std::string fieldName;                        // imported widget: its final /T
    uint32_t ocHandle = 0;
    std::vector<std::vector<double>> inkStrokes;
    // Imported Sound annotation: the decoded samples of its /Sound stream.
    bool hasSound = false;
    std::string soundData;

    // Records a change id once, in order of the first change.
    void pushMut(int32_t id);
};

}  // namespace zorva
