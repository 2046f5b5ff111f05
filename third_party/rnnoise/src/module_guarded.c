/* The entry points of the copy of the module that relies on guard regions. */
#include "compiled_module.h"
#include "rnnoise_wasm.h"

const CompiledModule guardedModule = {
    .initialise = Z_rnnoise_init_module,
    .instantiate = Z_rnnoise_instantiate,
    .free = Z_rnnoise_free,
    .callConstructors = Z_rnnoiseZ___wasm_call_ctors,
    .create = Z_rnnoiseZ_rnnoise_create,
    .allocate = Z_rnnoiseZ_malloc,
    .processFrame = Z_rnnoiseZ_rnnoise_process_frame,
    .computeLinear = Z_rnnoiseZ_compute_linear,
    .allocateMemory = wasm_rt_allocate_memory,
};
