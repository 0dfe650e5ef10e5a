#pragma once

// The date and time built-in functions of FormCalc (builtin ids 32..37):
// FormCalc day numbers (day 1 is 1900-01-01) against the engine's date
// serials, FormCalc date pictures read and written, and the picture names of
// the date and time styles. Month names are always the English ones; locale
// arguments are null-checked and otherwise ignored. Stateless; Date and Time
// read the clock.

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "foundation/date_serial.h"
#include "xfa/xfa_fc_builtin.h"

namespace zorva {

extern const std::array<const char*, 12> kLongMonthNames;
extern const std::array<const char*, 12> kShortMonthNames;
extern const std::array<const char*, 5> XfaFcDateFmtPics;
extern const std::array<const char*, 5> XfaFcTimeFmtPics;
extern const std::array<XfaFcFn, 6> XfaFcDateTimeFns;  // ids 32..37

double XfaFcSerialToDay(DateSerial serial);
DateSerial XfaFcDayToSerial(double day);

// The time value (milliseconds since UTC midnight + 1) of a local serial in a
// zone offsetHours east of UTC.
int64_t XfaFcMsSinceMidnightUtc(DateSerial serial, double offsetHours);

// The clock seam of Date and Time: the same answers for a given instant.
// Day number of the local calendar date at `epochSeconds` (seconds since
// 1970-01-01 UTC); 0 when the host cannot break it into local time.
double XfaFcDayAtClock(std::time_t epochSeconds);
// Time value of the UTC time of day at `epochSeconds`.
int64_t XfaFcTimeAtClock(double epochSeconds);

// A FormCalc date picture ("MMM D, YYYY") as a FormatSerialDatePicture pattern.
std::string XfaFcPictureToFormat(std::string_view picture);
// True, and the parts, when `text` matches the picture; no range check.
bool XfaFcTryParseDatePicture(std::string_view picture, std::string_view text, int& year, int& month,
                              int& day);
// Text of a serial's date through a pattern from XfaFcPictureToFormat.
std::string FormatSerialDatePicture(std::string_view pattern, DateSerial serial);

bool XfaFcIsDateTimeId(int id);
// Kind 2 for an id outside 32..37, kind 4 for a count outside the row.
TXfaValue XfaFcCallDateTime(int id, XfaFcArgs args);

TXfaValue XfaFcDate(XfaFcArgs args);
TXfaValue XfaFcDate2Num(XfaFcArgs args);
TXfaValue XfaFcNum2Date(XfaFcArgs args);
TXfaValue XfaFcTime(XfaFcArgs args);
TXfaValue XfaFcDateFmt(XfaFcArgs args);
TXfaValue XfaFcTimeFmt(XfaFcArgs args);

}  // namespace zorva
