// Action exports: the getter records byte by byte, the action-type codes,
// the owner walk with its nodes, the open action's script and page, link
// creation and the refusals.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "zorva.h"

using testsupport::LastMessage;

namespace {

using testsupport::DocWithPage;
using testsupport::ExpectOnlyReport;
using testsupport::PdfHandle;
using testsupport::Start;
using testsupport::TempDir;

// Goes with the codes 135, 155 and 40 in the refusal tests below.
constexpr int32_t kArgumentClass = 0x08000000;

// Both types are 16 bits wide, so the literal is passed on without a copy.
const uint16_t* W(const char16_t* s) { return reinterpret_cast<const uint16_t*>(s); }

// A record-sized buffer filled with a marker byte, read back at the byte
// offsets the host relies on.
struct Raw {
    // Eight-byte alignment lets the buffer stand in for records that hold pointers. The largest
    // record here takes 168 bytes, which leaves marker bytes behind each one.
    alignas(8) unsigned char bytes[256];
    // The marker is neither 0 nor 0xFF, so an untouched byte can be told from a zeroed one and
    // from a -1.
    Raw() { std::memset(bytes, 0xAB, sizeof bytes); }
    // Copying the bytes avoids any demand on alignment or type at the offset. The range is not
    // checked: offset plus the size of T must stay within 256.
    template <class T>
    T At(size_t offset) const {
        T value;
        std::memcpy(&value, bytes + offset, sizeof value);
        return value;
    }
    // Building a std::string from a null pointer is undefined, so null becomes a visible text that
    // makes the comparison fail legibly.
    std::string Text(size_t offset) const {
        const char* p = At<const char*>(offset);
        return p ? p : "<null>";
    }
    // No record is constructed in the buffer, so the getter meets the marker bytes and not zeros.
    template <class R>
    R* As() {
        return reinterpret_cast<R*>(bytes);
    }
};

// Called before a refusal so that the message read afterwards belongs to that call and not to an
// earlier one.
void ClearLog(void* pdf) { pdfClearErrorLog(pdf); }

// ---- getter records ----------------------------------------------------------

struct RecordCase {
    const char* what;
    // Runs on a fresh document and must return a handle above 0.
    std::function<int32_t(void*)> create;
    // Returns -1 on success and 0 on failure, the convention of these getters.
    std::function<int32_t(void*, int32_t, Raw&)> get;
    // Used twice: as the value expected in the first four bytes, and as the index of the first
    // byte that must keep its marker.
    int32_t size;
    std::function<void(const Raw&)> check;  // the fields of a successful read
};

// Each case creates an action in its own document, reads it into a marked buffer, and then offers
// the same getter an action of another kind.
TEST(ActionExports, GetterRecordsCarryTheirFieldsAtTheirOffsets) {
    const std::vector<RecordCase> cases = {
        {"GoTo", [](void* p) { return pdfCreateGoToAction(p, 4, 3, 10, 20, 30, 40); },
         [](void* p, int32_t a, Raw& r) { return pdfGetGoToAction(p, a, r.As<ZorvaGoToAction>()); }, 64,
         [](const Raw& r) {
             EXPECT_EQ(r.At<int32_t>(4), 3);
             // The position is not in the record but behind a pointer. A failed ASSERT leaves only
             // this lambda, so it protects the reads below without ending the loop over the cases.
             const float* pos = r.At<const float*>(8);
             ASSERT_NE(pos, nullptr);
             EXPECT_EQ(pos[0], 10.0f);
             EXPECT_EQ(pos[1], 20.0f);
             EXPECT_EQ(pos[2], 30.0f);
             // The creator takes the type 4 before the page 3; the record has the page at offset 4
             // and the type at 16.
             EXPECT_EQ(r.At<int32_t>(16), 4);
             // One 64-bit read covers bytes 48 to 55: it gives -1 only if all eight are 0xFF.
             EXPECT_EQ(r.At<int64_t>(48), -1);
         }},
        {"GoToR", [](void* p) { return pdfCreateGoToRActionA(p, "other.pdf", 7); },
         [](void* p, int32_t a, Raw& r) { return pdfGetGoToRAction(p, a, r.As<ZorvaGoToRAction>()); }, 64,
         [](const Raw& r) {
             EXPECT_EQ(r.At<int32_t>(4), 7);
             // This creator takes no position, so the pointer is null where the GoTo record above
             // has an array.
             EXPECT_EQ(r.At<const void*>(8), nullptr);
             EXPECT_EQ(r.At<int64_t>(48), -1);
         }},
        {"ImportData", [](void* p) { return pdfCreateImpDataActionA(p, "data.fdf"); },
         [](void* p, int32_t a, Raw& r) {
             return pdfGetImportDataAction(p, a, r.As<ZorvaImportDataAction>());
         },
         168,
         [](const Raw& r) {
             // A file spec record is embedded at offset 8 and starts with its own size. Its name
             // lies at 56, hence 8 + 56 = 64 on the next line, the same field that the launch test
             // reads at 56 from a separate record.
             EXPECT_EQ(r.At<int32_t>(8), 152);
             EXPECT_EQ(r.Text(64), "data.fdf");
         }},
        {"JavaScript", [](void* p) { return pdfCreateJSActionA(p, "x=1;"); },
         [](void* p, int32_t a, Raw& r) {
             return pdfGetJavaScriptActionEx(p, a, r.As<ZorvaJavaScriptAction>());
         },
         40,
         [](const Raw& r) {
             EXPECT_EQ(r.Text(8), "x=1;");
             EXPECT_EQ(r.At<int64_t>(16), 0);
             // The length of the script in bytes: x=1; has 4.
             EXPECT_EQ(r.At<int32_t>(24), 4);
             EXPECT_EQ(r.At<int32_t>(28), -1);
         }},
        {"Launch", [](void* p) { return pdfCreateLaunchAction(p, 0, "Run.sh", nullptr, nullptr, 5); },
         [](void* p, int32_t a, Raw& r) { return pdfGetLaunchAction(p, a, r.As<ZorvaLaunchAction>()); }, 64,
         [](const Raw& r) {
             // The file is given as a descriptor and not as text; the launch test below reads it
             // with pdfGetFileSpec.
             EXPECT_NE(r.At<const void*>(24), nullptr);
             // The 5 given at creation is not kept as such but reads back as 1; the launch test
             // below gives 0 and reads 0.
             EXPECT_EQ(r.At<int32_t>(32), 1);
             EXPECT_EQ(r.At<int32_t>(36), -1);
         }},
        {"Movie", [](void* p) { return pdfCreateMovieAction(p, "Clip", 2); },
         [](void* p, int32_t a, Raw& r) { return pdfGetMovieAction(p, a, r.As<ZorvaMovieAction>()); }, 88,
         [](const Raw& r) {
             EXPECT_EQ(r.At<int32_t>(4), -1);
             EXPECT_EQ(r.At<int32_t>(32), -1);
             // The operation goes in as the number 2 and comes back as a name.
             EXPECT_EQ(r.Text(40), "Pause");
             EXPECT_EQ(r.At<float>(48), 1.0f);
             EXPECT_EQ(r.Text(64), "Clip");
             EXPECT_EQ(r.At<float>(80), 1.0f);
         }},
        {"Movie, unknown operation", [](void* p) { return pdfCreateMovieAction(p, "", 5); },
         [](void* p, int32_t a, Raw& r) { return pdfGetMovieAction(p, a, r.As<ZorvaMovieAction>()); }, 88,
         [](const Raw& r) {
             // An unknown operation does not stop the creation; it only has no name to report. The
             // empty title likewise reads back as null, so the pointers are compared here and not
             // the text.
             EXPECT_EQ(r.At<const char*>(40), nullptr);
             EXPECT_EQ(r.At<const char*>(64), nullptr);
         }},
        // Created as code 2 (first page), read back in the getter's own codes.
        {"Named", [](void* p) { return pdfCreateNamedAction(p, ZORVA_NAMED_FIRST_PAGE); },
         [](void* p, int32_t a, Raw& r) { return pdfGetNamedAction(p, a, r.As<ZorvaNamedAction>()); }, 32,
         [](const Raw& r) {
             EXPECT_EQ(r.Text(8), "FirstPage");
             // These eight bytes are set before the action is looked up, so they are also there
             // after a refusal; see presetNamed below.
             EXPECT_EQ(r.At<int64_t>(16), -1);
             EXPECT_EQ(r.At<int32_t>(28), ZORVA_NAMED_CODE_FIRST_PAGE);
         }},
        {"ResetForm", [](void* p) { return pdfCreateResetAction(p); },
         [](void* p, int32_t a, Raw& r) { return pdfGetResetAction(p, a, r.As<ZorvaResetAction>()); }, 32,
         [](const Raw& r) {
             // A reset action made without fields has no field list, and the count at 16 agrees
             // with it.
             EXPECT_EQ(r.At<const void*>(8), nullptr);
             EXPECT_EQ(r.At<int32_t>(16), 0);
             EXPECT_EQ(r.At<int32_t>(20), -1);
             EXPECT_EQ(r.At<int32_t>(24), -1);
         }},
        {"SubmitForm", [](void* p) { return pdfCreateSubmitAction(p, 4, "https://example.org/in"); },
         [](void* p, int32_t a, Raw& r) { return pdfGetSubmitAction(p, a, r.As<ZorvaSubmitAction>()); }, 48,
         [](const Raw& r) {
             EXPECT_EQ(r.At<int32_t>(28), 4);
             EXPECT_EQ(r.Text(32), "https://example.org/in");
             EXPECT_EQ(r.At<int32_t>(40), -1);
         }},
        {"URI", [](void* p) { return pdfCreateURIAction(p, "https://example.org/"); },
         [](void* p, int32_t a, Raw& r) { return pdfGetURIAction(p, a, r.As<ZorvaURIAction>()); }, 40,
         [](const Raw& r) {
             EXPECT_EQ(r.Text(24), "https://example.org/");
             // Like the constants of the Named record, this value is written before the lookup;
             // see presetUri below.
             EXPECT_EQ(r.At<int32_t>(32), -1);
         }},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.what);
        PdfHandle doc;
        const int32_t action = c.create(doc.h);
        // Here an ASSERT is in the test body itself, so a failed creation ends the whole test and
        // the later cases do not run.
        ASSERT_GT(action, 0);
        Raw r;
        ASSERT_EQ(c.get(doc.h, action, r), -1) << LastMessage(doc.h);
        EXPECT_EQ(r.At<int32_t>(0), c.size);
        c.check(r);
        // Bytes past the record are the host's.
        EXPECT_EQ(r.bytes[c.size], 0xAB);

        // Another kind: 0 and the reason; the record is sized and zeroed
        // (apart from the constants written before the lookup), except the
        // GoTo record, which is written only on success.
        const int32_t other = pdfCreateJSActionA(doc.h, "y");
        // The other action is itself a script, so for this getter it would be a valid handle and
        // no refusal.
        if (std::string(c.what) == "JavaScript") continue;
        Raw wrong;
        EXPECT_EQ(c.get(doc.h, other, wrong), 0);
        EXPECT_NE(LastMessage(doc.h).find("Invalid handle!"), std::string::npos) << LastMessage(doc.h);
        // All four marker bytes are still in place, which shows that the getter did not even write
        // the size.
        if (std::string(c.what) == "GoTo") {
            EXPECT_EQ(wrong.At<uint32_t>(0), 0xABABABABu);
            continue;
        }
        EXPECT_EQ(wrong.At<int32_t>(0), c.size);
        // Starts at 4 because the size fills bytes 0 to 3.
        for (int32_t i = 4; i < c.size; ++i) {
            // Bytes 16 to 23 of Named and 32 to 35 of URI are the only ones that keep their -1 on
            // a refusal. Others, such as the -1 at offset 20 of ResetForm, appear only after a
            // successful lookup and must be 0 here.
            const bool presetNamed = std::string(c.what) == "Named" && i >= 16 && i < 24;
            const bool presetUri = std::string(c.what) == "URI" && i >= 32 && i < 36;
            EXPECT_EQ(wrong.bytes[i], presetNamed || presetUri ? 0xFF : 0) << "byte " << i;
        }
    }
}

TEST(ActionExports, LaunchFileIsReadThroughTheFileSpecOfItsDescriptor) {
    PdfHandle doc;
    const char data[] = "echo";
    // The size 4 leaves out the terminator of the array. The name differs from the action's file
    // in letter case only, which the lookup of the attachment has to ignore.
    ASSERT_GT(pdfAttachFileExA(doc.h, data, 4, "run.SH", "script"), 0);
    const int32_t action = pdfCreateLaunchActionExA(doc.h, "Run.sh", 0);
    Raw launch;
    ASSERT_EQ(pdfGetLaunchAction(doc.h, action, launch.As<ZorvaLaunchAction>()), -1);
    EXPECT_EQ(launch.At<int32_t>(32), 0);
    Raw spec;
    // The descriptor at offset 24 goes back to the library as it is; the host does not look
    // inside.
    ASSERT_EQ(pdfGetFileSpec(launch.At<const void*>(24), spec.bytes), -1);
    EXPECT_EQ(spec.At<int32_t>(0), 152);
    EXPECT_EQ(spec.Text(56), "Run.sh");
    // The attached file of that name, letter case aside; no relationship.
    EXPECT_NE(spec.At<const void*>(48), nullptr);
    EXPECT_EQ(spec.At<const void*>(120), nullptr);
}

// ---- codes and texts -------------------------------------------------------------

TEST(ActionExports, ActionTypeCodesFollowTheInterfaceTable) {
    PdfHandle doc;
    // The layer has to exist first, because the SetOCGState case passes its handle by address.
    const int32_t layer = pdfCreateOCGA(doc.h, "Layer", nullptr, 1);
    // The creators run while this table is initialised, so every action exists before the loop
    // starts. The message printed for a failed creation may therefore stem from a later one.
    const struct {
        const char* what;
        int32_t action;
        int32_t code;
    } cases[] = {
        {"GoTo", pdfCreateGoToAction(doc.h, 1, 1, 0, 0, 0, 0), ZORVA_ACTION_GOTO},
        {"JavaScript", pdfCreateJSActionA(doc.h, "1"), ZORVA_ACTION_JAVASCRIPT},
        {"Named", pdfCreateNamedAction(doc.h, 0), ZORVA_ACTION_NAMED},
        {"URI", pdfCreateURIAction(doc.h, "u"), ZORVA_ACTION_URI},
        {"GoToR", pdfCreateGoToRAction(doc.h, "f.pdf", 1), ZORVA_ACTION_GOTOR},
        {"Launch", pdfCreateLaunchActionExW(doc.h, W(u"f"), 1), ZORVA_ACTION_LAUNCH},
        {"SubmitForm", pdfCreateSubmitAction(doc.h, 0, "u"), ZORVA_ACTION_SUBMIT_FORM},
        {"ResetForm", pdfCreateResetAction(doc.h), ZORVA_ACTION_RESET_FORM},
        {"ImportData", pdfCreateImpDataActionW(doc.h, W(u"d.fdf")), ZORVA_ACTION_IMPORT_DATA},
        {"GoToE", pdfCreateGoToEActionA(doc.h, 0, nullptr, nullptr, "e.pdf", "", 1, 0), -1},
        {"SetOCGState", pdfCreateSetOCGStateAction(doc.h, &layer, 1, nullptr, 0, nullptr, 0), -1},
        {"Movie", pdfCreateMovieAction(doc.h, "m", 0), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.action, 0) << LastMessage(doc.h);
        // The last three kinds have no code and give -1, the same answer as an unknown handle, so
        // -1 alone does not say that the action is missing.
        EXPECT_EQ(pdfGetActionType(doc.h, c.action), c.code);
    }
    // One for each case; the layer is not an action and does not count.
    EXPECT_EQ(pdfGetActionCount(doc.h), 12);
}

TEST(ActionExports, ScriptsKeepTheirBytesAndTheOpenActionReadsThemBack) {
    PdfHandle doc;
    const int32_t wide = pdfCreateJSActionW(doc.h, W(u"AB"));
    // Both outputs start at a value that no result has, so an output left unwritten would show.
    int32_t length = -5;
    int32_t unicode = -5;
    const char* script = pdfGetJavaScript(doc.h, wide, &length, &unicode);
    ASSERT_NE(script, nullptr);
    // The wide script is stored as a byte order mark and two bytes per character, high byte first:
    // 2 + 2 * 2 = 6. The null bytes inside make the returned length necessary.
    EXPECT_EQ(std::string(script, static_cast<size_t>(length)), std::string("\xFE\xFF\0A\0B", 6));
    // The flag is 0 even for this wide script, so a caller has to look at the byte order mark to
    // recognise the encoding.
    EXPECT_EQ(unicode, 0);

    // Nothing is the open action yet.
    EXPECT_EQ(pdfGetOpenActionJavaScriptA(doc.h), nullptr);
    ASSERT_EQ(pdfAddActionToObj(doc.h, ZORVA_ACTION_OWNER_OPEN_ACTION, 0, wide, 0), 0);
    // The 0 returned above does not prove the binding, since a refused action also gives 0.
    // Reading the handle back does.
    EXPECT_EQ(pdfGetActionHandle(doc.h, ZORVA_ACTION_OWNER_OPEN_ACTION, 0, 0), wide);
    // The stored bytes are decoded here: no byte order mark and no null bytes reach the caller.
    EXPECT_STREQ(pdfGetOpenActionJavaScriptA(doc.h), "AB");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(pdfGetOpenActionJavaScriptW(doc.h))), u"AB");
    // A script that is not the open action's page: no page to report.
    EXPECT_EQ(pdfGetOpenActionDestination(doc.h), -1);

    // Changing a script through the W form keeps the low bytes only.
    ASSERT_EQ(pdfChangeJavaScriptActionW(doc.h, wide, W(u"ab")), -1);
    // The new text is two plain bytes without a byte order mark, so the length falls from 6 to 2.
    script = pdfGetJavaScriptAction(doc.h, wide, &length, &unicode);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(std::string(script, static_cast<size_t>(length)), "ab");
    // The binding refers to the action by its handle, so the changed script shows without binding
    // it again.
    EXPECT_STREQ(pdfGetOpenActionJavaScriptA(doc.h), "ab");

    // Script of a binding: length and event set, null for another kind.
    const int32_t uri = pdfCreateURIAction(doc.h, "u");
    // The order of the two calls matters: the script becomes index 0 and the URI action index 1 of
    // page 1, and the reads below go by index.
    pdfAddActionToObj(doc.h, ZORVA_ACTION_OWNER_PAGE, ZORVA_EVENT_PAGE_OPEN, wide, 1);
    pdfAddActionToObj(doc.h, ZORVA_ACTION_OWNER_PAGE, ZORVA_EVENT_PAGE_CLOSE, uri, 1);
    int32_t event = -5;
    script = pdfGetJavaScriptAction2(doc.h, ZORVA_ACTION_OWNER_PAGE, 1, 0, &length, &unicode, &event);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(std::string(script, static_cast<size_t>(length)), "ab");
    EXPECT_EQ(event, ZORVA_EVENT_PAGE_OPEN);
    EXPECT_EQ(pdfGetJavaScriptAction2(doc.h, ZORVA_ACTION_OWNER_PAGE, 1, 1, &length, &unicode, &event),
              nullptr);
    // The same binding that gave no script above: it exists, it is only of another kind.
    EXPECT_EQ(pdfGetActionTypeEx(doc.h, ZORVA_ACTION_OWNER_PAGE, 1, 1), ZORVA_ACTION_URI);
    // Index 2 is the first past the two bindings.
    EXPECT_EQ(pdfGetActionTypeEx(doc.h, ZORVA_ACTION_OWNER_PAGE, 1, 2), -1);
}

TEST(ActionExports, OpenActionDestinationIsThePageOfAGoTo) {
    PdfHandle doc;
    // -1 covers several cases: no open action, an open action that is a script, and no document.
    EXPECT_EQ(pdfGetOpenActionDestination(doc.h), -1);
    const int32_t go = pdfCreateGoToAction(doc.h, ZORVA_DEST_FIT, 3, 0, 0, 0, 0);
    pdfAddActionToObj(doc.h, ZORVA_ACTION_OWNER_OPEN_ACTION, 0, go, 0);
    EXPECT_EQ(pdfGetOpenActionDestination(doc.h), 3);
    EXPECT_EQ(pdfGetOpenActionDestination(nullptr), -1);
}

// ---- owner walk ---------------------------------------------------------------------

TEST(ActionExports, ObjActionsChainTheLaterBindingsAsNodes) {
    PdfHandle doc;
    const int32_t a = pdfCreateURIAction(doc.h, "a");
    const int32_t b = pdfCreateMovieAction(doc.h, "b", 0);
    const int32_t c = pdfCreateJSActionA(doc.h, "c");
    // Each pair is action, then event, while pdfAddActionToObj takes the event first.
    const int32_t bindings[][2] = {{a, 3}, {b, 4}, {c, 5}};
    for (const auto& [action, event] : bindings)
        pdfAddActionToObj(doc.h, ZORVA_ACTION_OWNER_ANNOT, event, action, 7);
    // Same action and same event under handle 8, so a walk that ignored the owner's handle would
    // count 4.
    pdfAddActionToObj(doc.h, ZORVA_ACTION_OWNER_ANNOT, 3, a, 8);  // another owner
    EXPECT_EQ(pdfGetObjActionCount(doc.h, ZORVA_ACTION_OWNER_ANNOT, 7), 3);

    ZorvaObjEvent first{};
    // The call returns the number of bindings but fills in only the first; the others are reached
    // one by one through next and pdfGetObjEvent, until next is null.
    ASSERT_EQ(pdfGetObjActions(doc.h, ZORVA_ACTION_OWNER_ANNOT, 7, &first), 3);
    EXPECT_EQ(first.action, a);
    EXPECT_EQ(first.actionType, ZORVA_ACTION_URI);
    EXPECT_EQ(first.event, 3);
    ASSERT_NE(first.next, nullptr);

    // The second binding is read by offset to fix the layout: four 32-bit fields take bytes 0 to
    // 15, and the pointer at 16 brings the record to 24.
    Raw second;
    ASSERT_EQ(pdfGetObjEvent(first.next, second.As<ZorvaObjEvent>()), -1);
    EXPECT_EQ(second.At<int32_t>(0), 24);
    EXPECT_EQ(second.At<int32_t>(4), b);
    EXPECT_EQ(second.At<int32_t>(8), -1);  // a movie action has no code
    EXPECT_EQ(second.At<int32_t>(12), 4);
    const void* thirdNode = second.At<const void*>(16);
    ASSERT_NE(thirdNode, nullptr);

    ZorvaObjEvent third{};
    ASSERT_EQ(pdfGetObjEvent(thirdNode, &third), -1);
    EXPECT_EQ(third.action, c);
    EXPECT_EQ(third.actionType, ZORVA_ACTION_JAVASCRIPT);
    EXPECT_EQ(third.event, 5);
    EXPECT_EQ(third.next, nullptr);

    // An owner without bindings: 0, no action, no code, no node.
    ZorvaObjEvent none{};
    // Set beforehand so that the 0 below proves the field was written, in contrast to
    // pdfGetObjEvent, which leaves the record alone on failure.
    none.action = 99;
    EXPECT_EQ(pdfGetObjActions(doc.h, ZORVA_ACTION_OWNER_PAGE, 1, &none), 0);
    EXPECT_EQ(none.action, 0);
    EXPECT_EQ(none.actionType, -1);
    EXPECT_EQ(none.next, nullptr);
    // Handles that are no node leave the record alone.
    ZorvaObjEvent untouched{};
    untouched.action = 42;
    // The document handle is a real pointer to something else, so the call has to recognise a node
    // and not merely reject null.
    EXPECT_EQ(pdfGetObjEvent(doc.h, &untouched), 0);
    EXPECT_EQ(pdfGetObjEvent(nullptr, &untouched), 0);
    EXPECT_EQ(pdfGetObjEvent(first.next, nullptr), 0);
    EXPECT_EQ(untouched.action, 42);
}

// ---- links --------------------------------------------------------------------------

TEST(ActionExports, LinksAreCreatedOnTheOpenPageAndFoundByAddress) {
    DocWithPage doc;
    const int32_t first = pdfWebLinkA(doc.h, "https://example.org/a", 10, 10, 50, 20);
    const int32_t second = pdfWebLinkW(doc.h, W(u"https://example.org/b"), 10, 40, 50, 20);
    ASSERT_GT(first, 0);
    EXPECT_GT(second, first);
    EXPECT_EQ(pdfFindLinkAnnot(doc.h, "https://example.org/b"), second);
    // Only the whole address matches; this one is a prefix of both links.
    EXPECT_EQ(pdfFindLinkAnnot(doc.h, "https://example.org/"), 0);
    // Null finds nothing, although a link created with a null address is found under the empty
    // text further down.
    EXPECT_EQ(pdfFindLinkAnnot(doc.h, nullptr), 0);
    const int32_t empty = pdfWebLinkA(doc.h, nullptr, 10, 70, 50, 20);  // an empty address is a link too
    EXPECT_EQ(pdfFindLinkAnnot(doc.h, ""), empty);
    // A page that does not exist yet may be the target.
    EXPECT_GT(pdfPageLink(doc.h, 5, 0, 0, 10, 10), 0);
    // The two addresses, the empty one and the page link; searching adds nothing.
    EXPECT_EQ(pdfGetAnnotCount(doc.h), 4);
}

TEST(ActionExports, LinksWithoutTargetAreRefusedWithTheReason) {
    DocWithPage doc;
    pdfCreateNamedDestA(doc.h, "gone", 1, 1, 0, 0, 0, 0);
    pdfCreateNamedDestA(doc.h, "kept", 1, 1, 0, 0, 0, 0);
    // The deleted destination still occupies handle 1. The one named kept therefore remains 2, as
    // the successful link further down shows, and 3 is the first handle past the list.
    ASSERT_EQ(pdfDeleteNamedDestA(doc.h, "gone"), -1);
    const struct {
        const char* what;
        std::function<int32_t(void*)> link;
        // The text starts with the name of the call without its A or W ending, so both forms
        // report alike.
        const char* message;
    } cases[] = {
        {"page 0", [](void* p) { return pdfPageLink(p, 0, 0, 0, 10, 10); }, "PageLink: Invalid page number!"},
        {"page -1 with a type", [](void* p) { return pdfPageLinkEx(p, 0, -1, 0, 0, 10, 10, 0, 0, 0, 0); },
         "PageLinkEx: Invalid page number!"},
        {"empty name", [](void* p) { return pdfPageLink3A(p, "", 0, 0, 10, 10); },
         "PageLink3: String length or value cannot be null!"},
        {"null wide name", [](void* p) { return pdfPageLink3W(p, nullptr, 0, 0, 10, 10); },
         "PageLink3: String length or value cannot be null!"},
        {"deleted destination", [](void* p) { return pdfPageLink2(p, 1, 0, 0, 10, 10); },
         "PageLink2: Invalid handle!"},
        {"destination past the list", [](void* p) { return pdfPageLink2(p, 3, 0, 0, 10, 10); },
         "PageLink2: Invalid handle!"},
        {"empty file", [](void* p) { return pdfFileLinkA(p, "", 0, 0, 10, 10); },
         "FileLink: String length or value cannot be null!"},
        {"empty wide file", [](void* p) { return pdfFileLinkW(p, W(u""), 0, 0, 10, 10); },
         "FileLink: String length or value cannot be null!"},
        {"infinite width",
         [](void* p) { return pdfWebLinkA(p, "u", 0, 0, std::numeric_limits<double>::infinity(), 10); },
         "WebLink: Invalid value!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearLog(doc.h);
        EXPECT_EQ(c.link(doc.h), 0);
        EXPECT_EQ(LastMessage(doc.h), c.message);
    }
    // Counted once after all the cases: a link created by any of them would show here.
    EXPECT_EQ(pdfGetAnnotCount(doc.h), 0);
    // Shows that the refusals above were due to the handles 1 and 3 and not to the list of
    // destinations as such.
    EXPECT_GT(pdfPageLink2(doc.h, 2, 0, 0, 10, 10), 0);

    // No page open: nothing is created.
    ASSERT_EQ(pdfEndPage(doc.h), -1);
    ClearLog(doc.h);
    // A link of this kind succeeds while a page is open, so the message is about the page and not
    // about the arguments.
    EXPECT_EQ(pdfWebLinkA(doc.h, "u", 0, 0, 10, 10), 0);
    EXPECT_EQ(LastMessage(doc.h), "WebLink: No open page!");
}

// ---- refusals -------------------------------------------------------------------------

TEST(ActionExports, BindingsRefuseUnknownActionsWithCode135) {
    PdfHandle doc;
    const int32_t only = pdfCreateJSActionA(doc.h, "x");
    // The handles next to the only valid one, on either side.
    for (int32_t bad : {0, only + 1}) {
        SCOPED_TRACE(bad);
        ClearLog(doc.h);
        // A successful first binding also returns 0, so the report in the log is what tells a
        // refusal apart.
        EXPECT_EQ(pdfAddActionToObj(doc.h, ZORVA_ACTION_OWNER_ANNOT, 3, bad, 1), 0);
        ExpectOnlyReport(doc.h, "AddActionToObj: Invalid action handle!", 135, kArgumentClass);
    }
    EXPECT_EQ(pdfGetObjActionCount(doc.h, ZORVA_ACTION_OWNER_ANNOT, 1), 0);
    // Without a document the answer is -1 and not 0.
    EXPECT_EQ(pdfAddActionToObj(nullptr, ZORVA_ACTION_OWNER_ANNOT, 3, only, 1), -1);

    ClearLog(doc.h);
    // The action exists but is not bound to this owner, and that is reported like an unknown
    // action.
    EXPECT_EQ(pdfDeleteActionFromObj(doc.h, ZORVA_ACTION_OWNER_ANNOT, only, 1), 0);
    ExpectOnlyReport(doc.h, "DeleteActionFromObj: Invalid action handle!", 135, kArgumentClass);
    ClearLog(doc.h);
    // The form that goes by position reports a wrong index, with its own text and code 155.
    EXPECT_EQ(pdfDeleteActionFromObjEx(doc.h, ZORVA_ACTION_OWNER_ANNOT, 1, 0), 0);
    ExpectOnlyReport(doc.h, "DeleteActionFromObjEx: Invalid action index!", 155, kArgumentClass);

    pdfAddActionToObj(doc.h, ZORVA_ACTION_OWNER_ANNOT, 3, only, 1);
    // Deletion answers 1 on success and 0 on refusal, unlike the getters with their -1.
    EXPECT_EQ(pdfDeleteActionFromObjEx(doc.h, ZORVA_ACTION_OWNER_ANNOT, 1, 0), 1);
    EXPECT_EQ(pdfGetObjActionCount(doc.h, ZORVA_ACTION_OWNER_ANNOT, 1), 0);
}

TEST(ActionExports, CreatorsWithRangesRefuseWithCode40) {
    PdfHandle doc;
    ClearLog(doc.h);
    // No named destination exists yet. This creator answers -1 to a bad handle but 0 when there is
    // no document, so a caller has to test for a handle above 0.
    EXPECT_EQ(pdfCreateGoToActionEx(doc.h, 0), -1);
    ExpectOnlyReport(doc.h, "CreateGoToAction: Invalid handle!", 40, kArgumentClass);
    EXPECT_EQ(pdfCreateGoToActionEx(nullptr, 1), 0);
    // No form field exists.
    ClearLog(doc.h);
    // Hide follows the same pattern: -1 and code 40, and the count below shows that neither call
    // left an action behind.
    EXPECT_EQ(pdfCreateHideAction(doc.h, 1, 1), -1);
    ExpectOnlyReport(doc.h, "CreateHideAction: Invalid handle!", 40, kArgumentClass);
    EXPECT_EQ(pdfGetActionCount(doc.h), 0);

    // A GoTo by name keeps the destination's handle and reads back as type 1.
    pdfCreateNamedDestA(doc.h, "end", 2, ZORVA_DEST_FIT, 0, 0, 0, 0);
    const int32_t named = pdfCreateGoToActionEx(doc.h, 1);
    ZorvaGoToAction go{};
    ASSERT_EQ(pdfGetGoToAction(doc.h, named, &go), -1);
    // The destination was created for page 2, so the 1 read here is its handle and not a page
    // number.
    EXPECT_EQ(go.page, 1);
    EXPECT_EQ(go.destType, 1);

    // 3D views: handle 0 names none; a link is no 3D annotation.
    EXPECT_EQ(pdfCreate3DGotoViewAction(doc.h, 1, 0), 0);
    // There is no outline entry to clone; this call answers 0, not the -1 of the two creators
    // above.
    EXPECT_EQ(pdfCloneOutlineAction(doc.h, 1), 0);
    EXPECT_EQ(LastMessage(doc.h), "CloneOutlineAction: Invalid handle!");
}

TEST(ActionExports, UnknownHandlesAndNullRecordsGiveTheFailureValues) {
    PdfHandle doc;
    // The only action at the start; for most getters below it is a valid handle of the wrong kind.
    const int32_t js = pdfCreateJSActionA(doc.h, "x");
    int32_t length = 0;
    int32_t unicode = 0;
    int32_t event = 0;
    const struct {
        const char* what;
        // Everything is brought to a 64-bit number so that one table can hold all the calls; those
        // returning a pointer are reduced to 1 for a pointer and 0 for null.
        std::function<int64_t()> call;
        int64_t failure;
    } cases[] = {
        {"create, no document", [] { return pdfCreateJSActionA(nullptr, "x"); }, 0},
        {"create, not a document", [&] { return pdfCreateURIAction(reinterpret_cast<void*>(0x1234), "u"); },
         0},
        {"type of action 0", [&] { return pdfGetActionType(doc.h, 0); }, -1},
        {"type, no document", [] { return pdfGetActionType(nullptr, 1); }, -1},
        {"script, no document",
         [&] { return int64_t{pdfGetJavaScript(nullptr, js, &length, &unicode) != nullptr}; }, 0},
        {"script of action 2",
         [&] { return int64_t{pdfGetJavaScript(doc.h, 2, &length, &unicode) != nullptr}; }, 0},
        {"binding script, null output",
         [&] {
             return int64_t{pdfGetJavaScriptAction2(doc.h, 0, 0, 0, nullptr, &unicode, &event) != nullptr};
         },
         0},
        {"GoTo, null record", [&] { return pdfGetGoToAction(doc.h, js, nullptr); }, 0},
        {"GoToR, null record", [&] { return pdfGetGoToRAction(doc.h, js, nullptr); }, 0},
        {"Hide, null record", [&] { return pdfGetHideAction(doc.h, js, nullptr); }, 0},
        {"ImportData, null record", [&] { return pdfGetImportDataAction(doc.h, js, nullptr); }, 0},
        {"JavaScript, null record", [&] { return pdfGetJavaScriptActionEx(doc.h, js, nullptr); }, 0},
        {"Launch, null record", [&] { return pdfGetLaunchAction(doc.h, js, nullptr); }, 0},
        {"Movie, null record", [&] { return pdfGetMovieAction(doc.h, js, nullptr); }, 0},
        {"Named, null record", [&] { return pdfGetNamedAction(doc.h, js, nullptr); }, 0},
        {"Reset, null record", [&] { return pdfGetResetAction(doc.h, js, nullptr); }, 0},
        {"Submit, null record", [&] { return pdfGetSubmitAction(doc.h, js, nullptr); }, 0},
        {"URI, null record", [&] { return pdfGetURIAction(doc.h, js, nullptr); }, 0},
        {"URI, no document",
         [&] {
             ZorvaURIAction r{};
             return pdfGetURIAction(nullptr, js, &r);
         },
         0},
        {"owner walk, null record", [&] { return pdfGetObjActions(doc.h, 1, 1, nullptr); }, 0},
        {"owner walk, no document",
         [&] {
             ZorvaObjEvent r{};
             return pdfGetObjActions(nullptr, 1, 1, &r);
         },
         0},
        {"open script, no document", [] { return int64_t{pdfGetOpenActionJavaScriptW(nullptr) != nullptr}; },
         0},
        {"change script of a URI action",
         [&] { return pdfChangeJavaScriptActionA(doc.h, pdfCreateURIAction(doc.h, "u"), "y"); }, 0},
        {"file spec of no descriptor",
         [] {
             Raw r;
             return pdfGetFileSpec(nullptr, r.bytes);
         },
         0},
        {"app events, no document", [] { return pdfApplyAppEvent(nullptr, 4); }, 0},
        {"links, no document", [] { return pdfWebLinkA(nullptr, "u", 0, 0, 1, 1); }, 0},
        {"find link, no document", [] { return pdfFindLinkAnnot(nullptr, "u"); }, 0},
    };
    // The calls run here, in table order. The case that changes the script of a URI action creates
    // a second action when its turn comes, so the case asking for action 2 has to stand before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.failure);
    }
}

// ---- through the saved file ----------------------------------------------------------

TEST(ActionExports, DeletingTheNewerOpenActionBindingLeavesNoOpenAction) {
    // Declared before the document so that it is destroyed after it, and the directory outlives
    // the handle that writes into it.
    TempDir dir;
    const std::string path = dir.Path("open.pdf");
    PdfHandle doc(Start::kPage, path);
    const int32_t older = pdfCreateJSActionA(doc.h, "older();");
    const int32_t newer = pdfCreateJSActionA(doc.h, "newer();");
    pdfAddActionToObj(doc.h, ZORVA_ACTION_OWNER_OPEN_ACTION, 0, older, 0);
    pdfAddActionToObj(doc.h, ZORVA_ACTION_OWNER_OPEN_ACTION, 0, newer, 0);
    // Deletion goes by the action's handle, so the binding made last is the one removed here.
    ASSERT_EQ(pdfDeleteActionFromObj(doc.h, ZORVA_ACTION_OWNER_OPEN_ACTION, newer, 0), 1);
    // The earlier binding does not step in: older() is not the open action again, and the handle
    // is 0.
    EXPECT_EQ(pdfGetActionHandle(doc.h, ZORVA_ACTION_OWNER_OPEN_ACTION, 0, 0), 0);
    EXPECT_EQ(pdfGetOpenActionJavaScriptA(doc.h), nullptr);
    // The page is ended and the file closed before the external tools read it.
    ASSERT_EQ(pdfEndPage(doc.h), -1);
    ASSERT_EQ(pdfCloseFile(doc.h), -1);
    std::string report;
    // Checks the structure of the whole file first, so that the search in the catalog below works
    // on a readable document.
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const std::string root = testsupport::MutoolShowCompact(path, "trailer/Root");
    // Guards the next check: if the tool returned nothing, /OpenAction would be absent as well and
    // the test would pass without having looked at a catalog.
    EXPECT_NE(root.find("/Pages"), std::string::npos) << root;
    EXPECT_EQ(root.find("/OpenAction"), std::string::npos) << root;
}

}  // namespace
