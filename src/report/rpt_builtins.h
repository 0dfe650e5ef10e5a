#pragma once

// The built-in functions of the report expression language: one constant
// table that the compiler searches by name and the machine calls by index.
// The compiler has already checked the argument count against the entry's
// range, so no function checks it again. Every length, position and count
// is in bytes of the UTF-8 text.

#include <cstdint>
#include <string>
#include <vector>

#include "report/rpt_expr_compile.h"
#include "report/rpt_value.h"

namespace zorva {

using TRptBuiltinFn = TRptValue (*)(const std::vector<TRptValue>& args);

struct TRptBuiltin {
    const char* Name;  // upper-case ASCII
    int32_t MinArgs;
    int32_t MaxArgs;  // -1: no maximum
    TRptBuiltinFn Fn;
};

// The longest text REPLICATE, PADL, PADR, REPLACE and REGEXREPLACE build;
// beyond it they raise 3006 "Result text too long" instead of exhausting memory.
inline constexpr size_t kRptMaxBuiltinText = size_t{64} * 1024 * 1024;

// The table; an entry's index is its identity in compiled programs.
extern const TRptBuiltin Builtins[70];

int32_t RptBuiltinCount();
// index 0..69.
TRptBuiltin RptBuiltinDef(int32_t index);
// Index of the name (ASCII case ignored), or -1.
int32_t RptFindBuiltin(const std::string& name);
// No check of the index: it comes from a compiled program.
TRptValue RptCallBuiltin(int32_t index, const std::vector<TRptValue>& args);

// The table as the compiler and the machine take it; process-wide, stateless.
IRptFuncTable* RptBuiltinTable();

// Signed whole months from a to b by calendar date alone: negative when b
// lies before a, one less when b's day of month is before a's.
int64_t CalendarMonths(double a, double b);

// PADL (left) and PADR (right).
TRptValue PadCore(const std::vector<TRptValue>& args, bool left);

TRptValue FnLength(const std::vector<TRptValue>& args);
TRptValue FnUpper(const std::vector<TRptValue>& args);
TRptValue FnLower(const std::vector<TRptValue>& args);
TRptValue FnTrim(const std::vector<TRptValue>& args);
TRptValue FnLTrim(const std::vector<TRptValue>& args);
TRptValue FnRTrim(const std::vector<TRptValue>& args);
TRptValue FnSubstr(const std::vector<TRptValue>& args);
TRptValue FnPos(const std::vector<TRptValue>& args);
TRptValue FnLeft(const std::vector<TRptValue>& args);
TRptValue FnRight(const std::vector<TRptValue>& args);
TRptValue FnPadL(const std::vector<TRptValue>& args);
TRptValue FnPadR(const std::vector<TRptValue>& args);
TRptValue FnReplace(const std::vector<TRptValue>& args);
TRptValue FnContains(const std::vector<TRptValue>& args);
TRptValue FnStartsWith(const std::vector<TRptValue>& args);
TRptValue FnEndsWith(const std::vector<TRptValue>& args);
TRptValue FnReverse(const std::vector<TRptValue>& args);
TRptValue FnReplicate(const std::vector<TRptValue>& args);
TRptValue FnChr(const std::vector<TRptValue>& args);
TRptValue FnAsc(const std::vector<TRptValue>& args);
TRptValue FnFormatNum(const std::vector<TRptValue>& args);

TRptValue FnAbs(const std::vector<TRptValue>& args);
TRptValue FnRound(const std::vector<TRptValue>& args);
TRptValue FnFloor(const std::vector<TRptValue>& args);
TRptValue FnCeil(const std::vector<TRptValue>& args);
TRptValue FnTrunc(const std::vector<TRptValue>& args);
TRptValue FnSqrt(const std::vector<TRptValue>& args);
TRptValue FnPower(const std::vector<TRptValue>& args);
TRptValue FnExp(const std::vector<TRptValue>& args);
TRptValue FnLn(const std::vector<TRptValue>& args);
TRptValue FnLog10(const std::vector<TRptValue>& args);
TRptValue FnSin(const std::vector<TRptValue>& args);
TRptValue FnCos(const std::vector<TRptValue>& args);
TRptValue FnTan(const std::vector<TRptValue>& args);
TRptValue FnMin(const std::vector<TRptValue>& args);
TRptValue FnMax(const std::vector<TRptValue>& args);
TRptValue FnSign(const std::vector<TRptValue>& args);
TRptValue FnPi(const std::vector<TRptValue>& args);

TRptValue FnNow(const std::vector<TRptValue>& args);
TRptValue FnToday(const std::vector<TRptValue>& args);
TRptValue FnDate3(const std::vector<TRptValue>& args);
TRptValue FnTime3(const std::vector<TRptValue>& args);
TRptValue FnYear(const std::vector<TRptValue>& args);
TRptValue FnMonth(const std::vector<TRptValue>& args);
TRptValue FnDay(const std::vector<TRptValue>& args);
TRptValue FnHour(const std::vector<TRptValue>& args);
TRptValue FnMinute(const std::vector<TRptValue>& args);
TRptValue FnSecond(const std::vector<TRptValue>& args);
TRptValue FnDayOfWeek(const std::vector<TRptValue>& args);
TRptValue FnDayOfYear(const std::vector<TRptValue>& args);
TRptValue FnAddDays(const std::vector<TRptValue>& args);
TRptValue FnAddMonths(const std::vector<TRptValue>& args);
TRptValue FnAddYears(const std::vector<TRptValue>& args);
TRptValue FnDateDiff(const std::vector<TRptValue>& args);
TRptValue FnFormatDate(const std::vector<TRptValue>& args);
TRptValue FnDateValue(const std::vector<TRptValue>& args);

TRptValue FnCInt(const std::vector<TRptValue>& args);
TRptValue FnCFloat(const std::vector<TRptValue>& args);
TRptValue FnCStr(const std::vector<TRptValue>& args);
TRptValue FnCBool(const std::vector<TRptValue>& args);
TRptValue FnVal(const std::vector<TRptValue>& args);
TRptValue FnIsNull(const std::vector<TRptValue>& args);
TRptValue FnCoalesce(const std::vector<TRptValue>& args);
TRptValue FnIfNull(const std::vector<TRptValue>& args);
TRptValue FnNullIf(const std::vector<TRptValue>& args);

TRptValue FnRegexMatch(const std::vector<TRptValue>& args);
TRptValue FnRegexReplace(const std::vector<TRptValue>& args);
TRptValue FnRegexExtract(const std::vector<TRptValue>& args);

}  // namespace zorva
