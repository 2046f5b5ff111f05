/* RNNoise's C API over the module that wasm2c generates from the npm package's WebAssembly. */
#include "rnnoise.h"

#include "compiled_module.h"
#include "denoise_state.h"
#include "memory_image.h"
#include "wasm_trap.h"

#include <math.h>
#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

enum { frameBytes = RNNOISE_FRAME_SIZE * sizeof (float) };

static pthread_once_t moduleInitialisation = PTHREAD_ONCE_INIT;

/* Chosen once, with the module's initialisation, before any state exists. */
static const LinearLayerKernels* bestKernels;

static void initialiseModule (void)
{
    guardedModule.initialise();
    checkedModule.initialise();
    bestKernels = linear_layer_best_kernels();
}

int rnnoise_run_guarded (DenoiseState* state, void (*call) (DenoiseState*, void*), void* context)
{
    jmp_buf landing;
    jmp_buf* const enclosingLanding = wasm_trap_landing;
    wasm_trap_landing = &landing;

    /* A trap jumps back here, across generated C frames only. */
    const int trap = setjmp (landing);
    if (trap == 0)
        call (state, context);

    wasm_trap_landing = enclosingLanding;

    if (trap != 0)
        state->failed = 1;

    return trap;
}

/* Emscripten asks its host to grow memory to at least the requested number of bytes; 1 means done. */
u32 Z_envZ_emscripten_resize_heap (struct Z_env_instance_t* environment, u32 requestedBytes)
{
    wasm_rt_memory_t* const memory = environment->memory;
    const uint64_t requestedPages = ((uint64_t) requestedBytes + 65535) / 65536;

    if (requestedPages <= memory->pages)
        return 0;

    return wasm_rt_grow_memory (memory, (uint32_t) (requestedPages - memory->pages)) != UINT32_MAX;
}

/* RNNoise has nothing to say to a plug-in's users: report every byte as written and drop it. */
u32 Z_wasi_snapshot_preview1Z_fd_write (struct Z_wasi_snapshot_preview1_instance_t* system,
                                        u32 fileDescriptor, u32 vectors, u32 vectorCount, u32 writtenAddress)
{
    (void) fileDescriptor;
    wasm_rt_memory_t* const memory = system->memory;
    uint64_t written = 0;

    for (u32 i = 0; i < vectorCount; ++i)
    {
        const uint64_t lengthAddress = (uint64_t) vectors + 8u * i + 4u;
        if (lengthAddress + sizeof (u32) > memory->size)
            wasm_rt_trap (WASM_RT_TRAP_OOB);

        u32 length;
        memcpy (&length, memory->data + lengthAddress, sizeof length);
        written += length;
    }

    if ((uint64_t) writtenAddress + sizeof (u32) > memory->size)
        wasm_rt_trap (WASM_RT_TRAP_OOB);

    const u32 reported = (u32) written;
    memcpy (memory->data + writtenAddress, &reported, sizeof reported);
    return 0;
}

void Z_envZ___assert_fail (struct Z_env_instance_t* environment, u32 condition, u32 file, u32 line, u32 function)
{
    (void) environment, (void) condition, (void) file, (void) line, (void) function;
    wasm_rt_trap (WASM_RT_TRAP_UNREACHABLE);
}

/* The first state a copy of the module made, as RNNoise's own create left it, before any frame. Every state that copy
 * runs starts as a copy of it: its globals, its table and its memory, whose image the states share where the system
 * allows it. So a new state runs no initialisation, and the model's weights, which RNNoise only reads, are in memory
 * once for the whole process. It lives as long as the library is loaded. */
typedef struct
{
    Z_rnnoise_instance_t module; /* its memory released once captured in the image */
    u32 denoiser, input, output;
    MemoryImage* memory;         /* NULL until a prototype has been made */
    int cannotBeImaged;          /* the system would not keep an image: every state then initialises itself */
} Prototype;

/* The copies of the module in the order a state tries them: the guarded copy is the faster, the checked one needs no
 * more address space than its memory. A prototype serves its own copy alone, whose functions its table holds. */
static struct
{
    const CompiledModule* code;
    Prototype prototype;
} copies[] = { { &guardedModule }, { &checkedModule } };

enum { copyCount = sizeof copies / sizeof copies[0] };

static pthread_mutex_t prototypeLock = PTHREAD_MUTEX_INITIALIZER;

static DenoiseState* allocateState (const CompiledModule* code)
{
    DenoiseState* const state = calloc (1, sizeof (DenoiseState));

    if (state != NULL)
    {
        state->code = code;
        state->environment.memory = &state->module.w2c_memory;
        state->environment.module = &state->module;
        state->environment.code = code;
        state->environment.kernels = bestKernels;
        state->system.memory = &state->module.w2c_memory;
    }

    return state;
}

static void instantiate (DenoiseState* state, void* context)
{
    (void) context;
    Z_rnnoise_instance_t* const module = &state->module;
    const CompiledModule* const code = state->code;

    code->instantiate (module, &state->environment, &state->system);
    code->callConstructors (module);

    state->denoiser = code->create (module, 0);
    state->input = code->allocate (module, frameBytes);
    state->output = code->allocate (module, frameBytes);
}

static void instantiateFromPrototype (DenoiseState* state, void* context)
{
    const Prototype* const prototype = context;
    Z_rnnoise_instance_t* const module = &state->module;
    const wasm_rt_funcref_table_t* const table = &prototype->module.w2c___indirect_function_table;

    /* The globals as the prototype's initialisation left them; memory and table are the state's own, made below. */
    *module = prototype->module;
    module->Z_env_instance = &state->environment;
    module->Z_wasi_snapshot_preview1_instance = &state->system;
    module->w2c_memory.data = NULL;
    module->w2c___indirect_function_table.data = NULL;

    memory_image_allocate (&module->w2c_memory, prototype->memory, state->code->allocateMemory);
    wasm_rt_allocate_funcref_table (&module->w2c___indirect_function_table, table->size, table->max_size);

    /* A table entry closes over an instance: an entry over the prototype is one over this state. */
    const uintptr_t prototypeStart = (uintptr_t) &prototype->module;

    for (u32 i = 0; i < table->size; ++i)
    {
        wasm_rt_funcref_t entry = table->data[i];
        const uintptr_t instance = (uintptr_t) entry.module_instance;

        if (instance >= prototypeStart && instance < prototypeStart + sizeof (Z_rnnoise_instance_t))
            entry.module_instance = (char*) module + (instance - prototypeStart);

        module->w2c___indirect_function_table.data[i] = entry;
    }

    state->denoiser = prototype->denoiser;
    state->input = prototype->input;
    state->output = prototype->output;
}

/* Keeps a copy of RNNoise's own state as made: everything it carries from frame to frame lives there. The heap was
 * fresh when create allocated it and the input frame next, so the state ends where the input frame's block begins. */
static int keepFreshState (DenoiseState* state)
{
    if (state->input <= state->denoiser || state->input > state->module.w2c_memory.size)
        return 0;

    state->freshSize = state->input - state->denoiser;
    state->fresh = malloc (state->freshSize);
    if (state->fresh == NULL)
        return 0;

    memcpy (state->fresh, state->module.w2c_memory.data + state->denoiser, state->freshSize);
    return 1;
}

static DenoiseState* createWith (const CompiledModule* code, void (*instantiation) (DenoiseState*, void*),
                                 void* context)
{
    DenoiseState* const state = allocateState (code);
    if (state == NULL)
        return NULL;

    if (rnnoise_run_guarded (state, instantiation, context) != 0
        || state->denoiser == 0 || state->input == 0 || state->output == 0 || ! keepFreshState (state))
    {
        rnnoise_destroy (state);
        return NULL;
    }

    return state;
}

/* Under prototypeLock. Returns non-zero once there is a prototype. Without address space or memory for the first
 * state there is none, and the next state tries again; a system that keeps no image (no memory files, as in some
 * sandboxes) is not asked twice. */
static int makePrototype (const CompiledModule* code, Prototype* prototype)
{
    if (prototype->memory != NULL)
        return 1;

    if (prototype->cannotBeImaged)
        return 0;

    DenoiseState* const first = createWith (code, instantiate, NULL);
    if (first == NULL)
        return 0;

    prototype->memory = memory_image_capture (&first->module.w2c_memory);
    prototype->cannotBeImaged = prototype->memory == NULL;

    if (prototype->memory != NULL)
    {
        prototype->module = first->module;
        prototype->module.w2c_memory.data = NULL;
        prototype->denoiser = first->denoiser;
        prototype->input = first->input;
        prototype->output = first->output;

        /* The table stays with the prototype; the memory goes with the first state. */
        first->module.w2c___indirect_function_table.data = NULL;
    }

    rnnoise_destroy (first);
    return prototype->memory != NULL;
}

/* A host may unload the plug-in and load it again in the same process: the images must not outlive the library. */
__attribute__ ((destructor)) static void releasePrototypes (void)
{
    for (int i = 0; i < copyCount; ++i)
    {
        memory_image_release (copies[i].prototype.memory);
        wasm_rt_free_funcref_table (&copies[i].prototype.module.w2c___indirect_function_table);
    }
}

int rnnoise_get_frame_size (void)
{
    return RNNOISE_FRAME_SIZE;
}

DenoiseState* rnnoise_create_with (const CompiledModule* code)
{
    pthread_once (&moduleInitialisation, initialiseModule);

    Prototype* prototype = NULL;
    for (int i = 0; i < copyCount; ++i)
        if (copies[i].code == code)
            prototype = &copies[i].prototype;

    pthread_mutex_lock (&prototypeLock);
    const int hasPrototype = makePrototype (code, prototype);
    pthread_mutex_unlock (&prototypeLock);

    /* Without a prototype the state is made the slow way, with a copy of the model of its own. */
    return createWith (code, hasPrototype ? instantiateFromPrototype : instantiate, prototype);
}

DenoiseState* rnnoise_create (void)
{
    DenoiseState* state = NULL;

    /* Chosen once, for the state's whole life: its memory is reserved the way its copy needs. */
    for (int i = 0; i < copyCount && state == NULL; ++i)
        state = rnnoise_create_with (copies[i].code);

    return state;
}

void rnnoise_destroy (DenoiseState* state)
{
    if (state == NULL)
        return;

    /* The whole instance goes, so nothing inside it needs freeing first. */
    state->code->free (&state->module);
    free (state->fresh);
    free (state);
}

typedef struct
{
    float* out;
    const float* in;
    float voiceProbability;
} FrameCall;

static void processFrame (DenoiseState* state, void* context)
{
    FrameCall* const frame = context;
    Z_rnnoise_instance_t* const module = &state->module;

    /* Both buffers are copied, so out may alias in. Linear memory never moves: it is reserved at its full size. */
    memcpy (module->w2c_memory.data + state->input, frame->in, frameBytes);
    frame->voiceProbability = state->code->processFrame (module, state->denoiser, state->output, state->input);
    memcpy (frame->out, module->w2c_memory.data + state->output, frameBytes);
}

static int isFiniteFrame (const float* samples, float voiceProbability)
{
    int finite = isfinite (voiceProbability);

    for (int i = 0; i < RNNOISE_FRAME_SIZE; ++i)
        finite &= isfinite (samples[i]);

    return finite;
}

float rnnoise_process_frame (DenoiseState* state, float* out, const float* in)
{
    if (! state->failed)
    {
        FrameCall frame = { out, in, 0.0f };
        if (rnnoise_run_guarded (state, processFrame, &frame) == 0)
        {
            if (isFiniteFrame (out, frame.voiceProbability))
                return frame.voiceProbability;

            /* Input beyond what single precision can square leaves RNNoise's recurrent state not a number, and every
             * later frame with it: the state starts over as new. */
            memcpy (state->module.w2c_memory.data + state->denoiser, state->fresh, state->freshSize);
        }
    }

    memset (out, 0, frameBytes);
    return 0.0f;
}

int rnnoise_has_failed (const DenoiseState* state)
{
    return state->failed;
}
