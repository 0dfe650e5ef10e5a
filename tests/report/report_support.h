#pragma once

// Helpers shared by the report engine's tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "report/rpt_error.h"
#include "report/rpt_provider.h"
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

// What a provider delivers: the schema as "name:kind,..." (names alone
// without withKinds) and every row as "value|value".
struct TRead {
    std::string fields;
    std::vector<std::string> rows;
};

inline TRead ReadProvider(IRptDataProvider& provider, const std::string& source, const std::string& query,
                          const std::vector<TRptParam>& params, bool withKinds = true) {
    IPtr<IRptCursor> cursor = provider.Open(source, query, params);
    TRead r;
    const auto schema = cursor->Schema();
    for (const auto& f : schema)
        r.fields += (r.fields.empty() ? "" : ",") + f.name + (withKinds ? ":" + std::to_string(f.kind) : "");
    while (cursor->Fetch()) {
        std::string row;
        for (size_t c = 0; c < schema.size(); ++c)
            row += (c ? "|" : "") + Show(cursor->GetValue(static_cast<int32_t>(c)));
        r.rows.push_back(row);
    }
    return r;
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
