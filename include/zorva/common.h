/* Shared definitions of the Zorva export families. */
#ifndef ZORVA_COMMON_H
#define ZORVA_COMMON_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define ZORVA_EXTERN_C extern "C"
#else
#define ZORVA_EXTERN_C
#endif

/* Every export is a plain C function with the platform calling convention. */
#define ZORVA_API ZORVA_EXTERN_C __attribute__((visibility("default")))

#endif
