#ifndef HUSHLING_RNNOISE_H
#define HUSHLING_RNNOISE_H

/* RNNoise's own C API, over RNNoise compiled from WebAssembly with its built-in model.
 * Symbols keep RNNoise's names: the library is built with hidden visibility (the generated module and its
 * runtime included), so inside the plug-in binary these calls never bind to an RNNoise or a wasm2c runtime
 * that the host has loaded, and the plug-in exports none of them. */

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DenoiseState DenoiseState;

enum { RNNOISE_FRAME_SIZE = 480 };

/* Samples per frame: 480, 10 ms at 48 kHz. */
int rnnoise_get_frame_size(void);

/* A state using the built-in model, with a module instance of its own: states share nothing they write. Every state
 * starts from the memory of the first one made in the process, whose pages, the model's weights among them, the
 * states share until they write to them (on Linux and other POSIX systems; on Windows each state gets a copy).
 * A state reserves over 8 GiB of address space, so that the module's memory accesses need no checks; where the
 * process may not have that much, the state runs a copy of the module that checks them, reserving some 20 MiB, with
 * the very same output. Returns NULL when neither can be made (no address space or memory left). */
DenoiseState* rnnoise_create(void);

/* Releases the state and everything its instance holds. Accepts NULL. */
void rnnoise_destroy(DenoiseState* state);

/* Denoises one frame of RNNOISE_FRAME_SIZE samples on a 16-bit scale and returns the frame's voice probability,
 * 0 to 1. out may equal in. A failed state writes zeros and returns 0. A frame that comes out not a number or
 * infinite (input far beyond the 16-bit scale drives RNNoise past single precision) comes out as zeros instead, and
 * the state starts over as a new one, without allocating. */
float rnnoise_process_frame(DenoiseState* state, float* out, const float* in);

/* Non-zero once the state's module has trapped. The trap is caught inside this library on the calling thread;
 * from then on the state only produces silence. */
int rnnoise_has_failed(const DenoiseState* state);

#ifdef __cplusplus
}
#endif

#endif
