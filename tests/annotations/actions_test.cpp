// The action table, its bindings to owners and events, the creators, the
// queries with their per-kind buffers, and the application events of
// optional-content groups.

#include "annotations/actions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/field_descriptors.h"
#include "document/navigation.h"
#include "document/optional_content.h"
#include "support/doc_access.h"
#include "zorva.h"

namespace {

using namespace zorva;

// Fixture for the action tests. Action handles count from 1 in creation order and 0 stands for no
// action. AddActionToObj takes owner kind, event, action, owner handle, while
// DeleteObjActionByHandleH takes owner kind, action, owner handle and DeleteObjActionByIndexH
// takes owner kind, owner handle, index. These are all plain integers, so swapped arguments would
// still compile.
class ActionsTest : public testsupport::WithDoc<testsupport::DocTest> {
protected:
    // Looks the part up on each call instead of keeping a reference, so a test can go on using it
    // after the document has been closed and a new one created.
    Actions& Acts() { return Doc().Part<Actions>(); }

    // The document's error log, last entry first-class for the checks below.
    size_t LogSize() { return Doc().errors.logMessages.size(); }
};

// A record as (kind, param1, param2, values, text) for comparisons.
struct Expected {
    const char* what;
    int32_t kind;
    int32_t param1;
    int32_t param2;
    // Rows that write {} here expect four zeros, because an aggregate initialised without values
    // is zero-filled.
    std::array<double, 4> values;
    std::string text;
};

// Builds one table of expected records beside the handles the creators returned, then compares the
// stored records field by field. For the page actions param1 is the page and param2 the type,
// which the outline row pins with page 3 and type 2.
TEST_F(ActionsTest, CreatorsRegisterTheRecordsTheirKindsDefine) {
    // A 3D annotation with a name and one without, and a link, for the
    // 3D-view creator; an outline item with a page and a fitting type.
    Annotations& annots = Doc().Part<Annotations>();
    // This annotation supplies the text "Engine" in the 3D-view row. The second one has no name,
    // so its row expects "3D" followed by its annotation handle.
    Annot named;
    named.kind = kAnnot3D;
    named.nm = "Engine";
    const uint32_t namedH = annots.AddCreated(std::move(named));
    Annot unnamed;
    unnamed.kind = kAnnot3D;
    const uint32_t unnamedH = annots.AddCreated(std::move(unnamed));
    Bookmark item;
    item.destPage = 3;
    item.destType = 2;
    // These four numbers are set so that the clone can be seen to drop them: the outline row
    // expects zeros in values although the item holds 10, 20, 30, 40.
    item.destValues = {10, 20, 30, 40};
    Doc().Part<Navigation>().tables.outlines.items.push_back(item);

    // Pairs an expected record with the handle its creator answered. The creators run while the
    // table is being built, so every action exists before the first comparison.
    struct Case {
        Expected want;
        uint32_t handle;
    };
    // The clauses of a braced list are evaluated left to right, so row i creates handle i + 1.
    // Inserting a row shifts the handles after it, which is harmless because the check derives
    // them from the position. For named actions 0 to 3 pick a name of their own, and both 4 and -1
    // end up as NextPage.
    const std::vector<Case> cases = {
        {{"GoTo FitR", 0, 4, 4, {1, 2, 3, 4}, ""}, Acts().CreateGoToAction(4, 4, {1, 2, 3, 4})},
        {{"Named 0", 2, 0, 0, {}, "NextPage"}, Acts().CreateNamedAction(0)},
        {{"Named 1", 2, 0, 0, {}, "PrevPage"}, Acts().CreateNamedAction(1)},
        {{"Named 2", 2, 0, 0, {}, "FirstPage"}, Acts().CreateNamedAction(2)},
        {{"Named 3", 2, 0, 0, {}, "LastPage"}, Acts().CreateNamedAction(3)},
        {{"Named 4", 2, 0, 0, {}, "NextPage"}, Acts().CreateNamedAction(4)},
        {{"Named -1 (unsigned)", 2, 0, 0, {}, "NextPage"}, Acts().CreateNamedAction(-1)},
        {{"URI as given", 3, 0, 0, {}, "http://x.test/a(b)\\c"},
         Acts().CreateURIAction("http://x.test/a(b)\\c")},
        {{"outline item: page and type, no rectangle", 0, 3, 2, {}, ""}, Acts().CloneBookmarkAction(1)},
        {{"3D view of a named annotation", 14, 0, 7, {}, "Engine"},
         Acts().Create3DGotoViewActionH(namedH, 7)},
        {{"3D view of an unnamed annotation", 14, 0, 0, {}, "3D" + std::to_string(unnamedH)},
         Acts().Create3DGotoViewActionH(unnamedH, 0)},
        {{"SetOCGState", 12, 0, 0, {}, ""}, Acts().RegisterOcgStateAction({1, 1000001}, {2}, {})},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Expected& w = cases[i].want;
        SCOPED_TRACE(w.what);
        // An ASSERT, since a wrong handle would make the comparisons below read another row's
        // record.
        ASSERT_EQ(cases[i].handle, i + 1) << "handles follow creation order";
        const Action* a = Acts().ActionAt(cases[i].handle);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->kind, w.kind);
        EXPECT_EQ(a->param1, w.param1);
        EXPECT_EQ(a->param2, w.param2);
        EXPECT_EQ(a->values, w.values);
        EXPECT_EQ(a->text, w.text);
        EXPECT_EQ(a->destName, "");
    }
    // The SetOCGState action's lists sit at its handle.
    ASSERT_EQ(Acts().ocgStateActions.size(), cases.size());
    // The list table is indexed by handle - 1 and was padded up to the new action: with 12 rows
    // the SetOCGState action has handle 12, so its lists are the last of 12 entries and the entry
    // of handle 1 is empty.
    EXPECT_EQ(Acts().ocgStateActions.back().onList, (std::vector<uint32_t>{1, 1000001}));
    EXPECT_EQ(Acts().ocgStateActions.back().offList, (std::vector<uint32_t>{2}));
    EXPECT_TRUE(Acts().ocgStateActions.front().onList.empty());
}

// Feeds the 3D-view and outline creators targets they cannot use and expects handle 0 each time.
// The closing count of 0 shows that a refusal leaves no half-made record that would shift later
// handles.
TEST_F(ActionsTest, CreatorsThatFindNothingRegisterNothing) {
    Annot link;
    link.kind = kAnnotLink;
    const uint32_t linkH = Doc().Part<Annotations>().AddCreated(std::move(link));
    Annot threeD;
    threeD.kind = kAnnot3D;
    const uint32_t threeDH = Doc().Part<Annotations>().AddCreated(std::move(threeD));
    Bookmark noPage;  // e.g. an item with a named destination only
    // With a named destination and no page set there is nothing to clone, so even the valid item
    // handle 1 answers 0 below.
    noPage.namedDest = "chapter";
    Doc().Part<Navigation>().tables.outlines.items.push_back(noPage);

    // Three separate refusals: an annotation of another kind, a negative view index on a proper 3D
    // annotation, and a handle that no annotation has.
    EXPECT_EQ(Acts().Create3DGotoViewActionH(linkH, 0), 0u);
    EXPECT_EQ(Acts().Create3DGotoViewActionH(threeDH, -1), 0u);
    EXPECT_EQ(Acts().Create3DGotoViewActionH(999, 0), 0u);
    EXPECT_EQ(Acts().CloneBookmarkAction(1), 0u);
    // Outline handles count from 1 as well. With one item in the list, 0 lies just before the
    // valid range and 2 just after it.
    EXPECT_EQ(Acts().CloneBookmarkAction(0), 0u);
    EXPECT_EQ(Acts().CloneBookmarkAction(2), 0u);
    EXPECT_EQ(Acts().ActionCount(), 0);
}

// RegisterAction and AddActionRec draw handles from the same table, so ten calls of the first are
// followed by handle 11 from the second. Kind queries outside 1 to 11 answer -1.
TEST_F(ActionsTest, HandlesCountFromOneAndDestNameSetsOnlyInRange) {
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(Acts().RegisterAction(kActionURI, 0, 0, {}, "u"), uint32_t(i));
    EXPECT_EQ(Acts().AddActionRec(kActionJavaScript, 0, 0, {}, "s"), 11u);
    EXPECT_EQ(Acts().ActionCount(), 11);
    EXPECT_EQ(Acts().ActionKindOf(11), kActionJavaScript);
    EXPECT_EQ(Acts().ActionKindOf(0), -1);
    EXPECT_EQ(Acts().ActionKindOf(12), -1);

    Acts().SetActionDestNameH(2, "far");
    // The next three calls must be ignored without touching a neighbour. Handles 1, 3 and 11 are
    // read back because they are the first entry, the one after the changed entry, and the last.
    Acts().SetActionDestNameH(0, "none");
    Acts().SetActionDestNameH(-1, "none");
    Acts().SetActionDestNameH(12, "none");
    EXPECT_EQ(Acts().ActionAt(2)->destName, "far");
    for (uint32_t h : {1u, 3u, 11u}) EXPECT_EQ(Acts().ActionAt(h)->destName, "");
}

// Checks the range of action handles at binding time. With two actions, 0 and 3 are the nearest
// handles outside it, and each refusal must add exactly one log entry with its message, code and
// flags.
TEST_F(ActionsTest, BindingAnUnknownActionIsRefusedWithCode135) {
    Acts().CreateURIAction("a");
    Acts().CreateURIAction("b");
    for (uint32_t bad : {0u, 3u}) {
        SCOPED_TRACE(bad);
        const size_t before = LogSize();
        EXPECT_FALSE(Acts().AddActionToObj(kActObjAnnot, 3, bad, 1));
        ASSERT_EQ(LogSize(), before + 1);
        EXPECT_EQ(Doc().errors.logMessages.back(), "AddActionToObj: Invalid action handle!");
        EXPECT_EQ(Doc().errors.logCodes.back(), 135);
        EXPECT_EQ(Doc().errors.logFlags.back(), 0x08000000);
    }
    // The open action goes through the same check before anything is stored, so a refused call
    // leaves both the binding list and openActionHandle unchanged.
    EXPECT_FALSE(Acts().AddActionToObj(kActObjOpenAction, 0, 3, 0));
    EXPECT_TRUE(Acts().actionBindings.empty());
    EXPECT_EQ(Acts().openActionHandle, 0u);
    // The last handle is accepted, silently.
    const size_t before = LogSize();
    EXPECT_TRUE(Acts().AddActionToObj(kActObjAnnot, 3, 2, 1));
    EXPECT_EQ(LogSize(), before);
}

// Open actions are kept in two places: the binding list, which holds every one added, and
// openActionHandle, which holds the latest. The test follows both through adding and deleting,
// since a deletion clears openActionHandle only when it removes the binding of that very action.
TEST_F(ActionsTest, DeletingTheNewerOpenActionBindingLeavesNoOpenAction) {
    const uint32_t first = Acts().CreateGoToAction(1, 1, {});
    // CreateGoToAction takes the type first and the page second, so this one leads to page 2,
    // which GetOpenActionDestPage reports below.
    const uint32_t second = Acts().CreateGoToAction(1, 2, {});
    Acts().AddActionToObj(kActObjOpenAction, 0, first, 0);
    Acts().AddActionToObj(kActObjOpenAction, 0, second, 0);
    EXPECT_EQ(Acts().actionBindings.size(), 2u);
    EXPECT_EQ(Acts().openActionHandle, second);
    // For owner kind 0 only index 0 answers the open action. Index 1 gives 0 although two
    // open-action bindings are stored.
    EXPECT_EQ(Acts().GetAttachedActionHandle(0, 0), second);
    EXPECT_EQ(Acts().GetAttachedActionHandle(0, 1), 0u);
    EXPECT_EQ(Acts().GetAttachedActionHandle(1, 0), 0u);
    EXPECT_EQ(Acts().GetOpenActionDestPage(), 2);

    EXPECT_TRUE(Acts().DeleteObjActionByHandleH(kActObjOpenAction, second, 0));
    EXPECT_EQ(Acts().openActionHandle, 0u) << "the older binding does not come back";
    EXPECT_EQ(Acts().actionBindings.size(), 1u);
    // -1 means there is no open action to take a page from, although the binding of the first
    // action is still in the list.
    EXPECT_EQ(Acts().GetOpenActionDestPage(), -1);

    // Removing an open-action binding whose action is not the open action
    // keeps the open action.
    Acts().AddActionToObj(kActObjOpenAction, 0, second, 0);
    EXPECT_TRUE(Acts().DeleteObjActionByIndexH(kActObjOpenAction, 0, 0));  // the one with `first`
    EXPECT_EQ(Acts().openActionHandle, second);
    EXPECT_TRUE(Acts().DeleteObjActionByIndexH(kActObjOpenAction, 0, 0));
    EXPECT_EQ(Acts().openActionHandle, 0u);
}

// A field joins calcOrder when an action is bound to its event 11. The order holds field handles
// by first binding: 7, 5, 7 gives {7, 5}, so the repeated 7 neither adds an entry nor moves the
// old one.
TEST_F(ActionsTest, CalculateEventsJoinTheCalculationOrderOnce) {
    const uint32_t js = Acts().RegisterAction(kActionJavaScript, 0, 0, {}, "calc()");
    Acts().AddActionToObj(kActObjField, 11, js, 7);
    Acts().AddActionToObj(kActObjField, 11, js, 5);
    Acts().AddActionToObj(kActObjField, 11, js, 7);
    Acts().AddActionToObj(kActObjField, 12, js, 9);  // validate: not a calculation
    Acts().AddActionToObj(kActObjAnnot, 11, js, 8);  // not a field
    EXPECT_EQ(Acts().calcOrder, (std::vector<uint32_t>{7, 5}));
    // Removing a binding never changes the order.
    EXPECT_TRUE(Acts().DeleteObjActionByHandleH(kActObjField, js, 7));
    EXPECT_TRUE(Acts().DeleteObjActionByHandleH(kActObjField, js, 7));
    EXPECT_EQ(Acts().calcOrder, (std::vector<uint32_t>{7, 5}));
}

// Indexes passed to the owner queries count only the bindings of that owner kind and owner handle,
// in the order of the shared array. Bindings of other owners in between take up no index, and they
// must survive the deletions.
TEST_F(ActionsTest, OwnerBindingsAreCountedReadAndRemovedInArrayOrder) {
    const uint32_t a = Acts().CreateURIAction("a");
    const uint32_t b = Acts().RegisterAction(kActionJavaScript, 0, 0, {}, "go()");
    // Annotation 4: a (event 3), b (event 4), a (event 3) again; others between.
    Acts().AddActionToObj(kActObjAnnot, 3, a, 4);
    Acts().AddActionToObj(kActObjPage, 1, a, 4);  // same handle, other owner kind
    Acts().AddActionToObj(kActObjAnnot, 4, b, 4);
    Acts().AddActionToObj(kActObjAnnot, 3, a, 5);  // other annotation
    // This third binding of annotation 4 carries event 9, unlike the first one of the same action
    // with event 3. The difference lets the test tell later which of the two was deleted.
    Acts().AddActionToObj(kActObjAnnot, 9, a, 4);  // an event the writer ignores is still kept
    EXPECT_EQ(Acts().GetObjActionCountFor(kActObjAnnot, 4), 3);
    EXPECT_EQ(Acts().GetObjActionCountFor(kActObjAnnot, 6), 0);

    struct At {
        uint32_t index;
        bool found;
        uint32_t action;
        int32_t event;
    };
    for (const At& at : {At{0, true, a, 3}, At{1, true, b, 4}, At{2, true, a, 9}, At{3, false, 0, 0}}) {
        SCOPED_TRACE(at.index);
        // Both outputs start at 99, so the last row proves that a failed lookup writes zeros
        // instead of leaving the caller's values.
        uint32_t action = 99;
        int32_t event = 99;
        EXPECT_EQ(Acts().GetObjActionAt(kActObjAnnot, 4, at.index, action, event), at.found);
        EXPECT_EQ(action, at.action);
        EXPECT_EQ(event, at.event);
    }

    // The script of the second binding; the first is no script; a fourth is nothing.
    uint32_t length = 99;
    int32_t event = 99;
    const char* js = Acts().GetObjJSActionAt(kActObjAnnot, 4, 1, length, event);
    ASSERT_NE(js, nullptr);
    // The string is built from pointer and length, so the reported length is tested together with
    // the text.
    EXPECT_EQ(std::string(js, length), "go()");
    EXPECT_EQ(event, 4);
    EXPECT_EQ(Acts().GetObjJSActionAt(kActObjAnnot, 4, 0, length, event), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(event, 3) << "the event of a binding that is not a script is reported";
    EXPECT_EQ(Acts().GetObjJSActionAt(kActObjAnnot, 4, 3, length, event), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(event, 0);

    // By handle: only the first of the two identical (kind, owner, action) bindings.
    EXPECT_TRUE(Acts().DeleteObjActionByHandleH(kActObjAnnot, a, 4));
    EXPECT_EQ(Acts().GetObjActionCountFor(kActObjAnnot, 4), 2);
    uint32_t action = 0;
    EXPECT_TRUE(Acts().GetObjActionAt(kActObjAnnot, 4, 1, action, event));
    EXPECT_EQ(event, 9) << "the later identical binding stays";
    // By index, then nothing left to remove at that index.
    EXPECT_TRUE(Acts().DeleteObjActionByIndexH(kActObjAnnot, 4, 0));
    EXPECT_FALSE(Acts().DeleteObjActionByIndexH(kActObjAnnot, 4, 1));
    EXPECT_FALSE(Acts().DeleteObjActionByHandleH(kActObjAnnot, b, 4));
    // The remaining bindings keep their order.
    ASSERT_EQ(Acts().actionBindings.size(), 3u);
    EXPECT_EQ(Acts().actionBindings[0].objKind, kActObjPage);
    EXPECT_EQ(Acts().actionBindings[1].objHandle, 5u);
    EXPECT_EQ(Acts().actionBindings[2].event, 9);
}

// Binds each stored script as the open action and reads it in three forms: into a string, as
// 16-bit units and as 8-bit text. The bytes FE FF at the start select big-endian UTF-16, otherwise
// each byte becomes one character of the same value.
TEST_F(ActionsTest, OpenActionScriptDecodesUtf16AfterTheMarkerElseBytes) {
    struct Case {
        const char* what;
        std::string stored;
        std::u16string wide;
        std::string narrow;
    };
    // The rows with embedded zero bytes pass an explicit length, because a plain literal would end
    // at the first zero. In the odd-length row the bytes after the marker are 00 41 00: the first
    // two make U+0041 and the last has no partner.
    const std::vector<Case> cases = {
        {"UTF-16BE", std::string("\xFE\xFF\x00\x41\x00\x42", 6), u"AB", "AB"},
        {"8-bit", "x", u"x", "x"},
        {"odd trailing byte dropped", std::string("\xFE\xFF\x00\x41\x00", 5), u"A", "A"},
        {"above 255: low byte only in the 8-bit form", std::string("\xFE\xFF\x04\x16", 4), u"\u0416", "\x16"},
        {"8-bit high bytes keep their value", "\xE9", u"\u00E9", "\xE9"},
        {"marker alone", "\xFE\xFF", u"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t h = Acts().RegisterAction(kActionJavaScript, 0, 0, {}, c.stored);
        // Each round adds another open-action binding, and the newest one is what the getters
        // read, so no clean-up is needed between rows.
        Acts().AddActionToObj(kActObjOpenAction, 0, h, 0);
        std::u16string wide = u"junk";
        // Success means that a script is the open action, not that it has text: the row with the
        // marker alone also expects true, and non-null pointers to empty strings.
        EXPECT_TRUE(Acts().GetOpenActionJS(wide));
        EXPECT_EQ(wide, c.wide);
        const uint16_t* w = Acts().GetOpenActionJSW();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(w)), c.wide);
        const char* a = Acts().GetOpenActionJSA();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(std::string(a), c.narrow);
    }
    // An open action that is no script, and none at all.
    Acts().AddActionToObj(kActObjOpenAction, 0, Acts().CreateGoToAction(1, 1, {}), 0);
    std::u16string wide = u"junk";
    EXPECT_FALSE(Acts().GetOpenActionJS(wide));
    EXPECT_TRUE(wide.empty());
    EXPECT_EQ(Acts().GetOpenActionJSW(), nullptr);
    EXPECT_EQ(Acts().GetOpenActionJSA(), nullptr);
    // Clearing the handle directly while the bindings stay in the list shows that the getter goes
    // by openActionHandle.
    Acts().openActionHandle = 0;
    EXPECT_EQ(Acts().GetOpenActionJSA(), nullptr);
}

// Registers one action per kind with distinct numbers in its fields, then checks which field each
// query reads. The launch flag and the movie operation come from values[0], the submit flags from
// param1, and the GoToR page and type from param1 and param2.
TEST_F(ActionsTest, QueriesReadTheirKindsFields) {
    const uint32_t named = Acts().CreateNamedAction(2);
    const uint32_t nextPage = Acts().CreateNamedAction(-1);
    const uint32_t other = Acts().RegisterAction(kActionNamed, 0, 0, {}, "Print");
    const uint32_t fitR = Acts().CreateGoToAction(4, 3, {10.5, 20.25, 30, 40});
    const uint32_t uri = Acts().CreateURIAction("http://x.test/");
    const uint32_t hide = Acts().RegisterAction(kActionHide, 2, 0, {1, 0, 0, 0}, "");
    const uint32_t goToR = Acts().RegisterAction(kActionGoToR, 5, 2, {}, "other.pdf");
    const uint32_t launch = Acts().RegisterAction(kActionLaunch, 0, 0, {1, 0, 0, 0}, "run.exe");
    const uint32_t movie = Acts().RegisterAction(kActionMovie, 0, 0, {2.9, 0, 0, 0}, "clip");
    const uint32_t submit = Acts().RegisterAction(kActionSubmitForm, 0x44, 0, {}, "http://x.test/s");
    const uint32_t import = Acts().RegisterAction(kActionImportData, 0, 0, {}, "");
    const uint32_t js = Acts().RegisterAction(kActionJavaScript, 0, 0, {}, "");

    const char* text = nullptr;
    int32_t code = -5;
    EXPECT_TRUE(Acts().GetNamedActionInfo(named, text, code));
    EXPECT_STREQ(text, "FirstPage");
    // The code that comes back is not the number given to CreateNamedAction: FirstPage is created
    // with 2 and reads 0. NextPage and the foreign name Print both read 2, so the text is needed
    // to tell them apart.
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(Acts().GetNamedActionInfo(nextPage, text, code));
    EXPECT_STREQ(text, "NextPage");
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(Acts().GetNamedActionInfo(other, text, code));
    EXPECT_STREQ(text, "Print");
    EXPECT_EQ(code, 2);

    // A FitR keeps left, bottom and right; the fourth value is not kept.
    int32_t page = 0, type = 0;
    EXPECT_TRUE(Acts().GetGoToActionData(fitR, page, type));
    EXPECT_EQ(page, 3);
    EXPECT_EQ(type, 4);
    // The position is read through a separate pointer to floats, filled by the GetGoToActionData
    // call just before it.
    const float* pos = Acts().GoToDestPosPtr();
    EXPECT_FLOAT_EQ(pos[0], 10.5f);
    EXPECT_FLOAT_EQ(pos[1], 20.25f);
    EXPECT_FLOAT_EQ(pos[2], 30.0f);

    EXPECT_TRUE(Acts().GetURIActionInfo(uri, text));
    EXPECT_STREQ(text, "http://x.test/");
    bool flag = false;
    EXPECT_TRUE(Acts().GetHideActionH(hide, flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(Acts().GetGoToRActionH(goToR, page, type));
    EXPECT_EQ(page, 5);
    EXPECT_EQ(type, 2);
    EXPECT_TRUE(Acts().GetLaunchActionInfo(launch, text, flag));
    EXPECT_STREQ(text, "run.exe");
    EXPECT_TRUE(flag);
    int32_t op = 0;
    EXPECT_TRUE(Acts().GetMovieActionInfo(movie, text, op));
    EXPECT_STREQ(text, "clip");
    EXPECT_EQ(op, 2) << "truncated toward zero";
    uint32_t flags = 0;
    EXPECT_TRUE(Acts().GetSubmitActionInfo(submit, text, flags));
    EXPECT_STREQ(text, "http://x.test/s");
    EXPECT_EQ(flags, 0x44u);
    // An empty file name succeeds with no text; an empty script still points.
    text = "junk";
    EXPECT_TRUE(Acts().GetImportDataActionInfo(import, text));
    EXPECT_EQ(text, nullptr);
    uint32_t length = 99;
    EXPECT_TRUE(Acts().GetJavaScriptActionExH(js, text, length));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(length, 0u);
}

// Collects the pointers from three queries first and reads them only afterwards. If the kinds
// shared one text buffer, the later queries would overwrite or free the earlier texts.
TEST_F(ActionsTest, TextsOfOneKindSurviveQueriesOfAnother) {
    const uint32_t uri = Acts().CreateURIAction("http://x.test/");
    const uint32_t named = Acts().CreateNamedAction(3);
    const uint32_t js = Acts().RegisterAction(kActionJavaScript, 0, 0, {}, "s()");
    const char* uriText = nullptr;
    const char* namedText = nullptr;
    const char* jsText = nullptr;
    int32_t code = 0;
    ASSERT_TRUE(Acts().GetURIActionInfo(uri, uriText));
    ASSERT_TRUE(Acts().GetNamedActionInfo(named, namedText, code));
    ASSERT_EQ(Acts().QueryJSActionText(js, jsText), 3u);
    EXPECT_STREQ(uriText, "http://x.test/");
    EXPECT_STREQ(namedText, "LastPage");
    EXPECT_EQ(code, 1);
    EXPECT_STREQ(jsText, "s()");
}

// A failed query must reset its outputs, so a caller who ignores the result does not go on with
// old data. Every output is therefore given a junk value again before each call that should clear
// it.
TEST_F(ActionsTest, QueriesOfTheWrongKindOrAnUnknownHandleClearTheirOutputs) {
    const uint32_t uri = Acts().CreateURIAction("http://x.test/");
    const uint32_t goTo = Acts().CreateGoToAction(4, 2, {1, 2, 3, 4});
    int32_t page = 0, type = 0;
    ASSERT_TRUE(Acts().GetGoToActionData(goTo, page, type));  // fills the position buffer

    // Each handle is valid with another kind (uri; goTo for GoTo), or 0, or past the end.
    for (uint32_t h : {0u, 3u, uri}) {
        SCOPED_TRACE(h);
        const char* text = "junk";
        bool flag = true;
        int32_t i = 7, j = 7;
        uint32_t u = 7;
        const uint32_t wrongGoTo = h == uri ? uri : h;
        EXPECT_FALSE(Acts().GetGoToActionData(wrongGoTo, i, j));
        EXPECT_EQ(i, 0);
        EXPECT_EQ(j, 0);
        i = j = 7;
        EXPECT_FALSE(Acts().GetGoToRActionH(h, i, j));
        EXPECT_EQ(i + j, 0);
        EXPECT_FALSE(Acts().GetHideActionH(h, flag));
        EXPECT_FALSE(flag);
        EXPECT_FALSE(Acts().GetImportDataActionInfo(h, text));
        EXPECT_EQ(text, nullptr);
        text = "junk", flag = true;
        EXPECT_FALSE(Acts().GetLaunchActionInfo(h, text, flag));
        EXPECT_EQ(text, nullptr);
        EXPECT_FALSE(flag);
        text = "junk", i = 7;
        EXPECT_FALSE(Acts().GetMovieActionInfo(h, text, i));
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(i, 0);
        text = "junk", i = 7;
        EXPECT_FALSE(Acts().GetNamedActionInfo(h, text, i));
        EXPECT_EQ(text, nullptr);
        // A successful query of NextPage or an unlisted name also gives 2, so only the return
        // value tells success from failure.
        EXPECT_EQ(i, 2) << "the named code reads 2 on failure";
        text = "junk", u = 7;
        EXPECT_FALSE(Acts().GetSubmitActionInfo(h, text, u));
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(u, 0u);
        text = "junk", u = 7;
        EXPECT_EQ(Acts().QueryJSActionText(h, text), 0u);
        EXPECT_EQ(text, nullptr);
        EXPECT_FALSE(Acts().GetJavaScriptActionExH(h, text, u));
        EXPECT_EQ(u, 0u);
        const int32_t* fields = &i;
        u = 7, flag = true;
        EXPECT_FALSE(Acts().GetResetActionInfo(h, fields, u, flag));
        EXPECT_EQ(fields, nullptr);
        EXPECT_EQ(u, 0u);
        EXPECT_FALSE(flag);
        EXPECT_FALSE(Acts().ChangeJSActionScript(h, "x"));
    }
    // The URI query refuses a GoTo; the failed GoTo reads left the buffer as it was.
    const char* text = "junk";
    EXPECT_FALSE(Acts().GetURIActionInfo(goTo, text));
    EXPECT_EQ(text, nullptr);
    // The position buffer is the exception to the clearing rule: it still holds the third value,
    // 3, from the successful read before the loop.
    EXPECT_FLOAT_EQ(Acts().GoToDestPosPtr()[2], 3.0f);
    EXPECT_EQ(Acts().ActionAt(uri)->text, "http://x.test/");
}

// The handle stays the same when a script is replaced, so existing bindings need no update. The
// returned length of 5 belongs to the new text.
TEST_F(ActionsTest, ScriptsChangeInPlace) {
    const uint32_t js = Acts().RegisterAction(kActionJavaScript, 0, 0, {}, "old()");
    EXPECT_TRUE(Acts().ChangeJSActionScript(js, "new()"));
    const char* text = nullptr;
    EXPECT_EQ(Acts().QueryJSActionText(js, text), 5u);
    EXPECT_STREQ(text, "new()");
}

// Covers the two steps for reset actions: GetResetActionInfo lists the field handles, and
// BuildResetFieldPtrBuf turns such handles into descriptors that ResolveFieldDescriptorH can trace
// back to document, kind and field.
TEST_F(ActionsTest, ResetActionsListTheirFieldsAndMintOneDescriptorPerField) {
    const uint32_t reset = Acts().RegisterAction(kActionResetForm, 0, 0, {1, 0, 0, 0}, "");
    const uint32_t bare = Acts().RegisterAction(kActionResetForm, 0, 0, {}, "");
    // Field lists are indexed by action handle - 1. One entry serves the first action, and the
    // second is left past the end to show that a missing entry reads as an empty list with a null
    // pointer.
    Acts().actionFieldLists.resize(1);
    Acts().actionFieldLists[0] = {4, 9};

    const int32_t* fields = nullptr;
    uint32_t count = 0;
    bool exclude = false;
    ASSERT_TRUE(Acts().GetResetActionInfo(reset, fields, count, exclude));
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(fields[0], 4);
    EXPECT_EQ(fields[1], 9);
    EXPECT_TRUE(exclude);
    // No list entry at all for the second action: an empty list.
    ASSERT_TRUE(Acts().GetResetActionInfo(bare, fields, count, exclude));
    EXPECT_EQ(fields, nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(exclude);

    // The buffer holds host handles: each resolves to the descriptor of its field.
    const int32_t handles[] = {4, 9, 4};
    const void* const* buf = Acts().BuildResetFieldPtrBuf(handles, 3);
    ASSERT_NE(buf, nullptr);
    for (int i = 0; i < 3; ++i) {
        TRuzuvAduDoc* owner = nullptr;
        int32_t kind = 0;
        uint32_t index = 0;
        ASSERT_TRUE(ResolveFieldDescriptorH(buf[i], owner, kind, index)) << i;
        EXPECT_EQ(owner, &Doc());
        EXPECT_EQ(kind, kDescFormField);
        // The descriptor's index is the handle itself, without subtracting 1 as the action tables
        // do.
        EXPECT_EQ(index, static_cast<uint32_t>(handles[i]));
    }
    EXPECT_EQ(buf[0], buf[2]) << "the same field gets the same descriptor";
    EXPECT_EQ(buf[0], MintFieldDescriptor(Doc(), kDescFormField, 4)->Handle());
}

// Event bits are 4 for view, 2 for print and 1 for export. A group takes part when its mask shares
// a bit with the flags, but the state it takes is chosen by the strongest bit of the flags, not of
// the mask. A state of -1 leaves visibility alone.
TEST_F(ActionsTest, AppEventsPickTheStrongestFlagsStateAndClearMasks) {
    OptionalContent& oc = Doc().Part<OptionalContent>();
    // Group: mask, view/print/export states, visibility before.
    struct Group {
        const char* what;
        uint32_t mask;
        int32_t view, print, exportState;
        bool visible;
        // The visibility expected after flags 6. In the print-only row the mask 2 meets 6, the
        // view bit is the strongest in 6, and the view state 1 turns the group on although its
        // print state is 0.
        bool afterFlags6;
    };
    const std::vector<Group> groups = {
        {"view on wins over print off", 4 | 2, 1, 0, -1, false, true},
        {"view off", 4, 0, 1, 1, true, false},
        {"view unset keeps visibility", 4 | 2, -1, 0, 0, true, true},
        {"print only: flags 6 still read the view state", 2, 1, 0, -1, false, true},
        {"export only: untouched by flags 6", 1, 0, 0, 0, true, true},
        {"no mask: untouched", 0, 0, 0, 0, true, true},
    };
    for (const Group& g : groups) {
        const int32_t h = oc.CreateOCG(g.what, g.visible);
        ASSERT_GT(h, 0);
        // Group handles count from 1, so the entry sits at h - 1. The checks below index by row,
        // which relies on the document having no groups before this loop.
        OcgEntry& e = oc.tables.groups[static_cast<size_t>(h) - 1];
        e.eventMask = g.mask;
        e.viewState = g.view;
        e.printState = g.print;
        e.exportState = g.exportState;
    }
    EXPECT_TRUE(Acts().ApplyAppEventH(6));
    for (size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(groups[i].what);
        EXPECT_EQ(oc.tables.groups[i].state, groups[i].afterFlags6);
    }
    // Print alone reads the print state; export alone the export state.
    EXPECT_TRUE(Acts().ApplyAppEventH(2));
    // Groups 0 and 3 were visible after flags 6. With print alone they take their print state 0
    // and are switched off.
    EXPECT_FALSE(oc.tables.groups[3].state);
    EXPECT_FALSE(oc.tables.groups[0].state);
    EXPECT_TRUE(Acts().ApplyAppEventH(1));
    EXPECT_FALSE(oc.tables.groups[4].state);

    // Clearing print: the three groups with bit 2 change and lose it.
    EXPECT_EQ(Acts().ClearAppEventH(2), 3u);
    const std::vector<uint32_t> masks = {4, 4, 4, 0, 1, 0};
    for (size_t i = 0; i < masks.size(); ++i) EXPECT_EQ(oc.tables.groups[i].eventMask, masks[i]) << i;
    EXPECT_EQ(Acts().ClearAppEventH(2), 0u);
}

// Fills the action table, the bindings, the calculation order, the field lists and the group-state
// lists, then replaces the document through the public calls and expects each to be empty.
TEST_F(ActionsTest, ANewDocumentStartsWithoutActions) {
    const uint32_t h = Acts().CreateURIAction("http://x.test/");
    Acts().AddActionToObj(kActObjOpenAction, 0, h, 0);
    // Event 11 on a field is what puts an entry into calcOrder, so the later emptiness check has
    // something to prove.
    Acts().AddActionToObj(kActObjField, 11, h, 3);
    Acts().RegisterOcgStateAction({1}, {}, {});
    Acts().actionFieldLists.push_back({1});

    ASSERT_EQ(pdfCloseFile(pdf), -1);
    ASSERT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
    EXPECT_EQ(Acts().ActionCount(), 0);
    EXPECT_TRUE(Acts().actionBindings.empty());
    EXPECT_TRUE(Acts().actionFieldLists.empty());
    EXPECT_TRUE(Acts().ocgStateActions.empty());
    EXPECT_TRUE(Acts().calcOrder.empty());
    EXPECT_EQ(Acts().openActionHandle, 0u);
    // Numbering starts again at 1, so handles kept from the closed document must not be reused:
    // they could name a different action in the new one.
    EXPECT_EQ(Acts().CreateNamedAction(0), 1u);
}

}  // namespace
