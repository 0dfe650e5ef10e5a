// Failures of the layer, document-part, identity, custom-data, environment,
// viewport, colour-space, CMap and content exports tell the error channel
// why: the failure value, the exact "<Operation>: <reason>" and its code and
// class flags. Answers that merely find nothing stay silent.

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "support/doc_fixture.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::Start;

// Flag for calls made at the wrong time, such as without an open page or before a required first
// call. The rows pair it with code 19 for a missing page and code 1 for the other cases.
constexpr int32_t kState = 0x04000000;
// Flag for bad arguments. The rows pair it with code 15 for values, 40 for handles and 50 for
// missing or empty text.
constexpr int32_t kArgument = 0x08000000;
// Flag for files and file data: code 6 when a path cannot be opened, 186 for an unusable ICC
// profile.
constexpr int32_t kFile = 0x40000000;
// Every ordered comparison with NaN is false, so a check written as "reject if too small or too
// large" lets it through. The rows using it make sure that coordinates are tested for being
// numbers at all.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The folder itself does not exist, so reading and creating a file below it both fail with ENOENT.
// A missing file in an existing folder would not do for the rows that write.
const std::string kMissingFile = "/nonexistent-zorva-dir/file";

// "<op>: Cannot open file "<path>": <system reason>!"
std::string CannotOpen(const std::string& op, const std::string& path, int error) {
    // The system's own text is looked up at run time because its wording differs between
    // platforms. With ENOENT on Linux the result ends in "No such file or directory!".
    return op + ": Cannot open file \"" + path + "\": " + std::strerror(error) + "!";
}

// Lets exports that return a pointer share the integer result column: a null pointer becomes 0,
// and any other pointer a value that does not match it.
int64_t Ptr(const void* p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }

// One refusal: the state to start from, an optional preparation, the call, and what the call must
// answer and log. The results are 64 bits wide so that pointers fit next to the 32-bit answers.
struct Row {
    const char* what;
    // Start::kPage gives the call an open page, so that a missing page cannot be the reason for
    // the refusal; Start::kDocument is for the rows where the missing page, or a document without
    // pages, is the point.
    Start start;
    std::function<void(void*)> setup;  // may be empty; must not report anything
    std::function<int64_t(void*)> call;
    // The failure value is 0 or -1 depending on the export, so each row states its own.
    int64_t result;
    std::string message;
    int32_t code;
    int32_t flags;
};

// Runs a row on a handle of its own, so no row can depend on layers, threads or messages left by
// another, and rows can be added or moved freely.
void Check(const Row& row) {
    SCOPED_TRACE(row.what);
    PdfHandle pdf(row.start);
    if (row.setup) row.setup(pdf.h);
    // Clearing comes after the setup, so the log holds just what the call reports. A setup that
    // did not work shows up as the wrong message from the call.
    pdfClearErrorLog(pdf.h);
    // The call must run before the log is inspected. EXPECT lets the message be checked even when
    // the answer is wrong, so one run shows both.
    EXPECT_EQ(row.call(pdf.h), row.result);
    testsupport::ExpectOnlyReport(pdf.h, row.message, row.code, row.flags);
}

// Shared setup for the layer rows. They use 1 as the handle of this layer, and numbers such as 3,
// 4 and 5 as handles that no layer has.
void OneLayer(void* pdf) { pdfCreateOCGA(pdf, "layer", nullptr, 1); }

// Most rows create a real layer first, so that the one wrong argument is what gets refused and not
// the lack of layers. BeginLayer shows the difference: handle 5 on an open page is an invalid
// handle with code 40, while the valid handle 1 without a page is a state error with code 19.
TEST(RefusalMessages, LayersSayWhy) {
    const int32_t unknown[] = {99};
    // A valid layer handle, so that the radio group row can fail only because of configuration 5.
    const int32_t first[] = {1};
    // Lambdas that use the local handle arrays capture them by reference. That holds because the
    // rows are run before this function returns.
    const Row rows[] = {
        {"membership without groups", Start::kPage, {},
         [](void* p) { return pdfCreateOCMD(p, 0, nullptr, 0); }, 0, "CreateOCMD: Invalid value!", 15, kArgument},
        {"membership of unknown groups", Start::kPage, {},
         [&](void* p) { return pdfCreateOCMD(p, 0, unknown, 1); }, 0, "CreateOCMD: Invalid handle!", 40, kArgument},
        {"radio group of an unknown configuration", Start::kPage, OneLayer,
         [&](void* p) { return pdfAddOCGRadioGroup(p, 5, first, 1); }, 0, "AddOCGRadioGroup: Invalid handle!", 40,
         kArgument},
        {"object that cannot exist", Start::kPage, OneLayer,
         [](void* p) { return pdfAddObjectToLayer(p, 1, 0, 1); }, 0, "AddObjectToLayer: Invalid handle!", 40,
         kArgument},
        {"unknown tree node", Start::kPage, {}, [](void* p) { return pdfGetOCUINode(p, 7, nullptr); }, 0,
         "GetOCUINode: Invalid handle!", 40, kArgument},
        {"state of an unknown layer", Start::kPage, OneLayer, [](void* p) { return pdfSetOCGState(p, 3, 1); }, 0,
         "SetOCGState: Invalid handle!", 40, kArgument},
        {"lock of an unknown layer", Start::kPage, OneLayer, [](void* p) { return pdfLockLayer(p, 4); }, 0,
         "LockLayer: Invalid handle!", 40, kArgument},
        {"unlock of an unknown layer", Start::kPage, OneLayer, [](void* p) { return pdfUnLockLayer(p, 4); }, 0,
         "UnLockLayer: Invalid handle!", 40, kArgument},
        {"section of an unknown layer", Start::kPage, OneLayer, [](void* p) { return pdfBeginLayer(p, 5); }, 0,
         "BeginLayer: Invalid handle!", 40, kArgument},
        {"section without a page", Start::kDocument, OneLayer, [](void* p) { return pdfBeginLayer(p, 1); }, 0,
         "BeginLayer: No open page!", 19, kState},
        {"end without a section", Start::kPage, {}, [](void* p) { return pdfEndLayer(p); }, 0,
         "EndLayer: No open layer!", 1, kState},
        {"empty layer name", Start::kPage, OneLayer, [](void* p) { return pdfChangeOCGNameA(p, 1, ""); }, 0,
         "ChangeOCGName: String length or value cannot be null!", 50, kArgument},
        {"configuration outside the list", Start::kPage, OneLayer,
         [](void* p) { return pdfLoadLayerConfig(p, 5); }, 0, "LoadLayerConfig: Invalid value!", 15, kArgument},
        {"configuration record missing", Start::kPage, OneLayer,
         [](void* p) { return pdfGetLayerConfig(p, 0, nullptr); }, 0, "GetLayerConfig: Invalid value!", 15,
         kArgument},
        {"user name outside the list", Start::kPage, OneLayer,
         [](void* p) {
             // Both output pointers are supplied, which leaves index 3 as the one wrong argument.
             const char* name = nullptr;
             const uint16_t* nameW = nullptr;
             return pdfGetOCGUsageUserName(p, 1, 3, &name, &nameW);
         },
         0, "GetOCGUsageUserName: Invalid value!", 15, kArgument},
        {"usage record of the wrong size", Start::kPage, OneLayer,
         [](void* p) {
             // The record is zeroed and belongs to the existing layer 1, so the size of 12 is what
             // makes the call fail. It is reported as an invalid value, not as an invalid handle.
             TLayerUsage usage{};
             usage.structSize = 12;
             return pdfSetOCGContUsage(p, 1, &usage);
         },
         0, "SetOCGContUsage: Invalid value!", 15, kArgument},
    };
    for (const Row& row : rows) Check(row);
}

// Several rows come in pairs that fix the order of the checks. AddDPartNode without a root is a
// state error with code 1; once the setup has made the root, parent 9 is an invalid handle with
// code 40. AddArticle likewise asks for a thread first, and complains about the NaN coordinate
// only when there is one.
TEST(RefusalMessages, DocumentPartsArticlesAndIdentitySayWhy) {
    // Static storage lets the lambdas use the array without capturing it, so the setup and the
    // call can both be plain captureless lambdas.
    static const char* const kNames[] = {"Record"};
    // For the second part root, setup and call are the same statement: the first must succeed for
    // the second to be refused. The call's arguments are valid, so the existing root is the only
    // thing left to object to.
    const Row rows[] = {
        {"part root without names", Start::kPage, {},
         [](void* p) { return pdfCreateDPartRoot(p, nullptr, 0, 0); }, 0, "CreateDPartRoot: Invalid value!", 15,
         kArgument},
        {"second part root", Start::kPage, [](void* p) { pdfCreateDPartRoot(p, kNames, 1, 0); },
         [](void* p) { return pdfCreateDPartRoot(p, kNames, 1, 0); }, 0,
         "CreateDPartRoot: The DPart root exists already!", 1, kState},
        {"part node without a root", Start::kPage, {},
         [](void* p) { return pdfAddDPartNode(p, 0, 1, 1, nullptr); }, 0,
         "AddDPartNode: Create the DPart root before its nodes!", 1, kState},
        {"part node under an unknown parent", Start::kPage, [](void* p) { pdfCreateDPartRoot(p, kNames, 1, 0); },
         [](void* p) { return pdfAddDPartNode(p, 9, 1, 1, nullptr); }, 0, "AddDPartNode: Invalid handle!", 40,
         kArgument},
        {"LGI text without a page", Start::kDocument, {},
         [](void* p) { return pdfAddLGIDictToPageA(p, "<<>>"); }, 0, "AddLGIDictToPage: No open page!", 19, kState},
        {"LGI text outside the list", Start::kPage, {}, [](void* p) { return pdfDeletePageLGIDict(p, 3); }, 0,
         "DeletePageLGIDict: Invalid value!", 15, kArgument},
        {"bead without a thread", Start::kPage, {}, [](void* p) { return pdfAddArticle(p, 0, 0, 10, 10); }, 0,
         "AddArticle: Create an article thread first!", 1, kState},
        {"bead at no number", Start::kPage, [](void* p) { pdfCreateArticleThreadA(p, "t"); },
         [](void* p) { return pdfAddArticle(p, kNaN, 0, 10, 10); }, 0, "AddArticle: Invalid value!", 15,
         kArgument},
        {"continued text at infinity", Start::kPage, {},
         [](void* p) { return pdfBeginContinueText(p, 10, kInf); }, 0, "BeginContinueText: Invalid value!", 15,
         kArgument},
        {"continued text not begun", Start::kPage, {}, [](void* p) { return pdfAddContinueTextA(p, "x"); }, 0,
         "AddContinueText: Call BeginContinueText first!", 1, kState},
        {"empty catalog key", Start::kPage, {}, [](void* p) { return pdfSetCatalogInformationA(p, "", "x"); }, 0,
         "SetCatalogInformation: String length or value cannot be null!", 50, kArgument},
        {"info entry outside the list", Start::kPage, {},
         [](void* p) { return pdfGetDocInfoEx(p, 99, nullptr, nullptr, nullptr, nullptr); }, 0,
         "GetDocInfoEx: Invalid value!", 15, kArgument},
        {"oblique orientation", Start::kPage, {}, [](void* p) { return pdfSetOrientationEx(p, 45); }, 0,
         "SetOrientationEx: Invalid value!", 15, kArgument},
        {"orientation of no page", Start::kPage, {},
         [](void* p) { return pdfSetPageOrientation(p, nullptr, 90); }, 0, "SetPageOrientation: Invalid handle!",
         40, kArgument},
        {"thumbnail without pages", Start::kDocument, {}, [](void* p) { return pdfSetPageThumbnail(p); }, 0,
         "SetPageThumbnail: The document has no page!", 1, kState},
    };
    for (const Row& row : rows) Check(row);
}

// Mixes three kinds of failure. Missing or empty names and texts give code 50, names that are not
// found give code 15 with a wording of their own, and paths that cannot be opened give code 6 with
// the system's reason. Exports that return strings go through Ptr, so their null answer is
// compared as 0.
TEST(RefusalMessages, StylesCustomDataAndEnvironmentSayWhy) {
    // Lies in the folder that does not exist, so it cannot be created. The row stores the data
    // under "k" first; otherwise the lookup would fail with "Custom data not found!" before any
    // file is touched.
    const std::string outFile = kMissingFile + ".out";
    const Row rows[] = {
        {"unnamed style", Start::kPage, {}, [](void* p) { return pdfSaveStyleA(p, ""); }, 0,
         "SaveStyle: String length or value cannot be null!", 50, kArgument},
        {"unknown style", Start::kPage, {}, [](void* p) { return pdfRemoveStyleA(p, "nope"); }, 0,
         "RemoveStyle: Style not found!", 15, kArgument},
        {"unnamed custom data", Start::kPage, {},
         [](void* p) { return pdfStoreCustomDataFromString(p, "", "x", 0); }, 0,
         "StoreCustomDataFromString: String length or value cannot be null!", 50, kArgument},
        {"custom data from a missing file", Start::kPage, {},
         [](void* p) { return pdfStoreCustomDataFromFileA(p, "k", kMissingFile.c_str(), 0); }, 0,
         CannotOpen("StoreCustomDataFromFile", kMissingFile, ENOENT), 6, kFile},
        {"unknown custom data", Start::kPage, {},
         [](void* p) { return Ptr(pdfRetrieveCustomDataToString(p, "nope", 0)); }, 0,
         "RetrieveCustomDataToString: Custom data not found!", 15, kArgument},
        {"custom data into a missing folder", Start::kPage,
         [](void* p) { pdfStoreCustomDataFromString(p, "k", "data", 0); },
         [&](void* p) { return pdfRetrieveCustomDataToFileA(p, "k", outFile.c_str(), 0); }, 0,
         CannotOpen("RetrieveCustomDataToFile", outFile, ENOENT), 6, kFile},
        {"conversion of no text", Start::kPage, {},
         [](void* p) { return Ptr(pdfConvToUnicode(p, nullptr, 1252)); }, 0,
         "ConvToUnicode: String length or value cannot be null!", 50, kArgument},
        {"UTF-32 of no text", Start::kPage, {}, [](void* p) { return Ptr(pdfUTF32ToUTF16(p, nullptr)); }, 0,
         "UTF32ToUTF16: String length or value cannot be null!", 50, kArgument},
        {"parse state without a record", Start::kPage, {}, [](void* p) { return pdfInitStack(p, nullptr); }, 0,
         "InitStack: Invalid value!", 15, kArgument},
        {"negative parse state", Start::kPage, {}, [](void* p) { return pdfLoadState(p, -1); }, 0,
         "LoadState: Invalid value!", 15, kArgument},
        {"default file without a collection", Start::kPage, {}, [](void* p) { return pdfSetColDefFile(p, 1); }, 0,
         "SetColDefFile: Create a collection first!", 1, kState},
        {"unknown bookmark", Start::kPage, {},
         [](void* p) {
             // A real record is passed so that bookmark 99 is the only wrong argument; a null
             // record would leave open which of the two was refused.
             ZorvaBookmarkEx bookmark{};
             return pdfGetBookmarkEx(p, 99, &bookmark);
         },
         0, "GetBookmarkEx: Invalid handle!", 40, kArgument},
        {"unknown string list", Start::kPage, {}, [](void* p) { return Ptr(pdfGetStringListItemA(p, 5, 0)); }, 0,
         "GetStringListItem: Invalid handle!", 40, kArgument},
        {"number format of no field", Start::kPage, {},
         [](void* p) { return pdfSetNumberFormat(p, 99, 0, 2, 0, nullptr, 0); }, 0,
         "SetNumberFormat: Invalid handle!", 40, kArgument},
    };
    for (const Row& row : rows) Check(row);
}

// The failure value is not uniform here. Creating CIE-based, ICC-based, Indexed and DeviceN spaces
// answers -1, as do LoadCMap and IsColorPage, while CreateSeparationCS and the remaining calls
// answer 0. Copying a row for another export therefore means checking its result column too.
TEST(RefusalMessages, ViewportsColorSpacesCMapsAndContentSayWhy) {
    // Static like the array of spaces below, so that captureless lambdas can use both. They serve
    // as the valid arguments in the rows where the names or the space handle are wrong.
    static const char* const kInks[] = {"Cyan"};
    static const int32_t kSpaces[] = {0};
    // Used in two ways: with length 0 it is the empty profile, and with length 4 it is the colour
    // table of the Indexed row, where the unknown base 999 is the reason for the refusal. Being a
    // local array, it has to be captured by those lambdas.
    const uint8_t profile[4] = {};
    const Row rows[] = {
        {"viewport without a page", Start::kDocument, {},
         [](void* p) { return pdfCreateViewportA(p, "v", 0, 0, 10, 10); }, 0, "CreateViewport: No open page!", 19,
         kState},
        {"viewport at no number", Start::kPage, {},
         [](void* p) { return pdfCreateViewportA(p, "v", 0, kNaN, 10, 10); }, 0, "CreateViewport: Invalid value!",
         15, kArgument},
        {"measure of an unknown viewport", Start::kPage, {},
         [](void* p) { return pdfCreateRectilinearMeasureA(p, 3, "mm", "mm", "mm", 1); }, 0,
         "CreateRectilinearMeasure: Invalid handle!", 40, kArgument},
        {"viewport outside the list", Start::kPage, {},
         [](void* p) {
             // Page 1 exists and the record is supplied, so index 5 is what lies outside the list.
             TViewportInfo info{};
             return pdfGetViewport(p, 1, 5, &info);
         },
         0, "GetViewport: Invalid value!", 15, kArgument},
        {"separation without a colorant", Start::kPage, {},
         [](void* p) { return pdfCreateSeparationCS(p, nullptr, 0, 0, 0); }, 0,
         "CreateSeparationCS: String length or value cannot be null!", 50, kArgument},
        {"colour of an unknown separation", Start::kPage, {},
         [](void* p) { return pdfChangeSeparationColor(p, 77, 0, 0); }, 0, "ChangeSeparationColor: Invalid handle!",
         40, kArgument},
        {"separation info without a page", Start::kDocument, {},
         [](void* p) { return pdfSetSeparationInfo(p, 77); }, 0, "SetSeparationInfo: No open page!", 19, kState},
        {"unknown separation info", Start::kPage, {}, [](void* p) { return pdfSetSeparationInfo(p, 77); }, 0,
         "SetSeparationInfo: Invalid handle!", 40, kArgument},
        {"DeviceN attributes without names", Start::kPage, {},
         [](void* p) { return pdfAddDeviceNSeparations(p, 1, nullptr, kSpaces, 1); }, 0,
         "AddDeviceNSeparations: Invalid value!", 15, kArgument},
        {"DeviceN attributes of an unknown space", Start::kPage, {},
         [](void* p) { return pdfAddDeviceNSeparations(p, 55, kInks, kSpaces, 1); }, 0,
         "AddDeviceNSeparations: Invalid handle!", 40, kArgument},
        {"CIE space of an unknown kind", Start::kPage, {},
         [](void* p) { return pdfCreateCIEColorSpace(p, 99, nullptr, nullptr, nullptr, nullptr); }, -1,
         "CreateCIEColorSpace: Invalid value!", 15, kArgument},
        {"empty profile", Start::kPage, {},
         [&](void* p) { return pdfCreateICCBasedColorSpaceEx(p, profile, 0); }, -1,
         "CreateICCBasedColorSpace: Invalid or damaged ICC profile!", 186, kFile},
        {"profile from a missing file", Start::kPage, {},
         [](void* p) { return pdfCreateICCBasedColorSpaceA(p, kMissingFile.c_str()); }, -1,
         CannotOpen("CreateICCBasedColorSpace", kMissingFile, ENOENT), 6, kFile},
        {"indexed over an unknown base", Start::kPage, {},
         [&](void* p) { return pdfCreateIndexedColorSpace(p, 3, 999, profile, 4, 2); }, -1,
         "CreateIndexedColorSpace: Invalid handle!", 40, kArgument},
        {"indexed without a table", Start::kPage, {},
         [](void* p) { return pdfCreateIndexedColorSpace(p, 0, 0, nullptr, 0, 2); }, -1,
         "CreateIndexedColorSpace: Invalid value!", 15, kArgument},
        {"DeviceN without a tint transform", Start::kPage, {},
         [](void* p) { return pdfCreateDeviceNColorSpace(p, kInks, 1, "", 0); }, -1,
         "CreateDeviceNColorSpace: String length or value cannot be null!", 50, kArgument},
        {"unknown colour space selected", Start::kPage, {}, [](void* p) { return pdfSetExtColorSpace(p, 999); }, 0,
         "SetExtColorSpace: Invalid handle!", 40, kArgument},
        {"record of an unknown colour space", Start::kPage, {},
         [](void* p) {
             // Supplying a record leaves the handle 999 as the cause, which the code 40 confirms.
             ZorvaColorSpaceObj record{};
             return pdfGetColorSpaceObj(p, 999, &record);
         },
         0, "GetColorSpaceObj: Invalid handle!", 40, kArgument},
        {"missing CMap folder", Start::kPage, {}, [](void* p) { return pdfSetCMapDirA(p, kMissingFile.c_str(), 0); },
         0, CannotOpen("SetCMapDir", kMissingFile, ENOENT), 6, kFile},
        {"unknown CMap", Start::kPage, {}, [](void* p) { return pdfLoadCMap(p, "NoSuchCMap"); }, -1,
         "LoadCMap: CMap \"NoSuchCMap\" not found!", 15, kArgument},
        {"CMap outside the list", Start::kPage, {},
         [](void* p) {
             ZorvaCMapInfo info{};
             // The size is filled in so that index 5 is what gets refused. A wrong size can
             // produce the same text, as the layer usage row shows with "Invalid value!", and the
             // row would then pass for the wrong reason.
             info.structSize = sizeof info;
             return pdfGetCMap(p, 5, &info);
         },
         0, "GetCMap: Invalid value!", 15, kArgument},
        {"content without a page", Start::kDocument, {},
         [](void* p) {
             // Without a page this is a state error. The same call on an open but empty page also
             // answers 0 but logs nothing, which the test of silent answers checks.
             const uint8_t* buffer = nullptr;
             return pdfGetContent(p, &buffer);
         },
         0, "GetContent: No open page!", 19, kState},
        {"empty replacement content", Start::kPage, {}, [](void* p) { return pdfSetContent(p, nullptr, 0); }, 0,
         "SetContent: Invalid value!", 15, kArgument},
        {"content stream without a page", Start::kDocument, {}, [](void* p) { return pdfNewContentStream(p); }, 0,
         "NewContentStream: No open page!", 19, kState},
        {"balance without a page", Start::kDocument, {}, [](void* p) { return pdfBalanceContentStream(p); }, 0,
         "BalanceContentStream: No open page!", 19, kState},
        {"clone of pages that do not exist", Start::kPage, {}, [](void* p) { return pdfClonePages(p, 5, 9, 0); }, 0,
         "ClonePages: Invalid page number!", 15, kArgument},
        {"box without a page", Start::kDocument, {},
         [](void* p) {
             // The call gets a real array of four numbers, so the missing page is the only thing
             // to report.
             double box[4] = {};
             return pdfComputeBBox(p, box, 0);
         },
         0, "ComputeBBox: No open page!", 19, kState},
        {"colour question without a page", Start::kDocument, {}, [](void* p) { return pdfIsColorPage(p, 0); }, -1,
         "IsColorPage: No open page!", 19, kState},
        {"font question of no page", Start::kPage, {}, [](void* p) { return pdfPageHasFontResources(p, 9); }, 0,
         "PageHasFontResources: Invalid value!", 15, kArgument},
        {"spot colour renamed to nothing", Start::kPage, {}, [](void* p) { return pdfRenameSpotColor(p, "Cyan", ""); },
         0, "RenameSpotColor: String length or value cannot be null!", 50, kArgument},
        {"layer of an unknown captured page", Start::kPage, OneLayer,
         [](void* p) { return pdfSetCapturedPageOptional(p, 1, 1); }, 0, "SetCapturedPageOptional: Invalid handle!",
         40, kArgument},
        {"group of an unknown captured page", Start::kPage, {},
         [](void* p) { return pdfSetCapturedPageTransparencyGroup(p, 1, 0, 0, 0); }, 0,
         "SetCapturedPageTransparencyGroup: Invalid handle!", 40, kArgument},
    };
    for (const Row& row : rows) Check(row);
}

// Finding nothing is an answer: these calls answer their failure value but
// must not fill the log.
TEST(RefusalMessages, EmptyAnswersStaySilent) {
    // Two of these calls have a reported counterpart above. GetContent reports a missing page but
    // not an empty one, and ConvToUnicode reports a null text but not an empty one. The answer is
    // 0 either way, so callers can tell the cases apart only by the log.
    const std::function<int64_t(void*)> calls[] = {
        [](void* p) {
            // The open page has no separation info, so both outputs are valid and there is simply
            // nothing to return.
            const char* colorant = nullptr;
            int32_t alternate = 0;
            return pdfGetSeparationInfo(p, &colorant, &alternate);
        },
        [](void* p) { return pdfDeleteSeparationInfo(p); },
        [](void* p) {
            const uint8_t* buffer = nullptr;
            return pdfGetContent(p, &buffer);
        },
        [](void* p) { return Ptr(pdfConvToUnicode(p, "", 1252)); },
    };
    for (const auto& call : calls) {
        // A new handle for each call, with a page open, so that no call can fail for lack of a
        // page or see what another one did.
        PdfHandle pdf(Start::kPage);
        pdfClearErrorLog(pdf.h);
        EXPECT_EQ(call(pdf.h), 0);
        // The count is what matters here: the answer 0 alone would look the same for a refusal.
        EXPECT_EQ(pdfGetErrLogMessageCount(pdf.h), 0);
    }
    // A bad document handle has no channel to tell.
    EXPECT_EQ(pdfBeginLayer(nullptr, 1), 0);
}

}  // namespace
