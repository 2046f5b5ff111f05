#ifndef HUSHLING_LINEAR_LAYER_H
#define HUSHLING_LINEAR_LAYER_H

/* RNNoise's linear layer (compute_linear), the module's hottest function, in native code: the module imports it as
 * env.compute_linear. It computes the very bits the module's own function does. The float layers keep each output's
 * sum in the module's order and only run outputs side by side; the int8 layers are exact integer arithmetic, where
 * any order gives the same result. One portable implementation is the reference, one file per vector instruction set
 * holds the others, and linear_layer.c picks among them by the CPU and hands every layer it cannot prove plain
 * (ranges outside memory, overlapping arrays, shapes RNNoise's model does not use) to the module's own function. */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Sums of int8 products stay exact in float and in int32 while a row has at most this many blocks of four. */
enum { linearLayerMaximumBlocksPerRow = 256 };

/* The module quantises the input to int8 on its stack, 2048 bytes below the stack pointer; block positions read it. */
enum { linearLayerQuantisedBytes = 2048 };

/* An input as the int8 layers take it: floor (0.5 + 127 x) as the module computes it, the product in float and the
 * rest in double, NaN to 0 and saturated to int32, of which only the low byte is kept, so values beyond ±1 wrap.
 * Every kernel file has its own copy of this, for what its vectors leave over. */
static inline uint8_t linear_layer_quantise (float value)
{
    const double halfUp = 0.5 + (double) (127.0f * value);
    int64_t whole;

    if (halfUp != halfUp)
        whole = 0;
    else if (halfUp >= 2147483648.0)
        whole = INT32_MAX;
    else if (halfUp < -2147483648.0)
        whole = INT32_MIN;
    else
    {
        whole = (int64_t) halfUp;
        whole -= (double) whole > halfUp;
    }

    return (uint8_t) ((uint64_t) whole & 0xff);
}

typedef struct LinearLayerKernels
{
    const char* name;

    /* Non-zero when this CPU and its operating system run the kernels. */
    int (*isSupported) (void);

    /* quantised[i] = linear_layer_quantise (in[i]) for i below columns. */
    void (*quantise) (uint8_t* quantised, const float* in, int columns);

    /* out[i] = sum over j of weights[j * rows + i] * in[j], added from +0 in the order of j; rows a multiple of 16. */
    void (*denseFloat) (float* out, const float* weights, const float* in, int rows, int columns);

    /* Rows in groups of 8, each group a run of blocks of 8 rows by 4 columns of int8 weights, 32 bytes row by row,
     * read from weights onwards without gaps. out[i] = (float) (sum of the row's products) * scale[i].
     * Dense: every group has columnBlocks blocks at the positions 0, 4, 8...
     * Sparse: index holds, for every group, its number of blocks (none when below 1), then each block's position;
     * returns -1, leaving out unfinished, at a position that reaches outside the quantised input, else 0. */
    void (*denseInt8) (float* out, const int8_t* weights, const int8_t* quantised, const float* scale, int rows,
                       int columnBlocks);
    int (*sparseInt8) (float* out, const int8_t* weights, const int32_t* index, const int8_t* quantised,
                       const float* scale, int rows);
} LinearLayerKernels;

extern const LinearLayerKernels linear_layer_portable;
extern const LinearLayerKernels linear_layer_sse41;
extern const LinearLayerKernels linear_layer_avx2;
extern const LinearLayerKernels linear_layer_avx512;

/* Every implementation, the portable one first; NULL-terminated. */
extern const LinearLayerKernels* const linear_layer_all_kernels[];

/* The fastest kernels this machine runs. */
const LinearLayerKernels* linear_layer_best_kernels (void);

#ifdef __cplusplus
}
#endif

#endif
