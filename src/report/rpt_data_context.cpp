/*
 * Compiles and runs report expressions against a set of datasets, variables and host functions.
 * Compilation calls back into Resolve and ResolveAggregate, which turn names into integer slots;
 * execution later hands those slots to GetField, GetVar and SetVarValue. Slots are plain positions
 * in the dataset and variable lists, so those lists only grow and keep their order. An inline
 * aggregate found during compilation becomes a field of the default dataset, so that dataset has
 * to be added first.
 */
#include "report/rpt_data_context.h"

#include <utility>

#include "foundation/number_text.h"
#include "foundation/strings.h"
#include "report/rpt_builtins.h"
#include "report/rpt_error.h"

namespace zorva {

namespace {

// A field reference keeps the field index in 16 bits and must stay positive.
constexpr size_t kMaxDatasets = 32768;
// With the highest dataset index, 32767, and this field index the reference is 0x7FFFFFFF, the
// largest positive int32_t, so the sign bit stays clear.
constexpr int32_t kMaxFieldIndex = 0xFFFF;

// Leaves kind untouched when the name matches nothing. DISTINCT and COUNTDISTINCT give the same
// kind, so with equal text and scope they end up sharing one aggregate field.
bool AggKindOf(const std::string& name, TRptAggKind& kind) {
    static const struct {
        const char* name;
        TRptAggKind kind;
    } kKinds[] = {{"SUM", kRptAggSum},   {"MIN", kRptAggMin},           {"MAX", kRptAggMax},
                  {"AVG", kRptAggAvg},   {"COUNT", kRptAggCount},       {"FIRST", kRptAggFirst},
                  {"LAST", kRptAggLast}, {"DISTINCT", kRptAggDistinct}, {"COUNTDISTINCT", kRptAggDistinct}};
    for (const auto& k : kKinds) {
        if (dstr::SameText(k.name, name)) {
            kind = k.kind;
            return true;
        }
    }
    return false;
}

std::string UpperAscii(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

TRptDataContext::TRptDataContext() = default;

TRptDataContext::~TRptDataContext() = default;

void TRptDataContext::SetUserFuncs(IRptFuncTable* funcs) { userFuncs_ = funcs; }

TRptDataset* TRptDataContext::AddDataset(const std::string& alias, IPtr<IRptCursor> cursor,
                                         bool makeDefault) {
    for (const std::string& a : aliases_)
        if (dstr::SameText(a, alias))
            throw ERptDataError(4002, "Dataset alias \"" + alias + "\" already in use");
    // Beyond this a field reference could not name the dataset.
    if (datasets_.size() >= kMaxDatasets) throw ERptDataError(4002, "Too many datasets");
    // The dataset constructor throws on a null cursor. As that happens before either list is
    // touched, aliases_ and datasets_ keep matching positions.
    auto dataset = std::make_unique<TRptDataset>(this, std::move(cursor));
    // Taken before the move empties the unique_ptr. The address stays valid when the vector grows,
    // because only the owning pointers are relocated.
    TRptDataset* result = dataset.get();
    datasets_.push_back(std::move(dataset));
    aliases_.push_back(alias);
    if (makeDefault || defaultDataset_ < 0) defaultDataset_ = static_cast<int32_t>(datasets_.size() - 1);
    return result;
}

TRptDataset* TRptDataContext::DatasetByAlias(const std::string& alias) const {
    for (size_t i = 0; i < aliases_.size(); ++i)
        if (dstr::SameText(aliases_[i], alias)) return datasets_[i].get();
    return nullptr;
}

// Redeclaring a name, in whatever ASCII case, keeps its index, so programs already compiled
// against that slot read the new value.
int32_t TRptDataContext::DeclareVar(const std::string& name, const TRptValue& value) {
    for (size_t i = 0; i < varNames_.size(); ++i) {
        if (dstr::SameText(varNames_[i], name)) {
            varValues_[i] = value;
            return static_cast<int32_t>(i);
        }
    }
    varNames_.push_back(name);
    varValues_.push_back(value);
    return static_cast<int32_t>(varNames_.size() - 1);
}

void TRptDataContext::SetAggScope(int32_t scope) { aggScope_ = scope; }

TRptDataset* TRptDataContext::AggTargetDataset() const {
    return defaultDataset_ < 0 ? nullptr : datasets_[static_cast<size_t>(defaultDataset_)].get();
}

std::unique_ptr<TRptExprProgram> TRptDataContext::CompileExpr(const std::string& text) {
    return RptCompileExpr(text, this, userFuncs_, RptBuiltinTable());
}

TRptValue TRptDataContext::EvalProgram(const TRptExprProgram& program) {
    // The depth picks the machine: an outer expression runs on machine 0, and a calculated field
    // it reads is evaluated through here again on machine 1. Machines stay in the pool for later
    // evaluations at the same depth.
    const size_t depth = static_cast<size_t>(evalDepth_);
    if (vmPool_.size() <= depth) vmPool_.resize(depth + 1);
    if (!vmPool_[depth]) vmPool_[depth] = std::make_unique<TRptExprVM>(RptBuiltinTable());
    // Raised only once the machine exists, so a failed allocation leaves the count unchanged. Both
    // exits below lower it again; otherwise later evaluations would start at too deep a level.
    ++evalDepth_;
    try {
        TRptValue v = vmPool_[depth]->Execute(program, this);
        --evalDepth_;
        return v;
    } catch (...) {
        --evalDepth_;
        throw;
    }
}

TRptValue TRptDataContext::Eval(const std::string& text) {
    std::unique_ptr<TRptExprProgram> program = CompileExpr(text);
    return EvalProgram(*program);
}

// Example: dataset 1 and field 3 give (1 << 16) | 3 = 65539. The field index must not be negative,
// since its sign bits would overwrite the dataset part; callers test for that first.
int32_t TRptDataContext::FieldRef(size_t datasetIndex, int32_t fieldIndex) const {
    if (fieldIndex > kMaxFieldIndex) throw ERptDataError(4004, "Field index out of range");
    return static_cast<int32_t>((datasetIndex << 16) | static_cast<uint32_t>(fieldIndex));
}

// A dotted name is looked up only in the dataset of that alias, with no fallback to the default
// dataset or the variables. A plain name tries the default dataset before the variables, so a
// field hides a variable of the same name. On failure slot stays -1.
bool TRptDataContext::Resolve(const std::string& name, bool& isField, int32_t& slot) {
    isField = false;
    slot = -1;
    const size_t dot = name.find('.');
    if (dot != std::string::npos) {
        const std::string alias = name.substr(0, dot);
        for (size_t i = 0; i < aliases_.size(); ++i) {
            if (!dstr::SameText(aliases_[i], alias)) continue;
            // The split is at the first dot, so "a.b.c" asks dataset "a" for the field "b.c".
            const int32_t field = datasets_[i]->FieldIndex(name.substr(dot + 1));
            if (field < 0) return false;
            isField = true;
            slot = FieldRef(i, field);
            return true;
        }
        return false;
    }
    if (defaultDataset_ >= 0) {
        const size_t d = static_cast<size_t>(defaultDataset_);
        const int32_t field = datasets_[d]->FieldIndex(name);
        if (field >= 0) {
            isField = true;
            slot = FieldRef(d, field);
            return true;
        }
    }
    for (size_t i = 0; i < varNames_.size(); ++i) {
        if (dstr::SameText(varNames_[i], name)) {
            slot = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

IRptAggResolver* TRptDataContext::AsAggResolver() { return this; }

// Equal kind, argument text and scope reuse one field, so SUM(Qty) written twice under the same
// scope is accumulated once. Ownership of argumentProgram is taken only when a new field is made;
// on reuse it is simply dropped.
bool TRptDataContext::ResolveAggregate(const std::string& name, const std::string& argumentText,
                                       std::unique_ptr<TRptExprProgram>& argumentProgram, int32_t& slot) {
    slot = -1;
    if (defaultDataset_ < 0) return false;
    TRptAggKind kind = kRptAggSum;
    if (!AggKindOf(name, kind)) return false;
    const size_t d = static_cast<size_t>(defaultDataset_);
    TRptDataset& target = *datasets_[d];
    int32_t field = target.FindInlineAgg(kind, argumentText, aggScope_);
    if (field >= 0) {
        argumentProgram.reset();
    } else {
        if (!argumentProgram) return false;
        // Checked before the field is added, so a refused reference leaves
        // no field behind.
        if (target.TotalFieldCount() > kMaxFieldIndex) throw ERptDataError(4004, "Field index out of range");
        // For "sum" over Qty with scope 2 the name is "@SUM(Qty)#2".
        const std::string fieldName = Format("@%s(%s)#%d", {UpperAscii(name), argumentText, aggScope_});
        field = target.AddAggregateProg(fieldName, kind, std::move(argumentProgram), argumentText, aggScope_);
    }
    slot = FieldRef(d, field);
    return true;
}

TRptValue TRptDataContext::GetField(int32_t slot) {
    // The sign is tested first because shifting a negative slot would give a negative number that
    // turns huge as size_t. The field part is checked by the dataset itself.
    if (slot < 0 || static_cast<size_t>(slot >> 16) >= datasets_.size())
        throw ERptDataError(4004, "Invalid dataset ordinal in field reference");
    return datasets_[static_cast<size_t>(slot >> 16)]->GetFieldValue(slot & 0xFFFF);
}

TRptValue TRptDataContext::GetVar(int32_t slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= varValues_.size())
        throw ERptDataError(4004, "Invalid variable ordinal");
    return varValues_[static_cast<size_t>(slot)];
}

void TRptDataContext::SetVarValue(int32_t slot, const TRptValue& value) {
    if (slot < 0 || static_cast<size_t>(slot) >= varValues_.size())
        throw ERptDataError(4004, "Invalid variable ordinal");
    varValues_[static_cast<size_t>(slot)] = value;
}

TRptValue TRptDataContext::CallUser(int32_t id, const std::vector<TRptValue>& arguments) {
    if (!userFuncs_) throw ERptDataError(4004, "No user functions registered on this context");
    return userFuncs_->Call(id, arguments);
}

}  // namespace zorva
