#pragma once

// Helpers shared by the report engine's tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "report/rpt_error.h"
#include "report/rpt_value.h"

namespace rpttest {

using namespace zorva;

// A value as "kind:content", so one string states both kind and value.
inline std::string Show(const TRptValue& v) {
    switch (v.kind) {
        case kRptVNull:
            return "null";
        case kRptVBool:
            return v.boolean ? "bool:true" : "bool:false";
        case kRptVInt:
            return "int:" + std::to_string(v.integer);
        case kRptVFloat:
            return "float:" + std::to_string(v.number);
        case kRptVDate:
            return "date:" + std::to_string(v.number);
        case kRptVStr:
            return "str:[" + v.text + "]";
    }
    return "?";
}

// Runs f and expects it to raise the data error of that code and message.
template <class F>
void ExpectDataError(F&& f, int32_t code, const std::string& message) {
    try {
        f();
        ADD_FAILURE() << "no error, expected " << code << " " << message;
    } catch (const ERptDataError& e) {
        EXPECT_EQ(e.code, code);
        EXPECT_EQ(std::string(e.what()), message);
    }
}

}  // namespace rpttest
