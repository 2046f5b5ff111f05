#ifndef HUSHLING_WASM_TRAP_H
#define HUSHLING_WASM_TRAP_H

#include <setjmp.h>

/* Where a trap of the module lands: set by the wrapper around every call into a module instance, per thread, so
 * that two instances running on two threads never share it. NULL outside such a call. */
extern _Thread_local jmp_buf* wasm_trap_landing;

#endif
