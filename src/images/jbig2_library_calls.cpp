// jbig2dec is opened on the first JBIG2 image decoded, not when the engine
// is loaded: most hosts never draw one (a merge copies the image's bytes as
// they are), and they should not pay for its mapping. The calls the JBIG2
// decoder makes are defined here under their own names and forward to the
// library once it is open; the export map keeps these names inside the
// engine.

#include "images/jbig2_library_calls.h"

#include <cstddef>
#include <cstdint>

// The decoder's header defines `inline` away for old C compilers: it comes
// last, and the macro goes.
#include <jbig2.h>
#ifdef inline
#undef inline
#endif

#include "foundation/library_on_first_use.h"

namespace {

constinit zorva::LibraryOnFirstUse decoder(ZORVA_JBIG2_SONAME, "libjbig2dec.so");

}  // namespace

namespace zorva {

bool Jbig2LibraryAvailable() { return decoder.Handle() != nullptr; }

}  // namespace zorva

#define ZORVA_JBIG2_CALL(ret, name, params, args, failure) \
    ZORVA_FORWARD_CALL(decoder, ret, name, params, args, failure)
#define ZORVA_JBIG2_VOID_CALL(name, params, args) ZORVA_FORWARD_VOID_CALL(decoder, name, params, args)

// jbig2_ctx_new is a macro over this call, which passes the header's version
// for the library to check.
ZORVA_JBIG2_CALL(Jbig2Ctx*, jbig2_ctx_new_imp,
                 (Jbig2Allocator * allocator, Jbig2Options options, Jbig2GlobalCtx* global_ctx,
                  Jbig2ErrorCallback error_callback, void* error_callback_data, int jbig2_version_major,
                  int jbig2_version_minor),
                 (allocator, options, global_ctx, error_callback, error_callback_data, jbig2_version_major,
                  jbig2_version_minor),
                 nullptr)
ZORVA_JBIG2_CALL(Jbig2Allocator*, jbig2_ctx_free, (Jbig2Ctx * ctx), (ctx), nullptr)
ZORVA_JBIG2_CALL(Jbig2GlobalCtx*, jbig2_make_global_ctx, (Jbig2Ctx * ctx), (ctx), nullptr)
ZORVA_JBIG2_CALL(Jbig2Allocator*, jbig2_global_ctx_free, (Jbig2GlobalCtx * global_ctx), (global_ctx), nullptr)
ZORVA_JBIG2_CALL(int, jbig2_data_in, (Jbig2Ctx * ctx, const unsigned char* data, size_t size), (ctx, data, size),
                 -1)
ZORVA_JBIG2_CALL(Jbig2Image*, jbig2_page_out, (Jbig2Ctx * ctx), (ctx), nullptr)
ZORVA_JBIG2_VOID_CALL(jbig2_release_page, (Jbig2Ctx * ctx, Jbig2Image* image), (ctx, image))
ZORVA_JBIG2_CALL(int, jbig2_complete_page, (Jbig2Ctx * ctx), (ctx), -1)
