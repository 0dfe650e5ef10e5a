// The printing client library is opened on the first printer call, not when
// the engine is loaded: it brings a TLS stack and a dozen other libraries
// with it, several megabytes of resident memory that a host that never
// prints should not pay. The calls the printer layer makes are defined here
// under their own names and forward to the library once it is open; the
// export map keeps these names inside the engine.

#include <cups/cups.h>
#include <cups/ppd.h>

#include "foundation/library_on_first_use.h"

namespace {

constinit zorva::LibraryOnFirstUse client("libcups.so.2", "libcups.so");

}  // namespace

#define ZORVA_CUPS_CALL(ret, name, params, args, failure) \
    ZORVA_FORWARD_CALL(client, ret, name, params, args, failure)
#define ZORVA_CUPS_VOID_CALL(name, params, args) ZORVA_FORWARD_VOID_CALL(client, name, params, args)

ZORVA_CUPS_CALL(cups_dest_t*, cupsGetNamedDest, (http_t * http, const char* name, const char* instance),
                (http, name, instance), nullptr)
ZORVA_CUPS_CALL(int, cupsGetDests, (cups_dest_t * *dests), (dests), 0)
ZORVA_CUPS_VOID_CALL(cupsFreeDests, (int num_dests, cups_dest_t* dests), (num_dests, dests))
ZORVA_CUPS_CALL(const char*, cupsGetDefault, (void), (), nullptr)
ZORVA_CUPS_CALL(http_t*, cupsConnectDest,
                (cups_dest_t * dest, unsigned flags, int msec, int* cancel, char* resource, size_t resourcesize,
                 cups_dest_cb_t cb, void* user_data),
                (dest, flags, msec, cancel, resource, resourcesize, cb, user_data), nullptr)
ZORVA_CUPS_CALL(cups_dinfo_t*, cupsCopyDestInfo, (http_t * http, cups_dest_t* dest), (http, dest), nullptr)
ZORVA_CUPS_VOID_CALL(cupsFreeDestInfo, (cups_dinfo_t * dinfo), (dinfo))
ZORVA_CUPS_CALL(ipp_attribute_t*, cupsFindDestSupported,
                (http_t * http, cups_dest_t* dest, cups_dinfo_t* dinfo, const char* option),
                (http, dest, dinfo, option), nullptr)
ZORVA_CUPS_CALL(int, ippGetCount, (ipp_attribute_t * attr), (attr), 0)
ZORVA_CUPS_CALL(const char*, ippGetString, (ipp_attribute_t * attr, int element, const char** language),
                (attr, element, language), nullptr)
ZORVA_CUPS_CALL(int, cupsGetDestMediaByName,
                (http_t * http, cups_dest_t* dest, cups_dinfo_t* dinfo, const char* media, unsigned flags,
                 cups_size_t* size),
                (http, dest, dinfo, media, flags, size), 0)
ZORVA_CUPS_CALL(const char*, cupsLocalizeDestMedia,
                (http_t * http, cups_dest_t* dest, cups_dinfo_t* dinfo, unsigned flags, cups_size_t* size),
                (http, dest, dinfo, flags, size), nullptr)
ZORVA_CUPS_CALL(const char*, cupsLocalizeDestValue,
                (http_t * http, cups_dest_t* dest, cups_dinfo_t* dinfo, const char* option, const char* value),
                (http, dest, dinfo, option, value), nullptr)
ZORVA_CUPS_VOID_CALL(httpClose, (http_t * http), (http))
ZORVA_CUPS_CALL(int, cupsPrintFile,
                (const char* name, const char* filename, const char* title, int num_options,
                 cups_option_t* options),
                (name, filename, title, num_options, options), 0)
ZORVA_CUPS_CALL(const char*, cupsLastErrorString, (void), (), "the printing client library cannot be loaded")
ZORVA_CUPS_CALL(int, cupsAddOption, (const char* name, const char* value, int num_options, cups_option_t** options),
                (name, value, num_options, options), num_options)
ZORVA_CUPS_VOID_CALL(cupsFreeOptions, (int num_options, cups_option_t* options), (num_options, options))
ZORVA_CUPS_CALL(const char*, cupsGetPPD, (const char* name), (name), nullptr)
ZORVA_CUPS_CALL(ppd_file_t*, ppdOpenFile, (const char* filename), (filename), nullptr)
ZORVA_CUPS_CALL(ppd_option_t*, ppdFindOption, (ppd_file_t * ppd, const char* keyword), (ppd, keyword), nullptr)
ZORVA_CUPS_VOID_CALL(ppdClose, (ppd_file_t * ppd), (ppd))
