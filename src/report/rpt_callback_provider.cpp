/*
 * Lets a host supply report data through a table of C callbacks. Open turns the parameters into C
 * records and asks the host for a handle, which the new TCallbackCursor then owns. The cursor
 * reads the schema once at construction, serves rows through Fetch and GetValue, and closes the
 * handle when destroyed. Negative callback results become ERptDataError.
 */
#include "report/rpt_callback_provider.h"

#include <cstring>
#include <memory>

#include "foundation/number_text.h"
#include "report/rpt_error.h"
#include "report/rpt_interop.h"

namespace zorva {

namespace {

// The name fills bytes 0 to 63 and should end with a zero inside them; at
// most 63 bytes are read, so a host that fills all 64 cannot make us read
// into the kind or the next record.
constexpr size_t kMaxFieldNameBytes = sizeof(ZorvaRptField::name) - 1;

// A kind number outside the known range is treated as text instead of being cast to an invalid
// enum value.
TRptValueKind FieldKind(int32_t kind) {
    return kind >= kRptVNull && kind <= kRptVDate ? static_cast<TRptValueKind>(kind) : kRptVStr;
}

}  // namespace

TCallbackCursor::TCallbackCursor(const TRptProviderVTable& vtable, void* handle)
    : vtable_(vtable), handle_(handle) {
    // A destructor does not run for an object whose constructor throws, so the handle has to be
    // closed here.
    try {
        ReadSchema();
    } catch (...) {
        CloseHandle();
        throw;
    }
}

TCallbackCursor::~TCallbackCursor() { CloseHandle(); }

void TCallbackCursor::CloseHandle() noexcept {
    if (handle_ && vtable_.close) vtable_.close(handle_);
    // Clearing the handle makes a second call do nothing.
    handle_ = nullptr;
}

void TCallbackCursor::ReadSchema() {
    auto fields = std::make_unique<ZorvaRptField[]>(kRptCallbackSchemaCapacity);  // zero-filled
    const int32_t count = vtable_.schema(handle_, fields.get(), kRptCallbackSchemaCapacity);
    if (count < 0) throw ERptDataError(4002, "Callback provider schema query failed");
    // The host may report more fields than the array holds; those beyond the capacity are left
    // out.
    const int32_t used = count < kRptCallbackSchemaCapacity ? count : kRptCallbackSchemaCapacity;
    schema_.reserve(static_cast<size_t>(used));
    for (int32_t i = 0; i < used; ++i) {
        const ZorvaRptField& field = fields[static_cast<size_t>(i)];
        TRptFieldDef def;
        def.name.assign(field.name, strnlen(field.name, kMaxFieldNameBytes));
        def.kind = FieldKind(field.kind);
        schema_.push_back(std::move(def));
    }
}

std::vector<TRptFieldDef> TCallbackCursor::Schema() { return schema_; }

bool TCallbackCursor::Fetch() {
    const int32_t result = vtable_.fetch(handle_);
    if (result < 0) throw ERptDataError(4002, "Callback provider fetch failed (" + IntToStr(result) + ")");
    return result != 0;
}

TRptValue TCallbackCursor::GetValue(int32_t column) {
    // Zeroed first, so members the host leaves unset have a defined value.
    TRptCValue value{};
    if (vtable_.getval(handle_, column, &value) < 0)
        throw ERptDataError(4004, "Callback provider getval failed for field " + IntToStr(column));
    return RptValueFromC(value);
}

bool TCallbackCursor::CanRewind() { return vtable_.rewind != nullptr; }

void TCallbackCursor::Rewind() {
    if (!vtable_.rewind)
        throw ERptDataError(4007, "Provider cursor is forward-only (binding layer should have spooled it)");
    if (vtable_.rewind(handle_) < 0) throw ERptDataError(4007, "Provider rewind failed");
}

TRptCallbackProvider::TRptCallbackProvider(const std::string& name, const TRptProviderVTable& vtable,
                                           void* user)
    : name_(name), vtable_(vtable), user_(user) {}

std::string TRptCallbackProvider::ProviderName() { return name_; }

IPtr<IRptCursor> TRptCallbackProvider::Open(const std::string& source, const std::string& query,
                                            const std::vector<TRptParam>& params) {
    // Copies that live until open returns: the names and the texts of
    // string values; std::string keeps each zero-terminated.
    std::vector<std::string> texts;
    // Reserving is required: if push_back reallocated, short strings would move with their inline
    // bytes and the pointers already stored in records would dangle.
    texts.reserve(params.size());
    std::vector<TRptCParam> records(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        records[i].name = params[i].name.c_str();
        std::string buffer;
        RptValueToC(params[i].value, records[i].value, buffer);
        // buffer dies at the end of each round, so a string value is pointed at its copy in texts,
        // which outlives the open call.
        if (params[i].value.kind == kRptVStr) {
            texts.push_back(params[i].value.text);
            records[i].value.s = texts.back().c_str();
        }
    }
    void* handle = nullptr;
    const int32_t result =
        vtable_.open(user_, source.c_str(), query.c_str(), records.empty() ? nullptr : records.data(),
                     static_cast<int32_t>(records.size()), &handle);
    // A null handle counts as failure even when the result code reports success.
    if (result < 0 || !handle)
        throw ERptDataError(4002,
                            "Callback provider \"" + name_ + "\" open failed (" + IntToStr(result) + ")");
    return IPtr<IRptCursor>(new TCallbackCursor(vtable_, handle));
}

}  // namespace zorva
