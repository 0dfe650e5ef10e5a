#pragma once

// Plugins and host functions: the loader of plugin libraries, the table of
// entry points a plugin's init receives, and the bridge through which
// report expressions call host callbacks with ZorvaRptCValue records.

#include <cstdint>
#include <string>
#include <vector>

#include "report/rpt_value.h"
#include "zorva/rpt.h"

namespace zorva {

class TRptEngine;

using TRptPluginInfo = ZorvaRptPluginInfo;
using TRptPluginHost = ZorvaRptPluginHost;
static_assert(sizeof(TRptPluginInfo) == 40 && offsetof(TRptPluginInfo, init) == 24 &&
              offsetof(TRptPluginInfo, shutdown) == 32);
static_assert(sizeof(TRptPluginHost) == 36 && offsetof(TRptPluginHost, engine) == 4 &&
              offsetof(TRptPluginHost, registerFunction) == 12 &&
              offsetof(TRptPluginHost, registerProvider) == 20 &&
              offsetof(TRptPluginHost, registerExporter) == 28);

// Loads the plugin library at the UTF-8 path, checks its info record and
// runs its init; the engine keeps the library until it is destroyed.
// Raises ERptDataError 7001 on every failure, and closes the library again
// when it fails after opening it.
void RptLoadPlugin(TRptEngine& engine, const std::string& path);

// dlclose of a handle that is not null.
void RptFreeLibraryRaw(void* library);

// Registers a host callback under name (replacing a function of that name
// in any ASCII letter case); false for a null engine or callback or an
// empty name. The callback's record is adopted by the engine.
bool RptEngineRegisterCFunction(TRptEngine* engine, const std::string& name, int32_t minArgs, int32_t maxArgs,
                                ZorvaRptFunction callback, void* user);

// Registers a host data provider, replacing one of the same name in any
// ASCII letter case; the table is copied.
void RptEngineRegisterCProvider(TRptEngine& engine, const std::string& name,
                                const ZorvaRptProviderVTable& table, void* user);

// What the function table calls for every host function: converts the
// arguments, runs the callback and converts its result. A non-zero result
// raises ERptExprError 3006.
TRptValue CFnThunk(void* record, const std::vector<TRptValue>& args);

}  // namespace zorva
