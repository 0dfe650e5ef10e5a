#pragma once

#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>

namespace zorva {

// Failures inside the report engine are exceptions of three classes, each
// with the numeric code the host will see: 2xxx definitions and compiled
// reports, 3xxx expressions, 4xxx data, 5xxx subreports, 6xxx printing and
// preview, 7xxx plugins and exporters, 9001 a bad engine handle, 9002 an
// unknown export target, 9999 anything else.

class ERptExprError : public std::runtime_error {
public:
    ERptExprError(int32_t code, int32_t position, const std::string& message)
        : std::runtime_error(message), code(code), position(position) {}
    int32_t code;
    int32_t position;  // 1-based byte position in the expression; 0 unknown
};

class ERptDataError : public std::runtime_error {
public:
    ERptDataError(int32_t code, const std::string& message) : std::runtime_error(message), code(code) {}
    int32_t code;
};

class ERptFormatError : public std::runtime_error {
public:
    ERptFormatError(int32_t code, const std::string& context, const std::string& message)
        : std::runtime_error(message), code(code), context(context) {}
    int32_t code;
    std::string context;  // what was being read: an element, a chunk, an item
};

[[noreturn]] void ExprErr(int32_t code, int32_t position, const std::string& message);

// One error as the engine keeps it; code 0 means none.
struct TRptError {
    int32_t code = 0;
    std::string category;
    std::string context;
    std::string message;
    std::string hint;
};

TRptError RptError(int32_t code, const std::string& category, const std::string& context,
                   const std::string& message, const std::string& hint);
TRptError RptOkError();

// The host's fixed record: 596 bytes, texts zero-terminated and cut bytewise.
struct TRptErrorInfoC {
    int32_t code;
    char category[16];
    char context[64];
    char message[256];
    char hint[256];
};
static_assert(sizeof(TRptErrorInfoC) == 596);

void RptErrorToC(const TRptError& error, TRptErrorInfoC* info);

// The last error of one engine; any thread may write or read it.
class TRptErrorSink {
public:
    void SetError(const TRptError& error);
    TRptError GetLast() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    TRptError last_;
};

}  // namespace zorva
