/* The entry points of the copy of the module that checks every memory access. Compiled with that copy's definitions,
 * under which its instance type is the common Z_rnnoise_instance_t. */
#include "compiled_module.h"
#include "rnnoise_checked_wasm.h"

const CompiledModule checkedModule = {
    .initialise = Z_rnnoise_checked_init_module,
    .instantiate = Z_rnnoise_checked_instantiate,
    .free = Z_rnnoise_checked_free,
    .callConstructors = Z_rnnoise_checkedZ___wasm_call_ctors,
    .create = Z_rnnoise_checkedZ_rnnoise_create,
    .allocate = Z_rnnoise_checkedZ_malloc,
    .processFrame = Z_rnnoise_checkedZ_rnnoise_process_frame,
    .computeLinear = Z_rnnoise_checkedZ_compute_linear,
    .allocateMemory = wasm_rt_allocate_checked_memory,
};
