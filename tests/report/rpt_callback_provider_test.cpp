/*
 * Runs the engine's wrapper around a table of host callbacks against a host made of a Script and a
 * few free functions. A test scripts the results, opens a cursor through OpenScript, then checks
 * what the cursor answers and what the callbacks recorded. The Script's address is both the user
 * pointer and the cursor handle, so it has to outlive the cursor, whose release still counts a
 * close in it. Opening already asks for the schema, so open and schema results must be scripted
 * before that call.
 */
#include "report/rpt_callback_provider.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "report/report_support.h"
#include "report/rpt_error.h"

namespace {

using namespace zorva;
using rpttest::ExpectDataError;
using rpttest::Show;

// A scripted host cursor. The cursor handle handed to the engine is the
// script itself, so every callback can read and record through it.
struct Script {
    int32_t openResult = 0;
    bool setHandle = true;
    // The count the host claims, kept apart from the size of fields so that a test can claim more
    // or fewer than it fills.
    int32_t schemaResult = 2;
    std::vector<ZorvaRptField> fields = {{"Id", ZORVA_RPT_INT}, {"Name", ZORVA_RPT_STRING}};
    std::vector<int32_t> fetches = {1, 0};  // one result per call, the last repeats
    int32_t getvalResult = 0;
    int32_t rewindResult = 0;
    // What the engine handed over.
    std::string source, query;
    std::vector<std::string> params;
    bool paramsNull = false;
    int32_t capacity = 0;
    // Starts false, so a schema query that never came fails the check too.
    bool bufferWasZero = false;
    int32_t lastColumn = -1;
    size_t fetchCalls = 0;
    int closes = 0;
    // A writable array, because a test overwrites it after GetVal has handed out its address.
    char text[16] = "host text";
};

int32_t Open(void* user, const char* source, const char* query, const ZorvaRptCParam* params, int32_t count,
             void** cursor) {
    auto& s = *static_cast<Script*>(user);
    s.source = source;
    s.query = query;
    s.paramsNull = params == nullptr;
    for (int32_t i = 0; i < count; ++i) {
        // Every slot is written out whatever the kind, so a value left in the wrong one shows. The
        // float 2.5 becomes "3,0,0,2.500000,(null)".
        const ZorvaRptCValue& v = params[i].value;
        s.params.push_back(std::string(params[i].name) + "=" + std::to_string(v.kind) + "," +
                           std::to_string(v.b) + "," + std::to_string(v.i) + "," + std::to_string(v.d) + "," +
                           (v.s ? v.s : "(null)"));
    }
    // The handle is set even when openResult is negative, which lets a test see that a failed open
    // is not closed.
    if (s.setHandle) *cursor = &s;
    return s.openResult;
}

int32_t Schema(void* cursor, ZorvaRptField* fields, int32_t capacity) {
    auto& s = *static_cast<Script*>(cursor);
    s.capacity = capacity;
    const ZorvaRptField zero{};
    s.bufferWasZero = true;
    for (int32_t i = 0; i < capacity; ++i)
        if (std::memcmp(&fields[i], &zero, sizeof zero) != 0) s.bufferWasZero = false;
    for (size_t i = 0; i < s.fields.size() && i < static_cast<size_t>(capacity); ++i) fields[i] = s.fields[i];
    return s.schemaResult;
}

int32_t Fetch(void* cursor) {
    auto& s = *static_cast<Script*>(cursor);
    // The counter moves on past the end while the index stops at the last entry: with {1, 0} three
    // calls return 1, 0, 0. The list must hold at least one result, since the first call reads
    // index 0 whatever its size.
    const size_t at = std::min(s.fetchCalls++, s.fetches.size() - 1);
    return s.fetches[at];
}

// Writes only the slots a column needs and leaves the rest as the engine passed them. Columns 2
// and 99 therefore rely on the record arriving cleared to come out as empty text and null.
int32_t GetVal(void* cursor, int32_t column, ZorvaRptCValue* value) {
    auto& s = *static_cast<Script*>(cursor);
    s.lastColumn = column;
    switch (column) {
        case 0:
            value->kind = ZORVA_RPT_INT;
            value->i = 42;
            break;
        case 1:
            value->kind = ZORVA_RPT_STRING;
            value->s = s.text;
            break;
        case 2:
            value->kind = ZORVA_RPT_STRING;  // a null text is the empty string
            break;
        case 3:
            value->kind = ZORVA_RPT_DATE;
            value->d = 45292.5;
            break;
        case 4:
            value->kind = 77;  // unknown kinds are null
            value->i = 5;
            break;
        default:
            break;  // untouched: null
    }
    return s.getvalResult;
}

int32_t Rewind(void* cursor) {
    auto& s = *static_cast<Script*>(cursor);
    s.fetchCalls = 0;
    return s.rewindResult;
}

void Close(void* cursor) { ++static_cast<Script*>(cursor)->closes; }

// These two slots are the ones the engine can do without: no rewind makes the cursor forward-only,
// and no close means nothing is called on release.
ZorvaRptProviderVTable Table(bool withRewind = true, bool withClose = true) {
    ZorvaRptProviderVTable t{};
    t.open = Open;
    t.schema = Schema;
    t.fetch = Fetch;
    t.getval = GetVal;
    t.rewind = withRewind ? Rewind : nullptr;
    t.close = withClose ? Close : nullptr;
    return t;
}

// The provider is a local and is gone when this returns, so the cursor has to work without it.
IPtr<IRptCursor> OpenScript(Script& s, const ZorvaRptProviderVTable& table = Table(),
                            const std::vector<TRptParam>& params = {}) {
    TRptCallbackProvider provider("Host", table, &s);
    return provider.Open("the source", "the query", params);
}

TEST(RptCallbackProvider, OpenHandsOverTextsAndParameterRecords) {
    Script s;
    {
        IPtr<IRptCursor> cursor = OpenScript(s, Table(),
                                             {{"Who", RVStr("Ann")},
                                              {"N", RVInt(-7)},
                                              {"F", RVFloat(2.5)},
                                              {"B", RVBool(true)},
                                              {"Nothing", RVNull()}});
        EXPECT_EQ(s.source, "the source");
        EXPECT_EQ(s.query, "the query");
        const std::vector<std::string> expected = {
            "Who=5,0,0,0.000000,Ann",  "N=2,0,-7,0.000000,(null)",      "F=3,0,0,2.500000,(null)",
            "B=1,1,0,0.000000,(null)", "Nothing=0,0,0,0.000000,(null)",
        };
        EXPECT_EQ(s.params, expected);
        EXPECT_EQ(s.capacity, 256);
        EXPECT_TRUE(s.bufferWasZero);
    }
    // With no parameters the host gets a null pointer and a count of zero, not a pointer to an
    // empty array.
    Script bare;
    OpenScript(bare);
    EXPECT_TRUE(bare.paramsNull);
    EXPECT_TRUE(bare.params.empty());
}

TEST(RptCallbackProvider, SchemaRecordsBecomeFieldDefinitions) {
    ZorvaRptField full{};
    std::memset(full.name, 'x', sizeof full.name);  // no terminating zero
    full.kind = ZORVA_RPT_FLOAT;
    ZorvaRptField longest{};
    // Only the first 63 bytes are set; the rest stays zero and so does the kind, hence ":0" in the
    // expected text.
    std::memset(longest.name, 'y', 63);
    struct Case {
        const char* what;
        int32_t result;
        std::vector<ZorvaRptField> fields;
        size_t count;
        std::vector<std::string> expected;  // "name:kind" of the first fields
    };
    std::vector<ZorvaRptField> many(256);
    for (size_t i = 0; i < many.size(); ++i) {
        std::snprintf(many[i].name, sizeof many[i].name, "f%zu", i);
        many[i].kind = ZORVA_RPT_BOOL;
    }
    const Case cases[] = {
        {"kinds 0 to 4 stay, others are strings",
         5,
         {{"a", 0}, {"b", 4}, {"c", 9}, {"d", -1}, {"\xC3\xA9t\xC3\xA9", 5}},
         5,
         {"a:0", "b:4", "c:5", "d:5", "\xC3\xA9t\xC3\xA9:5"}},
        {"a count above the capacity is capped", 300, many, 256, {"f0:1", "f1:1"}},
        {"no fields", 0, {{"ignored", 2}}, 0, {}},
        {"fewer than filled", 1, {{"a", 2}, {"b", 2}}, 1, {"a:2"}},
        {"an unterminated name is read as 63 bytes", 1, {full}, 1, {std::string(63, 'x') + ":3"}},
        {"a name of 63 bytes is read whole", 1, {longest}, 1, {std::string(63, 'y') + ":0"}},
    };
    for (const Case& c : cases) {
        Script s;
        s.schemaResult = c.result;
        s.fields = c.fields;
        // The vector is kept by value because the temporary cursor is released at the end of this
        // statement.
        const std::vector<TRptFieldDef> schema = OpenScript(s)->Schema();
        ASSERT_EQ(schema.size(), c.count) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(schema[i].name + ":" + std::to_string(schema[i].kind), c.expected[i]) << c.what;
        // The host claims 300 here, so the last name shows that the cap still leaves all 256 slots
        // readable.
        if (c.count == 256) {
            EXPECT_EQ(schema[255].name, "f255");
        }
    }
}

TEST(RptCallbackProvider, FetchAndValues) {
    Script s;
    s.fetches = {1, 5, 0};  // any positive result is a row
    IPtr<IRptCursor> cursor = OpenScript(s);
    EXPECT_TRUE(cursor->Fetch());
    EXPECT_EQ(Show(cursor->GetValue(0)), "int:42");
    EXPECT_EQ(Show(cursor->GetValue(1)), "str:[host text]");
    EXPECT_EQ(Show(cursor->GetValue(2)), "str:[]");
    EXPECT_EQ(Show(cursor->GetValue(3)), "date:45292.500000");
    EXPECT_EQ(Show(cursor->GetValue(4)), "null");
    EXPECT_EQ(Show(cursor->GetValue(99)), "null");
    EXPECT_EQ(s.lastColumn, 99);  // passed to the host unchecked
    EXPECT_TRUE(cursor->Fetch());
    // The text is copied at once: the host may reuse its buffer.
    const TRptValue kept = cursor->GetValue(1);
    std::strcpy(s.text, "changed");
    EXPECT_EQ(kept.text, "host text");
    EXPECT_FALSE(cursor->Fetch());
}

TEST(RptCallbackProvider, HostFailuresRaiseDataErrors) {
    struct Case {
        const char* what;
        void (*setup)(Script&);
        // Null where the open itself must throw, since act is then never reached.
        void (*act)(IRptCursor&);
        int32_t code;
        const char* message;
    };
    const Case cases[] = {
        {"open negative", [](Script& s) { s.openResult = -3; }, nullptr, 4002,
         "Callback provider \"Host\" open failed (-3)"},
        {"open without a cursor", [](Script& s) { s.setHandle = false; }, nullptr, 4002,
         "Callback provider \"Host\" open failed (0)"},
        {"schema negative", [](Script& s) { s.schemaResult = -1; }, nullptr, 4002,
         "Callback provider schema query failed"},
        {"fetch negative", [](Script& s) { s.fetches = {-2}; }, [](IRptCursor& c) { c.Fetch(); }, 4002,
         "Callback provider fetch failed (-2)"},
        {"getval negative", [](Script& s) { s.getvalResult = -1; }, [](IRptCursor& c) { c.GetValue(7); },
         4004, "Callback provider getval failed for field 7"},
        {"rewind negative", [](Script& s) { s.rewindResult = -4; }, [](IRptCursor& c) { c.Rewind(); }, 4007,
         "Provider rewind failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Script s;
        c.setup(s);
        ExpectDataError(
            [&] {
                // The cursor lives inside the lambda, so unwinding releases it before closes is
                // read. In the schema case no cursor reaches the caller, yet the handle the host
                // gave is still closed once.
                IPtr<IRptCursor> cursor = OpenScript(s);
                c.act(*cursor);
            },
            c.code, c.message);
        // Whatever failed, a cursor the host opened is closed exactly once.
        EXPECT_EQ(s.closes, s.setHandle && s.openResult >= 0 ? 1 : 0);
    }
}

TEST(RptCallbackProvider, RewindNeedsItsSlot) {
    Script s;
    s.fetches = {1, 1, 0};
    IPtr<IRptCursor> cursor = OpenScript(s);
    EXPECT_TRUE(cursor->CanRewind());
    EXPECT_TRUE(cursor->Fetch());
    EXPECT_TRUE(cursor->Fetch());
    cursor->Rewind();
    // The two fetches had raised the counter to 2, so zero proves that the host's rewind ran.
    EXPECT_EQ(s.fetchCalls, 0u);

    Script forward;
    IPtr<IRptCursor> once = OpenScript(forward, Table(false));
    EXPECT_FALSE(once->CanRewind());
    // The missing slot is reported as an error with the code of a failed host rewind, 4007, rather
    // than called.
    ExpectDataError([&] { once->Rewind(); }, 4007,
                    "Provider cursor is forward-only (binding layer should have spooled it)");
}

TEST(RptCallbackProvider, CloseRunsOnceWhenTheLastReferenceGoes) {
    Script s;
    {
        IPtr<IRptCursor> cursor = OpenScript(s);
        IPtr<IRptCursor> copy = cursor;
        cursor = nullptr;
        EXPECT_EQ(s.closes, 0);
        copy->Fetch();
    }
    EXPECT_EQ(s.closes, 1);

    // The provider keeps its own copy of the table.
    Script t;
    ZorvaRptProviderVTable table = Table();
    TRptCallbackProvider provider("Host", table, &t);
    // A provider that still pointed at the caller's table would now find null callbacks.
    std::memset(&table, 0, sizeof table);
    EXPECT_EQ(provider.ProviderName(), "Host");
    // The cursor is a temporary that dies at the end of this statement, so the close is already
    // counted at the next check.
    provider.Open("", "", {})->Fetch();
    EXPECT_EQ(t.closes, 1);

    Script none;
    OpenScript(none, Table(true, false))->Fetch();
    EXPECT_EQ(none.closes, 0);
}

}  // namespace
