#pragma once

// The world in which the expressions of one report run are compiled and
// run: the datasets under their aliases (one the default), the report
// variables, the host functions and the aggregate scope in force. A field
// slot is a field reference: the dataset index shifted left by 16 with the
// field index in the low 16 bits; a variable slot is the variable index.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ref_counted.h"
#include "report/rpt_dataset.h"
#include "report/rpt_expr_compile.h"
#include "report/rpt_expr_vm.h"
#include "report/rpt_provider.h"
#include "report/rpt_value.h"

namespace zorva {

class TRptDataContext : public IRptExprResolver, public IRptExprHost, public IRptAggResolver {
public:
    TRptDataContext();
    ~TRptDataContext() override;
    TRptDataContext(const TRptDataContext&) = delete;
    TRptDataContext& operator=(const TRptDataContext&) = delete;

    // Host functions the expressions may call; not owned, may be null.
    void SetUserFuncs(IRptFuncTable* funcs);
    IRptFuncTable* UserFuncs() const { return userFuncs_; }
    // Raises ERptDataError 4002 when the alias is in use. The new dataset
    // becomes the default when makeDefault is set or there is none yet.
    TRptDataset* AddDataset(const std::string& alias, IPtr<IRptCursor> cursor, bool makeDefault);
    TRptDataset* DatasetByAlias(const std::string& alias) const;
    int32_t DatasetCount() const { return static_cast<int32_t>(datasets_.size()); }
    // Declares a variable or replaces the value of an existing one; returns
    // its index.
    int32_t DeclareVar(const std::string& name, const TRptValue& value);
    // The scope attached to inline aggregates compiled from now on.
    void SetAggScope(int32_t scope);
    int32_t AggScope() const { return aggScope_; }
    // The dataset inline aggregates go to: the default one, or null.
    TRptDataset* AggTargetDataset() const;

    // The caller owns the program. Compile errors pass through.
    std::unique_ptr<TRptExprProgram> CompileExpr(const std::string& text);
    // Each nesting level of evaluation runs on a machine of its own.
    TRptValue EvalProgram(const TRptExprProgram& program);
    // Compiles, evaluates once and drops the program.
    TRptValue Eval(const std::string& text);
    // Evaluations in progress; 0 at rest.
    int32_t EvalDepth() const { return evalDepth_; }

    // IRptExprResolver
    bool Resolve(const std::string& name, bool& isField, int32_t& slot) override;
    IRptAggResolver* AsAggResolver() override;
    // IRptAggResolver
    bool ResolveAggregate(const std::string& name, const std::string& argumentText,
                          std::unique_ptr<TRptExprProgram>& argumentProgram, int32_t& slot) override;
    // IRptExprHost; all raise 4004 for a slot they cannot place.
    TRptValue GetField(int32_t slot) override;
    TRptValue GetVar(int32_t slot) override;
    void SetVarValue(int32_t slot, const TRptValue& value) override;
    TRptValue CallUser(int32_t id, const std::vector<TRptValue>& arguments) override;

private:
    int32_t FieldRef(size_t datasetIndex, int32_t fieldIndex) const;

    std::vector<std::string> aliases_;
    std::vector<std::unique_ptr<TRptDataset>> datasets_;
    int32_t defaultDataset_ = -1;
    std::vector<std::string> varNames_;
    std::vector<TRptValue> varValues_;
    IRptFuncTable* userFuncs_ = nullptr;
    std::vector<std::unique_ptr<TRptExprVM>> vmPool_;
    int32_t evalDepth_ = 0;
    int32_t aggScope_ = -1;
};

}  // namespace zorva
