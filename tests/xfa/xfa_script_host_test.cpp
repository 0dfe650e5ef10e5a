// The script host, the initialize pass and the run's script seam, driven on
// parsed template and data trees.

#include "xfa/xfa_script_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "foundation/xml_tree.h"
#include "xfa/xfa_bind.h"
#include "xfa/xfa_layout.h"
#include "xfa/xfa_node.h"

namespace zorva {
namespace {

// Builds small template and data trees from XML snippets, runs scripts on them, and compares the
// data elements, returned values and validation marks that result. Both snippets are wrapped in an
// element called f, so the subform meets its record by name and scripts can write absolute paths
// such as $data.f.a. The initialize tests run the whole pass and then read the data tree back,
// while the calculate tests evaluate one field and look at its value. The reference tests go a
// level lower and drive the script host directly, through handles it gives out for resolved nodes.
// Scripts write into the form's own data tree, so later steps on the same form see what earlier
// ones changed.
struct Form {
    std::unique_ptr<XmlNode> templateXml;
    std::unique_ptr<XfaNode> root;
    std::unique_ptr<XmlNode> data;
    // Points into the tree that data owns, so it is valid only as long as data is neither reset
    // nor replaced.
    XmlNode* dataRoot = nullptr;
    TXfaBoundScripts scripts;
    XfaRunSettings run;

    Form(const std::string& subformBody, const std::string& dataBody) {
        templateXml = XmlParse("<template><subform name=\"f\">" + subformBody + "</subform></template>");
        root = XfaParseTemplate(templateXml.get());
        data = XmlParse("<datasets><data><f>" + dataBody + "</f></data></datasets>");
        // This is the data element inside datasets, which is why Record can look for f directly
        // beneath it.
        dataRoot = XfaDataRootOf(data.get());
        run.scriptsEnabled = true;
        // The settings point at a member of this same object. A Form that was moved would keep
        // pointing at the old object's scripts, so it has to be built where it is used.
        run.scripts = &scripts;
    }
    const XfaNode* Subform() const { return root->FindChildCls(TXfaClass::Subform); }
    const XfaNode* Field(const std::string& name) const { return FindSiblingByName(Subform(), name); }
    XmlNode* Record() const { return dataRoot->FindChild("f"); }
    // An absent element gives a marker text rather than an empty string, so a test can tell a lost
    // element from one that was emptied.
    std::string Data(const std::string& name) const {
        const XmlNode* e = Record()->FindChild(name);
        return e ? e->text : "<missing>";
    }
    // Evaluates one field with the record as its data context. A FormCalc failure leaves here as
    // an EXfaFcError, which the callers catch with EXPECT_THROW.
    TXfaValue Calculate(const std::string& field) const {
        return XfaResolveFieldValue(Field(field), dataRoot, Record(), 0, run);
    }
};

// The script element carries no content type, so the text runs as FormCalc. It is pasted in
// unescaped, and a less-than sign or ampersand in it must be written as an XML entity.
std::string Calc(const std::string& name, const std::string& script) {
    return "<field name=\"" + name + "\"><calculate><script>" + script + "</script></calculate></field>";
}

// The attributes of the event follow a space that is already there, but scriptAttrs is joined
// straight onto the tag name and must bring its own leading space.
std::string Init(const std::string& attrs, const std::string& script, const std::string& scriptAttrs = "") {
    return "<event " + attrs + "><script" + scriptAttrs + ">" + script + "</script></event>";
}

// Each form's fields write their data through initialize scripts; the case
// says what each element holds afterwards.
TEST(XfaScriptHost, InitializeScriptsRunOnceInDocumentOrder) {
    struct Case {
        const char* what;
        std::string body;
        std::string data;
        // Pairs of an element's name under f and the text it must hold once the pass is over.
        std::vector<std::pair<std::string, std::string>> after;
    };
    const std::string act = "activity=\"initialize\"";
    const std::string JS = " contentType=\"application/x-javascript\"";
    // In the ordering case the subform writes "f", then the two fields append "a" and "b", giving
    // "fab"; any other order would spell something else. In the error case the write of "w"
    // stands, the assignment to a missing path stops that script before "late", and 1 / 0 fails
    // before its assignment, so "keep" survives. In the last case the data has no t, so the fields
    // below it are unbound: "written" does not reach the element, and the next field's script
    // still reads the literal "lit".
    const std::vector<Case> cases = {
        {"activity in any case runs, click does not, a second initialize never",
         "<field name=\"a\">" + Init("activity=\"Initialize\"", "$data.f.a = \"one\"") +
             Init("activity=\"click\"", "$data.f.b = \"click\"") + Init(act, "$data.f.b = \"second\"") +
             "</field>",
         "<a>0</a><b>0</b>",
         {{"a", "one"}, {"b", "0"}}},
        {"an initialize event without script is passed over",
         "<field name=\"a\"><event activity=\"initialize\"/>" + Init(act, "$data.f.a = \"found\"") +
             "</field>",
         "<a>0</a>",
         {{"a", "found"}}},
        {"content type picks JavaScript in any case; none means FormCalc",
         "<field name=\"a\">" +
             Init(act, "this.rawValue = 'js'", " contentType=\"Application/X-JavaScript\"") +
             "</field><field name=\"b\">" + Init(act, "this.rawValue = 'js'") + "</field>",
         "<a>0</a><b>0</b>",
         {{"a", "js"}, {"b", "0"}}},
        {"earlier scripts run first, parents before children",
         Init(act, "$data.f.log = \"f\"") + "<field name=\"a\">" +
             Init(act, "$data.f.log = Concat($data.f.log, \"a\")") + "</field><field name=\"b\">" +
             Init(act, "$data.f.log = Concat($data.f.log, \"b\")") + "</field>",
         "<log/>",
         {{"log", "fab"}}},
        {"hidden subforms and the page set run too",
         "<pageSet><pageArea><draw name=\"d\">" + Init(act, "$data.f.p = \"page\"") +
             "</draw></pageArea></pageSet><subform name=\"h\" presence=\"hidden\" bind=\"none\"><field "
             "name=\"x\">" +
             Init(act, "$data.f.q = \"hidden\"") + "</field></subform>",
         "<p/><q/>",
         {{"p", "page"}, {"q", "hidden"}}},
        {"a run-time error keeps earlier writes; later scripts run",
         "<field name=\"a\">" + Init(act, "$data.f.a = \"w\" $data.nowhere.x = 1 $data.f.a = \"late\"") +
             "</field><field name=\"b\">" + Init(act, "$data.f.b = 1 / 0") + "</field><field name=\"c\">" +
             Init(act, "$data.f.c = \"c\"") + "</field>",
         "<a/><b>keep</b><c/>",
         {{"a", "w"}, {"b", "keep"}, {"c", "c"}}},
        {"a bound field assigns itself; a sibling assignment is dropped, reading it is not",
         "<field name=\"a\">" + Init(act, "this.rawValue = 'self'", JS) + "</field><field name=\"b\"/>" +
             "<field name=\"c\">" + Init(act, "b = \"dropped\" $data.f.c = b") + "</field>",
         "<a>0</a><b>bee</b><c/>",
         {{"a", "self"}, {"b", "bee"}, {"c", "bee"}}},
        {"a subform that binds nothing leaves its children without context",
         "<subform name=\"t\"><field name=\"a\"><value><text>lit</text></value>" +
             Init(act, "this.rawValue = 'written'", JS) + "</field><field name=\"b\">" +
             Init(act, "$data.f.seen = a") + "</field></subform>",
         "<a>bound</a><seen/>",
         {{"a", "bound"}, {"seen", "lit"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new form for each case, since the scripts change the data tree and one case's writes
        // would otherwise leak into the next.
        Form form(c.body, c.data);
        XfaRunInitializeScripts(form.root.get(), form.data.get(), form.run);
        for (const auto& [element, text] : c.after) EXPECT_EQ(form.Data(element), text) << element;
    }
}

TEST(XfaScriptHost, SwitchedOffScriptsLeaveTheDataAlone) {
    Form form("<field name=\"a\">" + Init("activity=\"initialize\"", "$data.f.a = 2") + "</field>",
              "<a>1</a>");
    // A copy with only the switch changed, still sharing the form's script store through the
    // copied pointer.
    XfaRunSettings off = form.run;
    off.scriptsEnabled = false;
    XfaRunInitializeScripts(form.root.get(), form.data.get(), off);
    EXPECT_EQ(form.Data("a"), "1");
    // Running the same form again with scripts on shows that the script does work, so the
    // unchanged "1" above was due to the switch.
    XfaRunInitializeScripts(form.root.get(), form.data.get(), form.run);
    EXPECT_EQ(form.Data("a"), "2");
}

// A spent budget runs no initialize script of either language and counts
// each one it held back; with time left they run and nothing is counted.
TEST(XfaScriptHost, InitializeScriptsPastTheBudgetDoNotRun) {
    const std::string JS = " contentType=\"application/x-javascript\"";
    const std::string act = "activity=\"initialize\"";
    Form form("<field name=\"a\">" + Init(act, "$data.f.a = 2") + "</field><field name=\"b\">" +
                  Init(act, "this.rawValue = 'ran'", JS) + "</field>",
              "<a>1</a><b>0</b>");
    // A limit of zero is used up before the first script starts, so the outcome does not depend on
    // the machine's speed.
    TXfaScriptBudget spent{std::chrono::milliseconds(0)};
    XfaRunInitializeScripts(form.root.get(), form.data.get(), form.run, &spent);
    EXPECT_EQ(form.Data("a"), "1");
    EXPECT_EQ(form.Data("b"), "0");
    // One FormCalc and one JavaScript script were held back, so both languages draw on the same
    // counter.
    EXPECT_EQ(spent.stopped, 2);
    // Ten minutes is far more than two assignments need, which keeps a slow machine from stopping
    // them.
    TXfaScriptBudget ample{std::chrono::minutes(10)};
    XfaRunInitializeScripts(form.root.get(), form.data.get(), form.run, &ample);
    EXPECT_EQ(form.Data("a"), "2");
    EXPECT_EQ(form.Data("b"), "ran");
    EXPECT_EQ(ample.stopped, 0);
    EXPECT_FALSE(ample.Spent());
}

TEST(XfaScriptHost, ReferencesResolveByTheBindingRules) {
    Form form("<field name=\"a\"/><field name=\"lit\"><value><integer>5</integer></value></field>",
              "<a>1</a><item><n>1</n></item><item><n>2</n></item>");
    const XfaNode* a = form.Field("a");
    TXfaBindScriptHost host(form.dataRoot, form.Record(), 1, form.run);
    // Gives a braced list the type of a step vector, so the nested braces in the table below are
    // read as steps.
    auto steps = [](std::vector<TXfaSomStep> s) { return s; };
    // Indexes count from 0: item1 carries index 1 and picks the second item, whose n is 2.
    TXfaSomStep f{0, "f"}, item{0, "item"}, item1{0, "item", true, false, 0, 1}, n{0, "n"};
    // These two differ from item1 in their flags: all stands for "[*]", next for an index relative
    // to the current occurrence. The host resolves neither to a single node.
    TXfaSomStep all{0, "item", true, true}, next{0, "item", true, false, 1, 1};
    struct Case {
        const char* what;
        TXfaSomDescriptor d;
        bool resolves;
        TXfaValue value;
    };
    const std::vector<Case> cases = {
        {"$data alone is the data root", {"$data", false, "", {}}, true, XfaVNull()},
        {"$record walks from the root", {"$record", false, "", steps({f, item1, n})}, true, XfaVInt(2)},
        {"relative steps walk from the context", {"", false, "", steps({item1, n})}, true, XfaVInt(2)},
        {"one step finds a sibling field", {"", false, "", steps({{0, "lit"}})}, true, XfaVInt(5)},
        {"the node itself is its bound element", {}, true, XfaVInt(1)},
        {"[*] resolves to nothing", {"$data", false, "", steps({f, all, n})}, false, XfaVNull()},
        {"a relative index resolves to nothing", {"", false, "", steps({next, n})}, false, XfaVNull()},
        {"a class filter resolves to nothing", {"", true, "field", {}}, false, XfaVNull()},
        {"$form resolves to nothing", {"$form", false, "", steps({{0, "a"}})}, false, XfaVNull()},
        {"a missing element resolves to nothing",
         {"$data", false, "", steps({f, {0, "x"}})},
         false,
         XfaVNull()},
    };
    (void)item;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at a value that no case expects, so a call that left the handle untouched would
        // fail on either outcome.
        int handle = 7;
        EXPECT_EQ(host.ResolveSom(c.d, a, handle), c.resolves);
        if (!c.resolves) {
            // A failed resolve must also overwrite the handle with -1, so a caller cannot go on
            // using an older one.
            EXPECT_EQ(handle, -1);
            continue;
        }
        // A handle is an index into targets, and a successful resolve appends its entry at the
        // end.
        EXPECT_EQ(handle, static_cast<int>(host.targets.size()) - 1);
        // Only the bare $data case gets this far with that root. It is checked by the node it
        // points at, and its null in the table is not compared.
        if (c.d.root == "$data") {
            EXPECT_EQ(host.targets.back().dataNode, form.dataRoot);
            continue;
        }
        EXPECT_EQ(host.GetNodeValue(handle), c.value);
    }
    // The same reference twice gives two handles; bad handles read null and
    // take no writes.
    int h1 = -1, h2 = -1;
    // Asserted rather than expected, because the reads and writes below need valid handles.
    ASSERT_TRUE(host.ResolveSom({}, a, h1));
    ASSERT_TRUE(host.ResolveSom({}, a, h2));
    EXPECT_NE(h1, h2);
    host.SetNodeValue(-1, XfaVStr("x"));
    host.SetNodeValue(1000, XfaVStr("x"));
    EXPECT_EQ(host.GetNodeValue(1000), XfaVNull());
    // The node is bound, so the write goes through to the data element, where the number is stored
    // as the text "2.5".
    host.SetNodeValue(h1, XfaVFloat(2.5));
    EXPECT_EQ(form.Data("a"), "2.5");
    // Starts as true so that the false below can only come from the call: the host leaves Sum to
    // others and returns null.
    bool handled = true;
    EXPECT_EQ(host.CallBuiltin("Sum", {XfaVInt(1)}, handled), XfaVNull());
    EXPECT_FALSE(handled);

    // An unbound node's literal lives in the host only.
    const XfaNode* lit = form.Field("lit");
    // The data has no lit element, so this field is unbound and its value starts from the
    // template's literal 5.
    int l1 = -1, l2 = -1;
    ASSERT_TRUE(host.ResolveSom({}, lit, l1));
    EXPECT_EQ(host.GetNodeValue(l1), XfaVInt(5));
    host.SetNodeValue(l1, XfaVStr("new"));
    // A second handle to the same node sees "new", so the host keeps the changed value by node and
    // not by handle.
    ASSERT_TRUE(host.ResolveSom({}, lit, l2));
    EXPECT_EQ(host.GetNodeValue(l2), XfaVStr("new"));
    // The template keeps its own literal, so a script's write to an unbound field does not alter
    // the parsed form.
    EXPECT_EQ(XfaLiteralValueText(lit->value), "5");
}

// "[*]" hands every match to functions that take any number of arguments,
// wherever the call stands; elsewhere it still resolves to nothing.
TEST(XfaScriptHost, AllOccurrencesExpandIntoVariadicCalls) {
    // The fourth item has no price. It adds no argument at all, which is why Count below gives 3
    // and not 4.
    const std::string data =
        "<item><price>1.5</price></item><item><price>2.25</price></item>"
        "<item><price>3</price></item><item><other/></item>";
    struct Case {
        const char* script;
        TXfaValue value;
    };
    // The three prices add up to 6.75. Max takes 10 over the prices and Min takes 0.5, leaving
    // 9.5. Adding item[1], the second price of 2.25, gives 9. Concat joins 1.5, 2.25 and 3 with
    // nothing between them. Two loop passes, like the doubling function, give 13.5. With no match
    // at all Sum returns null instead of failing.
    const std::vector<Case> cases = {
        {"Sum(item[*].price)", XfaVFloat(6.75)},
        {"Count(item[*].price)", XfaVInt(3)},
        {"Max(item[*].price, 10) - Min(0.5, item[*].price)", XfaVFloat(9.5)},
        {"Sum($data.f.item[*].price) + Sum(item[1].price)", XfaVFloat(9)},
        {"Concat(\"[\", item[*].price, \"]\")", XfaVStr("[1.52.253]")},
        {"Sum(nothing[*].price)", XfaVNull()},
        {"var s = 0 for i = 1 upto 2 do s = s + Sum(item[*].price) endfor s", XfaVFloat(13.5)},
        {"func twice(x) do x * 2 endfunc if (1) then twice(Sum(item[*].price)) endif", XfaVFloat(13.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Form form(Calc("t", c.script), data);
        EXPECT_EQ(form.Calculate("t"), c.value);
    }
    // Abs takes a single argument, and in the other two the reference is an operand of a sum. Even
    // inside Sum it expands only when it is the whole argument, so all three throw.
    for (const char* script : {"Abs(item[*].price)", "item[*].price + 1", "Sum(item[*].price + 1)"}) {
        SCOPED_TRACE(script);
        Form form(Calc("t", script), data);
        EXPECT_THROW(form.Calculate("t"), EXfaFcError);
    }
}

TEST(XfaScriptHost, CalculateAndValidateThroughTheSeam) {
    Form form(Calc("fc", "b * 2") + "<field name=\"b\"><value><integer>21</integer></value></field>" +
                  "<field name=\"js\"><calculate><script contentType=\"application/x-javascript\">"
                  "this.rawValue = 7</script></calculate></field>" +
                  "<field name=\"jsbad\"><calculate><script contentType=\"application/x-javascript\">"
                  "throw 'no'</script></calculate></field>" +
                  Calc("blank", " \n ") + Calc("cycle", "cycle + 1") + Calc("bad", "1 +"),
              "<js>six</js><jsbad>fallback</jsbad><blank>data</blank>");
    // The field b has no data element, so the script reads its literal 21 and doubles it.
    EXPECT_EQ(form.Calculate("fc"), XfaVInt(42));
    EXPECT_EQ(form.Calculate("js"), XfaVInt(7));
    // Assigning rawValue in a calculate script also rewrites the bound element, which held "six".
    EXPECT_EQ(form.Data("js"), "7");
    // A JavaScript calculation that throws falls back to the field's data, whereas the FormCalc
    // syntax error at the end of this group reaches the caller as an exception.
    EXPECT_EQ(form.Calculate("jsbad"), XfaVStr("fallback"));
    // A script of nothing but white space still counts as a calculation and yields null; the
    // stored "data" is not used in its place.
    EXPECT_EQ(form.Calculate("blank"), XfaVNull());
    // Reading itself: 33 levels, the innermost null.
    EXPECT_EQ(form.Calculate("cycle"), XfaVInt(33));
    EXPECT_THROW(form.Calculate("bad"), EXfaFcError);

    // Validation marks boxes; a reference to missing data fails as a result.
    Form checked(
        "<field name=\"ok\" w=\"1in\" h=\"1in\"><validate><script>ok &gt; 5</script></validate></field>"
        "<field name=\"low\" w=\"1in\" h=\"1in\"><validate><script>low &gt; 5</script></validate></field>"
        "<field name=\"gone\" w=\"1in\" h=\"1in\"><validate><script>$data.none</script></validate></field>"
        "<field name=\"jsok\" w=\"1in\" h=\"1in\"><validate><script contentType=\"application/x-javascript\">"
        "this.rawValue == 9</script></validate></field>"
        "<field name=\"jsno\" w=\"1in\" h=\"1in\"><validate><script contentType=\"application/x-javascript\">"
        "throw 1</script></validate></field>",
        "<ok>9</ok><low>4</low><jsok>9</jsok>");
    // The layout runs the validate scripts and returns normally even though two of them fail with
    // an error.
    const TXfaLayoutBox page =
        XfaLayoutPositioned(checked.root.get(), checked.data.get(), 612, 792, checked.run);
    std::vector<std::pair<std::string, bool>> marks;
    for (const TXfaLayoutBox& box : page.children) marks.emplace_back(box.node->name, box.invalid);
    // The value 4 is not above 5, so low is marked by its result, while gone and jsno are marked
    // because their scripts fail. Boxes are compared in the order of the template's fields.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"ok", false}, {"low", true}, {"gone", true}, {"jsok", false}, {"jsno", true}};
    EXPECT_EQ(marks, expected);
}

// A template nested far deeper than any call stack takes runs its pass.
TEST(XfaScriptHost, DeepTemplatesRunWithoutRecursion) {
    std::string body;
    const int depth = 9990;
    // With bind set to none the nested subforms ask for no data of their own, and the script
    // reaches its element by an absolute path that the depth does not affect.
    for (int i = 0; i < depth; ++i) body += "<subform name=\"s\" bind=\"none\">";
    body += "<field name=\"a\">" + Init("activity=\"initialize\"", "$data.f.a = \"deep\"") + "</field>";
    for (int i = 0; i < depth; ++i) body += "</subform>";
    Form form(body, "<a/>");
    // Parsing has to cope with the depth first; without a tree the pass below would show nothing.
    ASSERT_TRUE(form.root);
    XfaRunInitializeScripts(form.root.get(), form.data.get(), form.run);
    EXPECT_EQ(form.Data("a"), "deep");
}

}  // namespace
}  // namespace zorva
