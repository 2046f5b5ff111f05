#ifndef HUSHLING_COMPILED_MODULE_H
#define HUSHLING_COMPILED_MODULE_H

/* One compiled copy of RNNoise's module: the entry points the wrapper calls. Every copy lays out an instance as
 * Z_rnnoise_instance_t, so a state is handled alike whichever copy runs it. */
#include <wasm-rt.h>

struct Z_rnnoise_instance_t;
struct Z_env_instance_t;
struct Z_wasi_snapshot_preview1_instance_t;

typedef struct
{
    void (*initialise) (void);
    void (*instantiate) (struct Z_rnnoise_instance_t*, struct Z_env_instance_t*,
                         struct Z_wasi_snapshot_preview1_instance_t*);
    void (*free) (struct Z_rnnoise_instance_t*);
    void (*callConstructors) (struct Z_rnnoise_instance_t*);
    uint32_t (*create) (struct Z_rnnoise_instance_t*, uint32_t model);
    uint32_t (*allocate) (struct Z_rnnoise_instance_t*, uint32_t size);
    float (*processFrame) (struct Z_rnnoise_instance_t*, uint32_t denoiser, uint32_t out, uint32_t in);
    /* The module's own linear layer, for the layers the native kernels leave to it. */
    void (*computeLinear) (struct Z_rnnoise_instance_t*, uint32_t layer, uint32_t out, uint32_t in);
    /* Reserves a memory as this copy's instantiation does, for instances made from an image instead. */
    void (*allocateMemory) (wasm_rt_memory_t* memory, uint32_t initialPages, uint32_t maximumPages);
} CompiledModule;

/* Checks no access itself and relies on the guard region behind its memory: over 8 GiB of address space per state. */
extern const CompiledModule guardedModule;

/* Checks every access against its memory's size and reserves only that, some 20 MiB per state. */
extern const CompiledModule checkedModule;

/* The runtime's memory for the checked copy, which calls these under the usual names: reserved at its initial size,
 * which is then also its maximum. */
void wasm_rt_allocate_checked_memory (wasm_rt_memory_t* memory, uint32_t initialPages, uint32_t maximumPages);
void wasm_rt_free_checked_memory (wasm_rt_memory_t* memory);

#endif
