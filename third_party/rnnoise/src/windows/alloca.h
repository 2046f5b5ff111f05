#ifndef HUSHLING_WINDOWS_ALLOCA_H
#define HUSHLING_WINDOWS_ALLOCA_H

/* wasm2c's output includes <alloca.h>, which the Windows C runtime does not have: it declares alloca in <malloc.h>. */
#include <malloc.h>

#endif
