/* Shared definitions of the Zorva export families. Each family states its
   success and failure values at the top of its header. */
#ifndef ZORVA_COMMON_H
#define ZORVA_COMMON_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define ZORVA_EXTERN_C extern "C"
#else
#define ZORVA_EXTERN_C
#endif

/* The version of these headers; pdfGetRuzuvADUVersion gives the library's. */
#define ZORVA_VERSION_MAJOR 2
#define ZORVA_VERSION_MINOR 4
#define ZORVA_VERSION_PATCH 2

/* Every export is a plain C function with the platform calling convention. */
#define ZORVA_API ZORVA_EXTERN_C __attribute__((visibility("default")))

#endif
