#pragma once

// The built-in provider "odbc". No database runtime is bound on this system,
// so opening always fails; the pieces a live binding builds on (a keyed pool
// of connection objects, named-parameter rewriting, type mapping, parameter
// bind records and fetched-value conversion) are complete and callable.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "report/rpt_provider.h"

namespace zorva {

// Type codes and indicator values of the database call interface, with the
// values it defines (kept as constants, not macros, so no driver header is needed).
inline constexpr int32_t kSqlNumeric = 2;
inline constexpr int32_t kSqlDecimal = 3;
inline constexpr int32_t kSqlInteger = 4;
inline constexpr int32_t kSqlSmallInt = 5;
inline constexpr int32_t kSqlFloat = 6;
inline constexpr int32_t kSqlReal = 7;
inline constexpr int32_t kSqlDouble = 8;
inline constexpr int32_t kSqlTinyInt = -6;
inline constexpr int32_t kSqlBigInt = -5;
inline constexpr int32_t kSqlBit = -7;
inline constexpr int32_t kSqlTypeDate = 91;
inline constexpr int32_t kSqlTypeTime = 92;
inline constexpr int32_t kSqlTypeTimestamp = 93;
inline constexpr int32_t kSqlWVarChar = -9;
inline constexpr int32_t kSqlCWChar = -8;
inline constexpr int32_t kSqlCSLong = -16;
inline constexpr int32_t kSqlCDouble = 8;
inline constexpr int32_t kSqlCTypeTimestamp = 93;
inline constexpr int64_t kSqlNullData = -1;
inline constexpr int64_t kSqlNts = -3;

struct SQL_TIMESTAMP_STRUCT {
    int16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint32_t fraction = 0;  // nanoseconds
};

// A pooled connection; the pool destroys the objects it does not keep.
class TRptPoolObj {
public:
    virtual ~TRptPoolObj() = default;
};

using TRptPoolFactory = TRptPoolObj* (*)(void* user);

// Idle connection objects by key (compared ASCII case-insensitively), at most
// maxPerKey idle per key. An acquired object is the caller's until Release or
// Discard.
class TRptConnPool {
public:
    struct TEntry {
        std::string key;
        TRptPoolObj* object = nullptr;
    };

    explicit TRptConnPool(int32_t maxPerKey);
    TRptConnPool(const TRptConnPool&) = delete;
    TRptConnPool& operator=(const TRptConnPool&) = delete;
    ~TRptConnPool();

    // An idle object of the key, else what the factory makes (maybe null);
    // the factory runs outside the lock.
    TRptPoolObj* Acquire(const std::string& key, TRptPoolFactory factory, void* user, bool& reused);
    // Keeps the object idle, or destroys it when the key already has
    // maxPerKey idle objects. Null does nothing.
    void Release(const std::string& key, TRptPoolObj* object);
    // Destroys the object without touching the pool.
    void Discard(TRptPoolObj* object);
    // Destroys every idle object.
    void Clear();

    int32_t Created();
    int32_t Reused();
    int32_t IdleCount();

private:
    std::mutex mutex_;
    std::vector<TEntry> entries_;
    int32_t idle_ = 0;
    int32_t maxPerKey_;
    int32_t created_ = 0;
    int32_t reused_ = 0;
};

class TRptOdbcProvider : public IRptDataProvider {
public:
    TRptOdbcProvider();
    std::string ProviderName() override;
    // Always raises 4002: no database runtime is bound.
    IPtr<IRptCursor> Open(const std::string& source, const std::string& query,
                          const std::vector<TRptParam>& params) override;
    int32_t PoolCreated();
    int32_t PoolReused();
    TRptConnPool& Pool() { return pool_; }

private:
    TRptConnPool pool_;
};

bool RptOdbcAvailable();

// Rewrites ":name" placeholders outside quoted literals into "?" and lists
// the names in query order, once per occurrence.
void ParseQueryParams(const std::string& query, std::string& sql, std::vector<std::string>& names);

TRptValueKind RptOdbcSqlTypeToKind(int32_t sqlType);

// How one query parameter is bound. Fields a kind does not use are 0 or empty.
struct TRptOdbcBind {
    int32_t bufferType = 0;
    int32_t sqlType = 0;
    int32_t digits = 0;
    // 0 none, 1 intValue, 2 realValue holding an integer, 3 realValue,
    // 4 the timestamp fields, 5 text.
    int32_t valueField = 0;
    int64_t size = 0;
    int64_t indicator = 0;
    int32_t intValue = 0;
    double realValue = 0.0;
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t fraction = 0;  // nanoseconds
    std::string text;      // UTF-8
};

TRptOdbcBind RptOdbcPrepareBind(const TRptValue& value);

// Fetched column data; an indicator of kSqlNullData gives null.
TRptValue RptOdbcConvertInt(int64_t value, int64_t indicator);
TRptValue RptOdbcConvertFloat(double value, int64_t indicator);
TRptValue RptOdbcConvertBit(uint8_t byte, int64_t indicator);
TRptValue RptOdbcConvertTimestamp(const SQL_TIMESTAMP_STRUCT& timestamp, int64_t indicator);
// Columns are fetched as wide characters; the value is their UTF-8 text.
TRptValue RptOdbcConvertStr(std::u16string_view text, int64_t indicator);

// The error code for a failing operation index; 9999 outside 0..16.
int32_t RptOdbcOpErrorCode(int32_t operation);

}  // namespace zorva
