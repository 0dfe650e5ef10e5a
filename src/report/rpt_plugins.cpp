/*
 * Loads plugin libraries into an engine and lets plugins and host code add functions, providers
 * and exporters to it. The loader opens the library, checks its info record and calls init with a
 * table of host entry points; init calls back through that table to register things on the engine.
 * A registered function is reached later through a thunk that converts arguments and result
 * between engine values and C records. The engine ends up holding pointers into the library, so
 * ownership of the library passes to it once init succeeds or has registered something.
 */
#include "report/rpt_plugins.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/number_text.h"
#include "foundation/utf8_files.h"
#include "foundation/zorva_memory.h"
#include "report/rpt_callback_provider.h"
#include "report/rpt_engine.h"
#include "report/rpt_error.h"
#include "report/rpt_interop.h"

namespace zorva {

namespace {

// The block a host function's thunk receives; from malloc, so the engine
// can free it with the other adopted blocks.
struct TCFnRecord {
    ZorvaRptFunction callback;
    void* user;
};
// Two 8-byte pointers without padding; a build with 32-bit pointers stops here.
static_assert(sizeof(TCFnRecord) == 16);

// Just enough to cover the shutdown pointer, which sits at offset 32 and takes 8 bytes.
constexpr uint32_t kMinInfoSize = 40;
constexpr uint32_t kMaxAbiVersion = ZORVA_RPT_PLUGIN_ABI;

// Successful registrations through the plugin entry points. A plugin whose
// init fails after registering something keeps its library loaded, since
// the engine now holds pointers into it.
std::atomic<uint64_t> gHostRegistrations{0};

[[noreturn]] void Fail(const std::string& message) { throw ERptDataError(7001, message); }

// Closes the library unless released: every failure after dlopen.
struct TLibraryGuard {
    // Set to null once the engine has adopted the library, which turns the destructor into a
    // no-op.
    void* library;
    ~TLibraryGuard() { RptFreeLibraryRaw(library); }
};

// Called from plugin code through a C function pointer, so no exception may leave it: a bad
// handle, a refused registration and a throw all become -1. The two entry points below follow the
// same rule.
int32_t HostRegisterFunction(void* engineHandle, const char* name, int32_t minArgs, int32_t maxArgs,
                             ZorvaRptFunction callback, void* user) {
    try {
        TRptEngine* engine = ResolveHandleAs<TRptEngine>(engineHandle);
        if (!engine || !name) return -1;
        if (!RptEngineRegisterCFunction(engine, name, minArgs, maxArgs, callback, user)) return -1;
        // Counted after the registration has succeeded, so a refused one does not make the loader
        // keep the library.
        gHostRegistrations.fetch_add(1);
        return 0;
    } catch (...) {
        return -1;
    }
}

int32_t HostRegisterProvider(void* engineHandle, const char* name, const ZorvaRptProviderVTable* table,
                             void* user) {
    try {
        TRptEngine* engine = ResolveHandleAs<TRptEngine>(engineHandle);
        if (!engine || !name || !table) return -1;
        RptEngineRegisterCProvider(*engine, name, *table, user);
        gHostRegistrations.fetch_add(1);
        return 0;
    } catch (...) {
        return -1;
    }
}

int32_t HostRegisterExporter(void* engineHandle, int32_t id, ZorvaRptExporter callback, void* user) {
    try {
        TRptEngine* engine = ResolveHandleAs<TRptEngine>(engineHandle);
        // Ids below ZORVA_RPT_EXPORT_CUSTOM are refused, so a plugin cannot register under one of
        // them.
        if (!engine || !callback || id < ZORVA_RPT_EXPORT_CUSTOM) return -1;
        engine->RegisterCustomExporter(id, callback, user);
        gHostRegistrations.fetch_add(1);
        return 0;
    } catch (...) {
        return -1;
    }
}

}  // namespace

void RptFreeLibraryRaw(void* library) {
    if (library) dlclose(library);
}

void RptLoadPlugin(TRptEngine& engine, const std::string& path) {
    // Only a regular file: a directory would open, and a FIFO would block.
    if (!RptFileExistsUtf8(path)) Fail("Plugin file not found: " + path);
    // RTLD_NOW resolves the library's functions at once, so a missing symbol fails the load here
    // instead of a later call.
    TLibraryGuard guard{dlopen(path.c_str(), RTLD_NOW)};
    if (!guard.library) Fail("Plugin DLL could not be loaded: " + path);

    auto getInfo = reinterpret_cast<ZorvaRptGetPluginInfoFn>(dlsym(guard.library, ZORVA_RPT_PLUGIN_ENTRY));
    if (!getInfo) Fail("Not a ZorvaReport plugin (RptGetPluginInfo export missing)");
    const ZorvaRptPluginInfo* info = getInfo();
    // The size is read first: a shorter record may end before the entry points.
    uint32_t size = 0;
    if (info) std::memcpy(&size, info, sizeof size);
    if (!info || size < kMinInfoSize) Fail("Plugin info structure invalid");
    if (info->abiVersion > kMaxAbiVersion)
        Fail("Plugin ABI " + IntToStr(info->abiVersion) + " is newer than this runtime (max " +
             IntToStr(kMaxAbiVersion) + ")");
    // Copied out now, so the info record is not read again once init has run.
    const ZorvaRptPluginInit init = info->init;
    const ZorvaRptPluginShutdown shutdown = info->shutdown;
    if (!init) Fail("Plugin has no init entry point");

    // The table lives in this stack frame: a plugin that wants an entry after init returns must
    // copy it, not keep the pointer.
    ZorvaRptPluginHost host{};
    host.size = sizeof(ZorvaRptPluginHost);
    host.engine = engine.Handle();
    host.registerFunction = HostRegisterFunction;
    host.registerProvider = HostRegisterProvider;
    host.registerExporter = HostRegisterExporter;
    engine.plugins.reserve(engine.plugins.size() + 1);  // adopting cannot fail after init
    const uint64_t before = gHostRegistrations.load();
    if (init(&host) != 0) {
        // A count of 5 before and 6 now means one registration got through before init failed. The
        // library is then adopted with a null shutdown, as its init did not complete.
        if (gHostRegistrations.load() != before) {
            // Its callbacks stay registered; unloading would leave them
            // pointing into unmapped code.
            engine.AdoptPlugin(guard.library, nullptr);
            // Fail throws, which runs the guard; without this it would close the library just
            // adopted.
            guard.library = nullptr;
        }
        Fail("Plugin init() failed");
    }
    engine.AdoptPlugin(guard.library, shutdown);
    guard.library = nullptr;
}

bool RptEngineRegisterCFunction(TRptEngine* engine, const std::string& name, int32_t minArgs, int32_t maxArgs,
                                ZorvaRptFunction callback, void* user) {
    if (!engine || !callback || name.empty()) return false;
    auto* record = static_cast<TCFnRecord*>(std::malloc(sizeof(TCFnRecord)));
    if (!record) throw std::bad_alloc();
    record->callback = callback;
    record->user = user;
    // Adopted before it is registered, so the engine already owns the record if RegisterFn throws.
    engine->AdoptPointer(record);
    engine->functions.RegisterFn(name, minArgs, maxArgs, CFnThunk, record);
    return true;
}

void RptEngineRegisterCProvider(TRptEngine& engine, const std::string& name,
                                const ZorvaRptProviderVTable& table, void* user) {
    engine.providers.RegisterProvider(IPtr<IRptDataProvider>(new TRptCallbackProvider(name, table, user)));
}

TRptValue CFnThunk(void* record, const std::vector<TRptValue>& args) {
    const auto* fn = static_cast<const TCFnRecord*>(record);
    const size_t count = args.size();
    std::vector<TRptCValue> cargs(count);
    // Both vectors get their full size up front, so no element moves while the records are filled,
    // and both outlive the callback.
    std::vector<std::string> buffers(count);
    for (size_t i = 0; i < count; ++i) RptValueToC(args[i], cargs[i], buffers[i]);
    // Zeroed first, so a callback that returns 0 without setting a result does not leave
    // indeterminate fields to convert.
    TRptCValue result{};
    const int32_t code =
        fn->callback(fn->user, count ? cargs.data() : nullptr, static_cast<int32_t>(count), &result);
    if (code != 0) throw ERptExprError(3006, 0, "Plugin function failed with code " + IntToStr(code));
    return RptValueFromC(result);
}

}  // namespace zorva
