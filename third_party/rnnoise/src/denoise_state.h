#ifndef HUSHLING_DENOISE_STATE_H
#define HUSHLING_DENOISE_STATE_H

/* Inside of a DenoiseState, shared by the wrapper and the tests that provoke a trap. */
#include "compiled_module.h"
#include "linear_layer.h"
#include "rnnoise.h"
#include "rnnoise_wasm.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What the module's imports see of their instance. */
struct Z_env_instance_t
{
    wasm_rt_memory_t* memory;
    Z_rnnoise_instance_t* module;       /* its stack pointer and its own linear layer */
    const CompiledModule* code;         /* the copy of the module that runs it, whose linear layer takes the rest */

    /* The machine's best kernels. Tests and benchmarks pick others, or NULL: the module's own function throughout. */
    const LinearLayerKernels* kernels;

    /* NULL but in tests, which see every linear layer RNNoise computes as it is called. */
    void (*observeLinearLayer) (struct Z_env_instance_t* environment, u32 layer, u32 out, u32 in);
};

struct Z_wasi_snapshot_preview1_instance_t
{
    wasm_rt_memory_t* memory;
};

struct DenoiseState
{
    const CompiledModule* code; /* the copy of the module that runs this state */
    Z_rnnoise_instance_t module;
    struct Z_env_instance_t environment;
    struct Z_wasi_snapshot_preview1_instance_t system;
    u32 denoiser;           /* RNNoise's own state, at this address in linear memory */
    u32 input, output;      /* one frame each, in linear memory */
    int failed;
    unsigned char* fresh;   /* RNNoise's own state as it was made, for starting over */
    u32 freshSize;
};

/* Runs call inside the state's trap landing on the calling thread. Returns 0, or the trap's code after marking the
 * state failed. */
int rnnoise_run_guarded (DenoiseState* state, void (*call) (DenoiseState*, void*), void* context);

/* A state run by the given copy of the module, where rnnoise_create takes the first copy that can be had. */
DenoiseState* rnnoise_create_with (const CompiledModule* code);

#ifdef __cplusplus
}
#endif

#endif
