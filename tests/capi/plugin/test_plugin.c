/* A report plugin as a host would write it: it sees only the public header.
 * ZORVA_TEST_PLUGIN_MODE chooses how its info record looks: "size39",
 * "abi2", "noinit", "initfails"; anything else is a well-formed plugin that
 * registers the function PlugGreet, a provider named "CSV" with three rows
 * of one text field "Word", and exporter 150, which writes "exported" and
 * the report handle's presence to the path. Counters that the test reads
 * through dlsym tell how often init and shutdown ran. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zorva/rpt.h"

#define PLUGIN_EXPORT __attribute__((visibility("default")))

PLUGIN_EXPORT int test_plugin_inits = 0;
PLUGIN_EXPORT int test_plugin_shutdowns = 0;

static const char* const kWords[] = {"alpha", "beta", "gamma"};

typedef struct Cursor {
    int row;
} Cursor;

static char greeting[96];

static int32_t Greet(void* user, const ZorvaRptCValue* args, int32_t count, ZorvaRptCValue* result) {
    (void)user;
    if (count != 1 || args[0].kind != ZORVA_RPT_STRING) return 7;
    snprintf(greeting, sizeof greeting, "Hello %s", args[0].s);
    result->kind = ZORVA_RPT_STRING;
    result->s = greeting;
    return 0;
}

static int32_t Open(void* user, const char* source, const char* query, const ZorvaRptCParam* params,
                    int32_t count, void** cursor) {
    (void)user;
    (void)source;
    (void)query;
    (void)params;
    (void)count;
    Cursor* c = (Cursor*)calloc(1, sizeof(Cursor));
    if (!c) return -1;
    *cursor = c;
    return 0;
}

static int32_t Schema(void* cursor, ZorvaRptField* fields, int32_t capacity) {
    (void)cursor;
    (void)capacity;
    strcpy(fields[0].name, "Word");
    fields[0].kind = ZORVA_RPT_STRING;
    return 1;
}

static int32_t Fetch(void* cursor) {
    Cursor* c = (Cursor*)cursor;
    if (c->row >= 3) return 0;
    c->row++;
    return 1;
}

static int32_t GetVal(void* cursor, int32_t column, ZorvaRptCValue* value) {
    Cursor* c = (Cursor*)cursor;
    if (column != 0 || c->row < 1) return -1;
    value->kind = ZORVA_RPT_STRING;
    value->s = kWords[c->row - 1];
    return 0;
}

static void Close(void* cursor) { free(cursor); }

static int32_t Export(void* user, void* report, const char* path) {
    (void)user;
    FILE* f = fopen(path, "wb");
    if (!f) return 2;
    fputs(report ? "exported with a report" : "exported without a report", f);
    fclose(f);
    return 0;
}

static int32_t Init(const ZorvaRptPluginHost* host) {
    ++test_plugin_inits;
    const char* mode = getenv("ZORVA_TEST_PLUGIN_MODE");
    if (mode && strcmp(mode, "initfails") == 0) return 1;
    ZorvaRptProviderVTable table;
    memset(&table, 0, sizeof table);
    table.open = Open;
    table.schema = Schema;
    table.fetch = Fetch;
    table.getval = GetVal;
    table.close = Close;
    if (host->size != 36) return 2;
    if (host->registerFunction(host->engine, "PlugGreet", 1, 1, Greet, NULL) != 0) return 3;
    if (host->registerProvider(host->engine, "CSV", &table, NULL) != 0) return 4;
    /* Ids below 100 are refused. */
    if (host->registerExporter(host->engine, 42, Export, NULL) != -1) return 5;
    if (host->registerExporter(host->engine, 150, Export, NULL) != 0) return 6;
    return 0;
}

static void Shutdown(void) { ++test_plugin_shutdowns; }

PLUGIN_EXPORT const ZorvaRptPluginInfo* RptGetPluginInfo(void) {
    static ZorvaRptPluginInfo info;
    const char* mode = getenv("ZORVA_TEST_PLUGIN_MODE");
    memset(&info, 0, sizeof info);
    info.size = sizeof info;
    info.abiVersion = ZORVA_RPT_PLUGIN_ABI;
    info.init = Init;
    info.shutdown = Shutdown;
    if (mode && strcmp(mode, "size39") == 0) info.size = 39;
    if (mode && strcmp(mode, "abi2") == 0) info.abiVersion = 2;
    if (mode && strcmp(mode, "noinit") == 0) info.init = NULL;
    return &info;
}
