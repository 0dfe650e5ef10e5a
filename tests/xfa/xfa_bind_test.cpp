/*
 * Checks how XFA fields and subforms find their data and turn it into text, typed values and
 * repeated instances. Data and templates start as XML text: XmlParse builds a tree, XfaDataRootOf
 * picks the element where paths and bindings begin, and XfaParseTemplate turns a parsed tree into
 * form nodes. The tests build on one another, from path lookup through binding and value
 * conversion to scripts and repeated records. Scripts are answered by a small fake that is passed
 * in through the run settings. Lookups return plain pointers into the parsed trees, so a tree has
 * to outlive the results taken from it.
 */
#include "xfa/xfa_bind.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "foundation/xml_tree.h"
#include "xfa/xfa_node.h"

namespace zorva {
namespace {

// The second item carries a prefix that is never declared. Items are counted by local name, so it
// still takes index 1 and the third item index 2.
constexpr const char* kOrderData =
    "<xfa:datasets xmlns:xfa='x'><xfa:data><order>"
    "<item><price>1.00</price></item>"
    "<ns:item><price>2.00</price></ns:item>"
    "<item><price>3.00</price></item>"
    "</order></xfa:data></xfa:datasets>";

// Indexes count from 0 among the children that match a step's name, and a step without an index
// takes the first. Outer blanks are trimmed, the leading $data or $record stands for the root, and
// empty steps are passed over, so "order..item.price" reads like "order.item.price". A readable
// index past the last match finds nothing; it does not fall back to the first.
TEST(XfaBind, DataPathsWalkDirectChildrenInAnyCase) {
    const auto datasets = XmlParse(kOrderData);
    // Points into the tree that datasets owns; nothing here frees it.
    XmlNode* root = XfaDataRootOf(datasets.get());
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->LocalName(), "data");
    struct Case {
        const char* path;
        const char* expected;  // text of the element found, "<root>" or "<none>"
    } cases[] = {
        // The second item, also when it carries a namespace prefix.
        {"$data.order.item[1].price", "2.00"},
        {"$DATA.Order.ITEM[1].Price", "2.00"},
        {" \t$data.order.item[2].price\n", "3.00"},
        {"order.item[ +1].price", "2.00"},
        {"$record", "<root>"},
        {"$", "<root>"},
        {"$.", "<root>"},
        {"  $data  ", "<root>"},
        {"$data.[2]", "<root>"},
        {"", "<none>"},
        {"   ", "<none>"},
        {"order..item.price", "1.00"},
        // Unreadable or negative indexes take the first match.
        {"order.item[*].price", "1.00"},
        {"order.item[-1].price", "1.00"},
        {"order.item[x].price", "1.00"},
        {"order.item[].price", "1.00"},
        {"order.item[1 ].price", "1.00"},
        {"order.item[5].price", "<none>"},
        {"order.item[99999999999].price", "<none>"},
        {"order.item[1.price", "<none>"},
        {"#order", "<none>"},
        {"order.nothing", "<none>"},
    };
    for (const Case& c : cases) {
        const XmlNode* found = XfaSomResolve(root, c.path);
        // The root is recognised by its address, because its text would not tell it from another
        // element without text.
        const std::string got = !found ? "<none>" : found == root ? "<root>" : found->text;
        EXPECT_EQ(got, c.expected) << c.path;
    }
    EXPECT_EQ(XfaSomResolve(nullptr, "$data"), nullptr);
    // Without a "data" child the datasets element is the root.
    const auto bare = XmlParse("<datasets><order/></datasets>");
    EXPECT_EQ(XfaDataRootOf(bare.get()), bare.get());
    // Case is ignored but the whole prefix must be present: "$Record.x" is longer than "$record"
    // and matches, while "$rec" ends too early.
    EXPECT_TRUE(StartsWithCI("$Record.x", "$RECORD"));
    EXPECT_FALSE(StartsWithCI("$rec", "$record"));
}

// One template field for each way of binding. A global match searches all data for a leaf, a
// dataRef follows its path from the root, a match of none finds nothing, and the other fields look
// for their name among the context's children.
TEST(XfaBind, BindMatchesFindTheirElements) {
    const auto datasets = XmlParse(
        "<datasets><data>"
        "<a><city><street>Main</street></city></a>"
        "<b><CITY>Paris</CITY></b>"
        "<order><item>first</item><item>second</item></order>"
        "</data></datasets>");
    XmlNode* root = XfaDataRootOf(datasets.get());
    XmlNode* order = root->FindChild("order");
    // The XML tree is a temporary that dies at the end of this statement, so the template must
    // hold its own copies of names and references and keep no pointer into it.
    const auto tpl =
        XfaParseTemplate(XmlParse("<subform>"
                                  "<field name='city'><bind match='global'/></field>"
                                  "<field name='Item'/>"
                                  "<field name='item'><bind match='none'/></field>"
                                  "<field name='p'><bind match='dataRef' ref='$data.order.item[1]'/></field>"
                                  "<field name='q'><bind match='dataRef' ref='order.item[7]'/></field>"
                                  "<field><bind match='once'/></field>"
                                  "</subform>")
                             .get());
    struct Case {
        size_t child;
        // Only the match by name needs this: "Item" finds "first" under order and nothing when the
        // context is null, while the dataRef field still finds "second" without one.
        XmlNode* context;
        const char* expected;  // text of the bound element, or "<none>"
    } cases[] = {
        // Global binding passes over the "city" that has children.
        {0, nullptr, "Paris"},
        {1, order, "first"},
        {1, nullptr, "<none>"},
        {2, order, "<none>"},
        {3, nullptr, "second"},
        {4, order, "<none>"},
        // An unnamed node finds no element with an empty name.
        {5, order, "<none>"},
    };
    for (const Case& c : cases) {
        const XmlNode* bound = XfaResolveBindNode(tpl->children[c.child].get(), root, c.context);
        EXPECT_EQ(bound ? bound->text : "<none>", c.expected) << c.child;
    }
    // A null node and a null search root both give null instead of failing.
    EXPECT_EQ(XfaResolveBindNode(nullptr, root, order), nullptr);
    EXPECT_EQ(XfaFindLeafByName(nullptr, "city"), nullptr);
    // The index counts from 0 and the name ignores case, so 1 is the second item; with two items,
    // 2 is past the end and gives null.
    EXPECT_EQ(XfaFindChildByIndex(order, "ITEM", 1)->text, "second");
    EXPECT_EQ(XfaFindChildByIndex(order, "item", 2), nullptr);
}

// Text becomes a number only when all of it reads as one. A blank at either end, a decimal comma
// or a hex prefix keeps it a string, unchanged. "007" turns into the integer 7 and loses its
// zeros, "1e3" is a float although its value is whole, and empty text is null.
TEST(XfaBind, TextAndValuesConvertStrictly) {
    struct Case {
        const char* text;
        TXfaValue value;
    } cases[] = {
        {"42", XfaVInt(42)},      {"007", XfaVInt(7)},     {"-3", XfaVInt(-3)},       {"4.5", XfaVFloat(4.5)},
        {"1e3", XfaVFloat(1000)}, {"4,5", XfaVStr("4,5")}, {" 5", XfaVStr(" 5")},     {"5 ", XfaVStr("5 ")},
        {"", XfaVNull()},         {"abc", XfaVStr("abc")}, {"0x10", XfaVStr("0x10")},
    };
    for (const Case& c : cases) EXPECT_TRUE(XfaTextToValue(c.text) == c.value) << c.text;

    // Day number 1 is 1900-01-01; 35138 is 1996-03-15 in script dates.
    struct Shown {
        TXfaValue value;
        const char* text;
    } shown[] = {
        {XfaVNull(), ""},
        {XfaVInt(-12), "-12"},
        {XfaVFloat(4.5), "4.5"},
        {XfaVStr("x y"), "x y"},
        {XfaVDate(1), "1900-01-01"},
        {XfaVDate(35138), "1996-03-15"},
        {XfaVDate(35138.5), "1996-03-15 12:00:00"},
        {XfaVTime(3600000), "01:00:00"},
    };
    // The fraction of a date is the time of day, shown only when there is one: 35138.5 adds
    // 12:00:00, while 35138 shows the date alone. Times are in milliseconds, so 3600000 is one
    // hour.
    for (const Shown& s : shown) EXPECT_EQ(XfaValueDisplayText(s.value), s.text) << s.text;
    // A value with kind 9 must give empty text and not fail.
    TXfaValue odd;
    odd.kind = 9;
    EXPECT_EQ(XfaValueDisplayText(odd), "");
}

// Checks the order of sources, bound data first and then the literal from the template, and that
// the picture shapes only the display text. The amount 1234.5 is shown as $1,234.50, yet its value
// stays the float 1234.5.
TEST(XfaBind, FieldsShowDataElseLiteralThroughTheirPicture) {
    const auto datasets = XmlParse(
        "<datasets><data><rec><amount>1234.5</amount><code>007</code><empty></empty></rec></data></"
        "datasets>");
    XmlNode* root = XfaDataRootOf(datasets.get());
    XmlNode* rec = root->FindChild("rec");
    const auto tpl =
        XfaParseTemplate(XmlParse("<subform>"
                                  "<field name='amount'><format><picture>num{$zzz,zz9.99}</picture>"
                                  "</format></field>"
                                  "<field name='code'/>"
                                  "<field name='empty'><value><text>N/A</text></value></field>"
                                  "<field name='missing'><value><integer>12</integer></value></field>"
                                  "<field name='code'><bind match='none'/><value><image/></value></field>"
                                  "</subform>")
                             .get());
    const XfaRunSettings run;
    struct Case {
        size_t child;
        const char* text;
        TXfaValue value;
    } cases[] = {
        {0, "$1,234.50", XfaVFloat(1234.5)},
        // Display text is the data as stored; the value is converted.
        {1, "007", XfaVInt(7)},
        // Bound data with empty text wins over the literal.
        {2, "", XfaVNull()},
        {3, "12", XfaVInt(12)},
        {4, "", XfaVNull()},
    };
    for (const Case& c : cases) {
        const XfaNode* field = tpl->children[c.child].get();
        // Starts as true, so the check below proves that the call itself sets it to false for a
        // field without a validate script.
        bool invalid = true;
        EXPECT_EQ(XfaResolveDisplayText(field, root, rec, invalid, run), c.text) << c.child;
        EXPECT_FALSE(invalid);
        EXPECT_TRUE(XfaResolveFieldValue(field, root, rec, 0, run) == c.value) << c.child;
    }
    // Null nodes are accepted: the value is null and the literal text is empty.
    EXPECT_TRUE(XfaResolveFieldValue(nullptr, root, rec, 0, run) == XfaVNull());
    EXPECT_EQ(XfaLiteralValueText(nullptr), "");
}

// Answers scripts from a table instead of running them, and records the
// depths it is asked at.
class CannedScripts : public XfaScriptSeam {
public:
    // The script text itself picks the answer: "fail" returns false, "throw" raises an error,
    // "other" reads the sibling field, and anything else comes back as the string result.
    bool EvaluateCalculate(const XfaNode& node, XmlNode* dataRoot, XmlNode* dataContext, int32_t depth,
                           TXfaValue& out) override {
        // Recorded before the outcome is chosen, so calls that fail or throw are counted as well.
        depths.push_back(depth);
        if (node.calculateScript == "fail") return false;
        if (node.calculateScript == "throw") throw std::runtime_error("compile error");
        if (node.calculateScript == "other") {
            // A script that reads its sibling, whose script reads it back.
            const XfaNode* other = node.parent->children[node.name == "a" ? 1 : 0].get();
            // The depth is handed on unchanged. The resolver adds the one level before it calls
            // back, so adding it here too would reach the limit after half as many calls.
            out = XfaResolveFieldValue(other, dataRoot, dataContext, depth, *run);
            return true;
        }
        out = XfaVStr(node.calculateScript);
        return true;
    }
    // Only "ok" counts as valid. The depth is noted before the throw, so it is known even when the
    // script ends in an error.
    bool EvaluateValidate(const XfaNode& node, XmlNode*, XmlNode*, int32_t depth) override {
        validateDepth = depth;
        if (node.validateScript == "throw") throw std::runtime_error("bad validate");
        return node.validateScript == "ok";
    }
    void RunInitializeScripts(const XfaNode&, XmlNode*) override {}
    // Must be set before a script "other" is answered, which uses it without a check. It is not
    // owned.
    const XfaRunSettings* run = nullptr;
    std::vector<int32_t> depths;
    // Stays -1 until a validate script is asked for, which no real depth would equal.
    int32_t validateDepth = -1;
};

// Fields are taken by position, because five of them share the name c and the data value 7. In
// order they are: two that read each other, one that fails, a blank one, one that throws, one that
// calculates but whose validation throws, and one with only a valid validation.
TEST(XfaBind, ScriptsRunOnlyThroughAnEnabledSeam) {
    const auto datasets = XmlParse("<datasets><data><a>5</a><b>6</b><c>7</c></data></datasets>");
    XmlNode* root = XfaDataRootOf(datasets.get());
    const auto tpl = XfaParseTemplate(
        XmlParse("<subform>"
                 "<field name='a'><calculate><script>other</script></calculate></field>"
                 "<field name='b'><calculate><script>other</script></calculate></field>"
                 "<field name='c'><calculate><script contentType='application/x-javascript'>fail</script>"
                 "</calculate><validate><script>nope</script></validate></field>"
                 "<field name='c'><calculate><script> \n\t</script></calculate></field>"
                 "<field name='c'><calculate><script>throw</script></calculate></field>"
                 "<field name='c'><calculate><script>calc</script></calculate>"
                 "<validate><script>throw</script></validate></field>"
                 "<field name='c'><validate><script>ok</script></validate></field>"
                 "</subform>")
            .get());
    const auto field = [&](size_t i) { return tpl->children[i].get(); };
    CannedScripts seam;
    const XfaRunSettings off{false, 0, &seam};
    const XfaRunSettings noSeam{true, 0, nullptr};
    const XfaRunSettings on{true, 0, &seam};
    // The settings point to the seam and the seam back to the settings, so this link can be made
    // only after both exist.
    seam.run = &on;
    bool invalid = true;

    // Switched off or without a seam, fields show their data.
    for (const XfaRunSettings* run : {&off, &noSeam}) {
        // Field 5 has a validate script that would throw. That its data comes back with invalid
        // cleared shows that validation is held back along with calculation.
        EXPECT_EQ(XfaResolveDisplayText(field(0), root, root, invalid, *run), "5");
        EXPECT_EQ(XfaResolveDisplayText(field(5), root, root, invalid, *run), "7");
        EXPECT_FALSE(invalid);
    }
    EXPECT_TRUE(seam.depths.empty());

    // Calculations that read each other stop at the depth limit with null.
    EXPECT_EQ(XfaResolveDisplayText(field(0), root, root, invalid, on), "");
    // Each pass from a to b and back adds one level, so the recorded depths run from 1 to the
    // limit, both included. The next request is answered with null before the seam is asked, and
    // that null travels back out as empty text.
    ASSERT_EQ(seam.depths.size(), static_cast<size_t>(kXfaMaxEvalDepth));
    EXPECT_EQ(seam.depths.front(), 1);
    EXPECT_EQ(seam.depths.back(), kXfaMaxEvalDepth);
    seam.depths.clear();
    // Starting at the limit already leaves no level for the script, so the result is null and not
    // the data value 7.
    EXPECT_TRUE(XfaResolveFieldValue(field(5), root, root, kXfaMaxEvalDepth, on) == XfaVNull());
    EXPECT_TRUE(seam.depths.empty());

    // A failed JavaScript calculation falls back to the data, converted.
    EXPECT_EQ(XfaResolveDisplayText(field(2), root, root, invalid, on), "7");
    // The fallback does not skip validation: "nope" is not "ok", so the field is marked invalid
    // while it still shows 7.
    EXPECT_TRUE(invalid);
    EXPECT_EQ(seam.validateDepth, 1);
    // A blank script is null and is not handed to the seam.
    seam.depths.clear();
    // The result is empty although the data holds 7: a blank script counts as a calculation that
    // gave null, not as a missing one.
    EXPECT_EQ(XfaResolveDisplayText(field(3), root, root, invalid, on), "");
    EXPECT_TRUE(seam.depths.empty());
    // A calculation error ends the caller's run; a validate error marks the field.
    EXPECT_THROW(XfaResolveDisplayText(field(4), root, root, invalid, on), std::runtime_error);
    // The error in the validate script is caught inside the call, so the calculated text is still
    // returned and only the flag tells of it.
    EXPECT_EQ(XfaResolveDisplayText(field(5), root, root, invalid, on), "calc");
    EXPECT_TRUE(invalid);
    EXPECT_EQ(XfaResolveDisplayText(field(6), root, root, invalid, on), "7");
    // The flag was left true by the field before, so this also shows that it is written anew by
    // each call.
    EXPECT_FALSE(invalid);
}

// Matching records give the instances, the maximum cuts them off, and blank ones fill up to the
// minimum or initial count. Five records with a maximum of 3 give 3; no records with a minimum of
// 2 give 2 blanks. Without an occur element there is exactly one instance, even when there is no
// data at all.
TEST(XfaBind, RepeatedSubformsGetOneInstancePerRecord) {
    const auto data =
        XmlParse("<order><item>1</item><item>2</item><x/><ITEM>3</ITEM><item>4</item><item>5</item></order>");
    const auto nested = XmlParse("<order><g><item><item/></item></g><h><item/></h></order>");
    const auto empty = XmlParse("<order/>");
    struct Case {
        const char* occur;
        const XmlNode* context;
        size_t instances;
        // How many instances carry a record; the rest are blanks with a null data pointer.
        size_t withData;
    } cases[] = {
        {"<occur min='1' max='-1'/>", data.get(), 5, 5},
        {"<occur min='1' max='3'/>", data.get(), 3, 3},
        {"<occur min='2'/>", empty.get(), 2, 0},
        {"<occur min='0' initial='0'/>", empty.get(), 0, 0},
        {"<occur min='0' initial='3' max='-1'/>", empty.get(), 3, 0},
        {"", data.get(), 1, 1},
        {"", nullptr, 1, 0},
        // Records are found deeper when no child matches, but not inside a record.
        {"<occur max='-1'/>", nested.get(), 2, 2},
        // A hostile minimum is held to the blank-instance cap.
        {"<occur min='2000000000' max='-1'/>", data.get(), static_cast<size_t>(kXfaMaxBlankOccurInstances),
         5},
    };
    for (const Case& c : cases) {
        const std::string xml = std::string("<subform name='item'>") + c.occur + "</subform>";
        const auto node = XfaParseTemplate(XmlParse(xml).get());
        // The table keeps const pointers but the nodes themselves are not const, so taking the
        // const away is allowed.
        const auto list = XfaResolveOccurInstances(node.get(), nullptr, const_cast<XmlNode*>(c.context));
        // Asserted so that a wrong count stops here, before the instances are checked one by one.
        ASSERT_EQ(list.size(), c.instances) << c.occur;
        size_t withData = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            // The index runs on from 0 through records and blanks alike, so blanks continue the
            // count.
            EXPECT_EQ(list[i].index, static_cast<int32_t>(i));
            if (list[i].data) ++withData;
        }
        EXPECT_EQ(withData, c.withData) << c.occur;
    }
    const auto global =
        XfaParseTemplate(XmlParse("<subform name='item'><bind match='global'/></subform>").get());
    // With global binding the subform does not repeat over the five items: its first instance is
    // there but has no record.
    EXPECT_TRUE(XfaResolveOccurInstances(global.get(), nullptr, data.get())[0].data == nullptr);
    EXPECT_EQ(XfaResolveOccurInstances(nullptr, nullptr, data.get()).size(), 0u);

    std::vector<XmlNode*> found;
    // Matches come in document order and the search does not go below a match. The item inside the
    // first item is therefore left out, and the two results are the children of g and h.
    CollectMatchingDescendants(nested.get(), "item", found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], nested->children[0]->children[0].get());
    EXPECT_EQ(found[1], nested->children[1]->children[0].get());
}

// Builds the deepest tree the reader accepts, so a search that called itself for each level would
// use its deepest stack here.
TEST(XfaBind, DeepDataIsSearchedWithoutRecursion) {
    // Nesting at the reader's limit: leaf search and collection walk it all.
    std::string xml;
    // One wrapper fewer than the limit, because the leaf is a level of its own: a limit of 4 would
    // give three n elements and the leaf. Writing i + 1 on the left avoids subtracting from an
    // unsigned limit.
    for (size_t i = 0; i + 1 < kXmlMaxDepth; ++i) xml += "<n>";
    xml += "<leaf>x</leaf>";
    for (size_t i = 0; i + 1 < kXmlMaxDepth; ++i) xml += "</n>";
    const auto deep = XmlParse(xml);
    ASSERT_NE(deep, nullptr);
    const XmlNode* leaf = XfaFindLeafByName(deep.get(), "leaf");
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->text, "x");
    std::vector<XmlNode*> found;
    CollectMatchingDescendants(deep.get(), "leaf", found);
    // Exactly one match shows that the walk reaches the last level and reports the leaf only once.
    EXPECT_EQ(found.size(), 1u);
}

}  // namespace
}  // namespace zorva
