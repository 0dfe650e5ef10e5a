/*
 * Holds the ODBC side of the report data providers: a pool of idle connections, the rewriting of
 * named query parameters, and the conversion of values to and from ODBC form. Open raises an error
 * here, so no cursor comes from this provider. The pool lends objects out through Acquire and
 * takes them back through Release or Discard, with its idle list and counters under one mutex. The
 * parsing and conversion functions share no state and depend only on their arguments.
 */
#include "report/rpt_odbc_provider.h"

#include <cstdint>

#include "foundation/date_serial.h"
#include "foundation/strings.h"
#include "foundation/unicode_text.h"
#include "report/rpt_error.h"

namespace zorva {

namespace {

// Plain range tests keep the result independent of the locale and accept negative char values,
// which the standard isalpha does not.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

TRptConnPool::TRptConnPool(int32_t maxPerKey) : maxPerKey_(maxPerKey) {}

TRptConnPool::~TRptConnPool() { Clear(); }

// Hands out an idle object with a matching key, or else calls the factory. The caller owns the
// result until it passes it to Release or Discard; it is null when there is no factory or the
// factory returns null.
TRptPoolObj* TRptConnPool::Acquire(const std::string& key, TRptPoolFactory factory, void* user,
                                   bool& reused) {
    reused = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int32_t i = 0; i < idle_; ++i) {
            TEntry& entry = entries_[static_cast<size_t>(i)];
            if (!dstr::SameText(entry.key, key)) continue;
            // The pointer is taken out before the slot is overwritten. With three idle entries and
            // a match at 0, entry 2 moves to 0 and slot 2 is emptied, so no object stays listed
            // while it is lent out.
            TRptPoolObj* object = entry.object;
            // Idle entries stay packed at the front: the last one fills the gap.
            entry = std::move(entries_[static_cast<size_t>(idle_ - 1)]);
            entries_[static_cast<size_t>(idle_ - 1)] = TEntry{};
            --idle_;
            ++reused_;
            reused = true;
            return object;
        }
    }
    // Connecting may be slow; other threads keep using the pool meanwhile.
    TRptPoolObj* object = factory ? factory(user) : nullptr;
    // The first lock has ended, so the counter needs its own. It rises for a null result too, but
    // not when the factory throws.
    std::lock_guard<std::mutex> lock(mutex_);
    ++created_;
    return object;
}

// Takes ownership of the object. It stays idle while its key has fewer than maxPerKey_ idle
// entries, and is deleted otherwise: with a limit of 4, the fifth idle object of one key goes.
void TRptConnPool::Release(const std::string& key, TRptPoolObj* object) {
    if (!object) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        int32_t same = 0;
        for (int32_t i = 0; i < idle_; ++i)
            if (dstr::SameText(entries_[static_cast<size_t>(i)].key, key)) ++same;
        if (same < maxPerKey_) {
            // The vector grows ahead of need (0, 8, 24 slots), so idle_, not entries_.size(),
            // tells how many entries are in use.
            if (static_cast<size_t>(idle_) >= entries_.size()) entries_.resize(entries_.size() * 2 + 8);
            entries_[static_cast<size_t>(idle_)] = TEntry{key, object};
            ++idle_;
            return;
        }
    }
    // Reached after the lock has ended, so closing a surplus object does not hold up other
    // threads.
    delete object;
}

// For an object from Acquire that should not be used again. An idle one must not be passed,
// because its entry would still point to it.
void TRptConnPool::Discard(TRptPoolObj* object) { delete object; }

// Deletes idle objects only. Those lent out are not in the list and may still be released
// afterwards; the counters keep their values.
void TRptConnPool::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int32_t i = 0; i < idle_; ++i) delete entries_[static_cast<size_t>(i)].object;
    idle_ = 0;
    entries_.clear();
}

int32_t TRptConnPool::Created() {
    std::lock_guard<std::mutex> lock(mutex_);
    return created_;
}

int32_t TRptConnPool::Reused() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reused_;
}

int32_t TRptConnPool::IdleCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return idle_;
}

TRptOdbcProvider::TRptOdbcProvider() : pool_(4) {}

std::string TRptOdbcProvider::ProviderName() { return "odbc"; }

IPtr<IRptCursor> TRptOdbcProvider::Open(const std::string& /*source*/, const std::string& /*query*/,
                                        const std::vector<TRptParam>& /*params*/) {
    throw ERptDataError(4002,
                        "ODBC runtime is not available on this system (live ODBC binding is not yet "
                        "implemented on non-Windows platforms)");
}

int32_t TRptOdbcProvider::PoolCreated() { return pool_.Created(); }

int32_t TRptOdbcProvider::PoolReused() { return pool_.Reused(); }

bool RptOdbcAvailable() { return false; }

// Replaces each :name by ? and lists the names in placeholder order, a repeated name once per use,
// so names[k] belongs to the k-th placeholder added. "a = :id AND b = ':x'" becomes "a = ? AND b =
// ':x'" with the one name "id". sql must not be the same string as query, since it is cleared
// first.
void ParseQueryParams(const std::string& query, std::string& sql, std::vector<std::string>& names) {
    sql.clear();
    names.clear();
    const size_t n = query.size();
    size_t i = 0;
    while (i < n) {
        const char c = query[i];
        if (c == '\'' || c == '"') {
            // A literal runs to the same quote or to the end; a doubled quote
            // closes and reopens it, which copies the same bytes.
            size_t end = query.find(c, i + 1);
            end = end == std::string::npos ? n : end + 1;
            sql.append(query, i, end - i);
            // A name starts with a letter or underscore, so the colon in 12:30 is copied as it
            // stands.
            i = end;
        } else if (c == ':' && i + 1 < n && (IsAsciiLetter(query[i + 1]) || query[i + 1] == '_')) {
            size_t end = i + 2;
            while (end < n && (IsAsciiLetter(query[end]) || IsAsciiDigit(query[end]) || query[end] == '_'))
                ++end;
            names.push_back(query.substr(i + 1, end - i - 1));
            sql.push_back('?');
            i = end;
        } else {
            sql.push_back(c);
            ++i;
        }
    }
}

TRptValueKind RptOdbcSqlTypeToKind(int32_t sqlType) {
    switch (sqlType) {
        case kSqlNumeric:
        case kSqlDecimal:
        case kSqlFloat:
        case kSqlReal:
        case kSqlDouble:
            return kRptVFloat;
        case kSqlInteger:
        case kSqlSmallInt:
        case kSqlTinyInt:
        case kSqlBigInt:
            return kRptVInt;
        case kSqlTypeDate:
        case kSqlTypeTime:
        case kSqlTypeTimestamp:
            return kRptVDate;
        case kSqlBit:
            return kRptVBool;
        // Types not listed are read as text.
        default:
            return kRptVStr;
    }
}

TRptOdbcBind RptOdbcPrepareBind(const TRptValue& value) {
    TRptOdbcBind bind;
    switch (value.kind) {
        case kRptVNull:
            // A null has no type of its own and is bound as wide text; the indicator is what marks
            // it as null.
            bind.bufferType = kSqlCWChar;
            bind.sqlType = kSqlWVarChar;
            bind.size = 1;
            bind.indicator = kSqlNullData;
            return bind;
        case kRptVBool:
        case kRptVInt: {
            const int64_t i = AsIntV(value);
            // Values that fit 32 bits go as a long, larger ones as a double: 2147483647 is still a
            // long, 2147483648 is not.
            if (i >= INT32_MIN && i <= INT32_MAX) {
                bind.bufferType = kSqlCSLong;
                bind.sqlType = kSqlInteger;
                bind.valueField = 1;
                bind.intValue = static_cast<int32_t>(i);
            } else {
                bind.bufferType = kSqlCDouble;
                bind.sqlType = kSqlDouble;
                bind.valueField = 2;
                bind.realValue = static_cast<double>(i);
            }
            return bind;
        }
        case kRptVFloat:
            bind.bufferType = kSqlCDouble;
            bind.sqlType = kSqlDouble;
            bind.valueField = 3;
            bind.realValue = value.number;
            return bind;
        case kRptVDate: {
            int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
            DecodeDate(value.number, year, month, day);
            DecodeTime(value.number, hour, minute, second, ms);
            bind.bufferType = kSqlCTypeTimestamp;
            bind.sqlType = kSqlTypeTimestamp;
            bind.digits = 3;
            bind.valueField = 4;
            bind.size = 23;
            bind.year = year;
            bind.month = month;
            bind.day = day;
            bind.hour = hour;
            bind.minute = minute;
            bind.second = second;
            // ODBC counts the fraction in nanoseconds, so 250 ms becomes 250000000.
            bind.fraction = ms * 1000000;
            return bind;
        }
        default:
            bind.bufferType = kSqlCWChar;
            bind.sqlType = kSqlWVarChar;
            bind.valueField = 5;
            // The size counts UTF-8 bytes plus a terminator. That is never below the UTF-16
            // length: "é" has two bytes but one unit.
            bind.size = static_cast<int64_t>(value.text.size()) + 1;
            bind.indicator = kSqlNts;
            bind.text = value.text;
            return bind;
    }
}

// Like the converters below, it tests the indicator first, because the value buffer means nothing
// for a null.
TRptValue RptOdbcConvertInt(int64_t value, int64_t indicator) {
    return indicator == kSqlNullData ? RVNull() : RVInt(value);
}

TRptValue RptOdbcConvertFloat(double value, int64_t indicator) {
    return indicator == kSqlNullData ? RVNull() : RVFloat(value);
}

TRptValue RptOdbcConvertBit(uint8_t byte, int64_t indicator) {
    return indicator == kSqlNullData ? RVNull() : RVBool(byte != 0);
}

TRptValue RptOdbcConvertTimestamp(const SQL_TIMESTAMP_STRUCT& timestamp, int64_t indicator) {
    if (indicator == kSqlNullData) return RVNull();
    const DateSerial day = EncodeDate(timestamp.year, timestamp.month, timestamp.day);
    double time = 0.0;
    // The fraction is cut to whole milliseconds. A time that cannot be encoded counts as midnight,
    // so the date is kept.
    if (!TryEncodeTime(timestamp.hour, timestamp.minute, timestamp.second,
                       static_cast<int>(timestamp.fraction / 1000000u), time))
        time = 0.0;
    // Before the epoch the fraction counts away from zero.
    return RVDate(day < 0 ? day - time : day + time);
}

TRptValue RptOdbcConvertStr(std::u16string_view text, int64_t indicator) {
    return indicator == kSqlNullData ? RVNull() : RVStr(utf8_from_u16(text));
}

// Maps an operation number to a report error code by table index: 4 gives 4003, 16 gives 4007. The
// range test must follow the table's length.
int32_t RptOdbcOpErrorCode(int32_t operation) {
    static constexpr int32_t kCodes[17] = {4002, 4002, 4002, 4002, 4003, 4003, 4003, 4005, 4005,
                                           4005, 4005, 4005, 4002, 4003, 4004, 4006, 4007};
    if (operation < 0 || operation > 16) return 9999;
    return kCodes[operation];
}

}  // namespace zorva
