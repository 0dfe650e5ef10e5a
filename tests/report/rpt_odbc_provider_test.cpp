/*
 * Checks the ODBC parts of the report that work without a live connection; Open itself must fail
 * with one fixed data error. The helpers cover the way of a query: named parameters become
 * question marks, values become bind records, fetched columns become report values, and operation
 * numbers become error codes. The connection pool is tried on its own and through the provider,
 * with objects that count themselves. That count is shared by the pool tests, so they set it to
 * zero before they start.
 */
#include "report/rpt_odbc_provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "report/report_support.h"
#include "report/rpt_error.h"

namespace {

using namespace zorva;
using rpttest::ExpectDataError;

// 2024-02-29 13:45:30.250 as a date serial, from python3:
// (date(2024,2,29) - date(1899,12,30)).days + (13*3600 + 45*60 + 30.25) / 86400
constexpr double kLeapDayAfternoon = 45351.573266782405;

TEST(OdbcProvider, OpenAlwaysFailsWithoutARuntime) {
    const std::string message =
        "ODBC runtime is not available on this system (live ODBC binding is not yet implemented on "
        "non-Windows platforms)";
    IPtr<TRptOdbcProvider> provider(new TRptOdbcProvider());
    EXPECT_EQ(provider->ProviderName(), "odbc");
    EXPECT_FALSE(RptOdbcAvailable());
    struct Case {
        const char* source;
        const char* query;
        std::vector<TRptParam> params;
    };
    // An empty source, a plausible one and malformed bytes with an open quote must all give the
    // same error: the missing runtime is reported, not the state of the input.
    const Case cases[] = {
        {"", "", {}},
        {"DSN=sales;UID=x", "select * from t where id = :id", {{"id", RVInt(1)}}},
        {"\xff\xfe", "\"unterminated", {}},
    };
    for (const Case& c : cases)
        ExpectDataError([&] { provider->Open(c.source, c.query, c.params); }, 4002, message);
    // Neither counter moves, so a failed Open leaves no trace in the pool's statistics.
    EXPECT_EQ(provider->PoolCreated(), 0);
    EXPECT_EQ(provider->PoolReused(), 0);
}

TEST(OdbcTypes, SqlTypeCodesMapToValueKinds) {
    struct Case {
        int32_t sqlType;
        TRptValueKind kind;
    };
    // Codes without a kind of their own, such as 0 and 9, fall back to text. Dates, times and
    // timestamps (91 to 93) share the date kind.
    const Case cases[] = {
        {2, kRptVFloat}, {3, kRptVFloat}, {6, kRptVFloat}, {7, kRptVFloat}, {8, kRptVFloat},
        {4, kRptVInt},   {5, kRptVInt},   {-6, kRptVInt},  {-5, kRptVInt},  {91, kRptVDate},
        {92, kRptVDate}, {93, kRptVDate}, {-7, kRptVBool}, {1, kRptVStr},   {12, kRptVStr},
        {-9, kRptVStr},  {-1, kRptVStr},  {0, kRptVStr},   {9, kRptVStr},   {-8, kRptVStr},
    };
    for (const Case& c : cases) EXPECT_EQ(RptOdbcSqlTypeToKind(c.sqlType), c.kind) << c.sqlType;
}

TEST(OdbcBind, EachValueKindGetsItsBindRecord) {
    // Expected records: bufferType, sqlType, digits, valueField, size, indicator.
    struct Case {
        const char* what;
        TRptValue value;
        // valueField tells which member carries the value: 1 is intValue, 2 and 3 are realValue, 4
        // the timestamp fields, 5 the text, and 0 none, for null.
        int32_t bufferType, sqlType, digits, valueField;
        // For text the size is the bytes plus one for the terminator: eight bytes give 9, and
        // empty text gives 1. The indicator is -1 for null and -3 for text that ends at its
        // terminator.
        int64_t size, indicator;
        int32_t intValue;
        double realValue;
        std::string text;
    };
    // Whole numbers are bound as 32-bit integers while they fit. 2147483648 is the first that does
    // not and goes out as a double, which holds it exactly, so the comparison of realValue can be
    // exact.
    const Case cases[] = {
        {"null", RVNull(), -8, -9, 0, 0, 1, -1, 0, 0.0, ""},
        {"true", RVBool(true), -16, 4, 0, 1, 0, 0, 1, 0.0, ""},
        {"false", RVBool(false), -16, 4, 0, 1, 0, 0, 0, 0.0, ""},
        {"-5", RVInt(-5), -16, 4, 0, 1, 0, 0, -5, 0.0, ""},
        {"int32 min", RVInt(-2147483648LL), -16, 4, 0, 1, 0, 0, INT32_MIN, 0.0, ""},
        {"int32 max + 1", RVInt(2147483648LL), 8, 8, 0, 2, 0, 0, 0, 2147483648.0, ""},
        {"3,000,000,000", RVInt(3000000000LL), 8, 8, 0, 2, 0, 0, 0, 3000000000.0, ""},
        {"float", RVFloat(-2.5), 8, 8, 0, 3, 0, 0, 0, -2.5, ""},
        // "Żółć" is eight UTF-8 bytes (python3: len('Żółć'.encode())).
        {"text", RVStr("\xC5\xBB\xC3\xB3\xC5\x82\xC4\x87"), -8, -9, 0, 5, 9, -3, 0, 0.0,
         "\xC5\xBB\xC3\xB3\xC5\x82\xC4\x87"},
        {"empty text", RVStr(""), -8, -9, 0, 5, 1, -3, 0, 0.0, ""},
    };
    for (const Case& c : cases) {
        const TRptOdbcBind b = RptOdbcPrepareBind(c.value);
        EXPECT_EQ(b.bufferType, c.bufferType) << c.what;
        EXPECT_EQ(b.sqlType, c.sqlType) << c.what;
        EXPECT_EQ(b.digits, c.digits) << c.what;
        EXPECT_EQ(b.valueField, c.valueField) << c.what;
        EXPECT_EQ(b.size, c.size) << c.what;
        EXPECT_EQ(b.indicator, c.indicator) << c.what;
        EXPECT_EQ(b.intValue, c.intValue) << c.what;
        EXPECT_EQ(b.realValue, c.realValue) << c.what;
        EXPECT_EQ(b.text, c.text) << c.what;
        // The timestamp fields belong to dates; for the kinds in this table they must stay zero.
        EXPECT_EQ(b.year + b.month + b.day + b.hour + b.minute + b.second + b.fraction, 0) << c.what;
    }

    // The fraction is in nanoseconds, so 0.250 s is 250000000. A double of this size resolves
    // roughly 0.6 microseconds, so the exact result needs rounding to the three digits bound. Size
    // 23 is the length of "2024-02-29 13:45:30.250".
    const TRptOdbcBind d = RptOdbcPrepareBind(RVDate(kLeapDayAfternoon));
    EXPECT_EQ(d.bufferType, 93);
    EXPECT_EQ(d.sqlType, 93);
    EXPECT_EQ(d.digits, 3);
    EXPECT_EQ(d.valueField, 4);
    EXPECT_EQ(d.size, 23);
    EXPECT_EQ(d.indicator, 0);
    const int got[] = {d.year, d.month, d.day, d.hour, d.minute, d.second, d.fraction};
    const int want[] = {2024, 2, 29, 13, 45, 30, 250000000};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(got[i], want[i]) << "timestamp field " << i;
}

TEST(OdbcConvert, FetchedColumnsBecomeValues) {
    SQL_TIMESTAMP_STRUCT leapDay;
    leapDay.year = 2024;
    leapDay.month = 2;
    leapDay.day = 29;
    leapDay.hour = 13;
    leapDay.minute = 45;
    leapDay.second = 30;
    leapDay.fraction = 250000000;
    SQL_TIMESTAMP_STRUCT badTime = leapDay;
    badTime.hour = 25;  // rejected: the date alone remains
    SQL_TIMESTAMP_STRUCT beforeEpoch{};
    // The braces zero the fields not set below: minute, second and fraction. leapDay has no
    // braces, but it sets all seven.
    beforeEpoch.year = 1899;
    beforeEpoch.month = 12;
    beforeEpoch.day = 29;
    beforeEpoch.hour = 6;

    struct Case {
        const char* what;
        TRptValue got;
        TRptValue want;
    };
    // An indicator of -1 gives null whatever the value beside it. Integers keep 64 bits on the way
    // in, so 3,000,000,000 stays an integer here although binding sends it as a double.
    const Case cases[] = {
        {"null int", RptOdbcConvertInt(5, -1), RVNull()},
        {"null float", RptOdbcConvertFloat(1.5, -1), RVNull()},
        {"null bit", RptOdbcConvertBit(1, -1), RVNull()},
        {"null timestamp", RptOdbcConvertTimestamp(leapDay, -1), RVNull()},
        {"null text", RptOdbcConvertStr(u"x", -1), RVNull()},
        {"3,000,000,000", RptOdbcConvertInt(3000000000LL, 8), RVInt(3000000000LL)},
        {"float", RptOdbcConvertFloat(-0.125, 8), RVFloat(-0.125)},
        {"bit 0", RptOdbcConvertBit(0, 1), RVBool(false)},
        {"bit 2", RptOdbcConvertBit(2, 1), RVBool(true)},
        {"wide text", RptOdbcConvertStr(u"\u017B\u00F3\u0142\u0107", 8),
         RVStr("\xC5\xBB\xC3\xB3\xC5\x82\xC4\x87")},
        {"empty text", RptOdbcConvertStr(u"", 0), RVStr("")},
        // (date(2024,2,29) - date(1899,12,30)).days
        {"invalid time", RptOdbcConvertTimestamp(badTime, 16), RVDate(45351.0)},
        // 1899-12-29 06:00 is -1.25: before the epoch the time counts away from zero.
        {"before epoch", RptOdbcConvertTimestamp(beforeEpoch, 16), RVDate(-1.25)},
    };
    // The text from Show names the kind as well as the value, so an integer in place of a float
    // would be noticed.
    for (const Case& c : cases) EXPECT_EQ(rpttest::Show(c.got), rpttest::Show(c.want)) << c.what;

    const TRptValue ts = RptOdbcConvertTimestamp(leapDay, 16);
    EXPECT_EQ(ts.kind, kRptVDate);
    EXPECT_NEAR(ts.number, kLeapDayAfternoon, 1e-9);  // well below a millisecond (1.2e-8 days)
}

TEST(OdbcErrors, OperationIndexMapsToErrorCode) {
    // Indexed by operation number, 0 to 16. The order is part of the contract: an operation
    // inserted in the middle would shift the codes after it.
    const int32_t want[17] = {4002, 4002, 4002, 4002, 4003, 4003, 4003, 4005, 4005,
                              4005, 4005, 4005, 4002, 4003, 4004, 4006, 4007};
    for (int32_t op = 0; op < 17; ++op) EXPECT_EQ(RptOdbcOpErrorCode(op), want[op]) << op;
    // Both neighbours of the valid range and both extremes of the type, so a check of the upper
    // bound alone would not pass.
    for (int32_t op : {17, -1, INT32_MIN, INT32_MAX}) EXPECT_EQ(RptOdbcOpErrorCode(op), 9999) << op;
}

// Counts live connection objects so tests see what the pool destroys.
struct Conn : TRptPoolObj {
    static inline int live = 0;
    Conn() { ++live; }
    // The pool deletes through the base pointer, so the count is right only because the base
    // destructor is virtual.
    ~Conn() override { --live; }
};

// Factory for the pool; user points to an int that counts the calls, which separates new objects
// from reused ones.
TRptPoolObj* MakeConn(void* user) {
    ++*static_cast<int*>(user);
    return new Conn();
}

TEST(OdbcPool, KeepsFourIdlePerKeyAndHandsThemBack) {
    Conn::live = 0;
    int factoryCalls = 0;
    {
        TRptConnPool pool(4);
        std::vector<TRptPoolObj*> held;
        for (int i = 0; i < 5; ++i) held.push_back(new Conn());
        for (TRptPoolObj* o : held) pool.Release("DSN=a", o);
        EXPECT_EQ(pool.IdleCount(), 4);
        EXPECT_EQ(Conn::live, 4);           // the fifth was destroyed
        pool.Release("DSN=b", new Conn());  // another key has its own limit
        pool.Release("DSN=a", nullptr);
        // Four under "DSN=a" and one under "DSN=b"; the null release added nothing.
        EXPECT_EQ(pool.IdleCount(), 5);

        bool reused = false;
        TRptPoolObj* got = pool.Acquire("dsn=A", &MakeConn, &factoryCalls, reused);
        EXPECT_TRUE(reused);
        EXPECT_EQ(factoryCalls, 0);
        // The search stops after four entries because the fifth object is already destroyed. Which
        // of the four comes back is left open.
        EXPECT_NE(std::find(held.begin(), held.begin() + 4, got), held.begin() + 4);
        EXPECT_EQ(pool.Reused(), 1);
        EXPECT_EQ(pool.Created(), 0);
        EXPECT_EQ(pool.IdleCount(), 4);

        TRptPoolObj* fresh = pool.Acquire("DSN=c", &MakeConn, &factoryCalls, reused);
        EXPECT_FALSE(reused);
        EXPECT_NE(fresh, nullptr);
        EXPECT_EQ(factoryCalls, 1);
        EXPECT_EQ(pool.Created(), 1);
        // Without a factory the result is null, yet the request still counts as created, which
        // takes the counter from 1 to 2.
        EXPECT_EQ(pool.Acquire("DSN=d", nullptr, nullptr, reused), nullptr);
        EXPECT_EQ(pool.Created(), 2);

        pool.Discard(fresh);
        pool.Discard(nullptr);
        pool.Release("DSN=a", got);
        // Five were alive after the releases, the factory made a sixth, and Discard destroyed that
        // one. The object in got was alive throughout and fits back in as the fourth idle one of
        // its key.
        EXPECT_EQ(Conn::live, 5);
        pool.Clear();
        EXPECT_EQ(Conn::live, 0);
        EXPECT_EQ(pool.IdleCount(), 0);
        // Clear empties the pool without closing it, so a later release is kept as usual.
        pool.Release("DSN=a", new Conn());
        EXPECT_EQ(Conn::live, 1);
    }
    EXPECT_EQ(Conn::live, 0);  // the destructor frees what stays idle
}

TEST(OdbcPool, ProviderPoolReusesReleasedConnections) {
    Conn::live = 0;
    int factoryCalls = 0;
    {
        IPtr<TRptOdbcProvider> provider(new TRptOdbcProvider());
        bool reused = false;
        TRptPoolObj* c = provider->Pool().Acquire("DSN=a", &MakeConn, &factoryCalls, reused);
        provider->Pool().Release("DSN=a", c);
        EXPECT_EQ(provider->Pool().Acquire("dsn=a", &MakeConn, &factoryCalls, reused), c);
        EXPECT_EQ(provider->PoolCreated(), 1);
        EXPECT_EQ(provider->PoolReused(), 1);
        provider->Pool().Release("DSN=a", c);
        // With c already idle, these four make five under one key, since case is folded. The
        // provider's pool keeps four as well, so one is destroyed.
        for (int i = 0; i < 4; ++i) provider->Pool().Release("dsn=A", new Conn());
        EXPECT_EQ(Conn::live, 4);
    }
    EXPECT_EQ(Conn::live, 0);
}

TEST(OdbcQuery, NamedParametersBecomePositional) {
    struct Case {
        const char* query;
        const char* sql;
        std::vector<std::string> names;
    };
    // A name starts with a letter or underscore, and digits may follow, so :9 stays as it is. In
    // "a::b" the first colon starts no name and is copied, while the second gives the question
    // mark. A doubled quote closes and opens again, so :a after it is replaced, whereas an
    // unclosed quote protects the rest. A repeated name is listed again, one entry for each
    // question mark.
    const Case cases[] = {
        {"select * from t where a = :id and b = ':x' and c = :id2",
         "select * from t where a = ? and b = ':x' and c = ?",
         {"id", "id2"}},
        {"a::b", "a:?", {"b"}},
        {"a = :", "a = :", {}},
        {"x = :_p1 or y = :_p1 or z = \":q\"", "x = ? or y = ? or z = \":q\"", {"_p1", "_p1"}},
        {"t = '12:30' and u = :9", "t = '12:30' and u = :9", {}},
        {"it''s :a", "it''s ?", {"a"}},
        {"open ':quote and :b", "open ':quote and :b", {}},
        {":A1b_2+1", "?+1", {"A1b_2"}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        // Both outputs start with old content to show that the function replaces it and does not
        // append, even for an empty query.
        std::string sql = "stale";
        std::vector<std::string> names{"stale"};
        ParseQueryParams(c.query, sql, names);
        EXPECT_EQ(sql, c.sql) << c.query;
        EXPECT_EQ(names, c.names) << c.query;
    }
}

}  // namespace
