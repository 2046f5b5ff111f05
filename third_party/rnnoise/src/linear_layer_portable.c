/* The reference kernels: plain C that any CPU runs, written as the module's own loops are. */
#include "linear_layer.h"

#include <string.h>

static int alwaysSupported (void)
{
    return 1;
}

static void quantise (uint8_t* quantised, const float* in, int columns)
{
    for (int i = 0; i < columns; ++i)
        quantised[i] = linear_layer_quantise (in[i]);
}

/* Handles 16 rows per pass, so rows must be a multiple of 16. The weights are stored column by
   column: weights[column * rows + row]. Each sum starts at +0 and adds its products in column
   order, the same order the module uses, so every float result comes out the same. */
static void denseFloat (float* out, const float* weights, const float* in, int rows, int columns)
{
    for (int row = 0; row < rows; row += 16)
    {
        float sums[16] = { 0 };

        for (int column = 0; column < columns; ++column)
        {
            const float* const w = weights + (size_t) column * (size_t) rows + (size_t) row;
            for (int i = 0; i < 16; ++i)
                sums[i] = sums[i] + w[i] * in[column];
        }

        memcpy (out + row, sums, sizeof sums);
    }
}

/* Adds one block's products to its 8 rows' totals. */
static void addBlock (int32_t totals[8], const int8_t* block, const int8_t* x)
{
    /* The int8 products are promoted to int. One block adds at most 4 × 128 × 128 = 65536 in
       magnitude, so 256 blocks stay near 2^24. That is exact in int32 and exact in the float
       conversion. */
    for (int i = 0; i < 8; ++i)
        totals[i] += block[4 * i] * x[0] + block[4 * i + 1] * x[1] + block[4 * i + 2] * x[2] + block[4 * i + 3] * x[3];
}

static void scaleTotals (float* out, const int32_t totals[8], const float* scale)
{
    for (int i = 0; i < 8; ++i)
        out[i] = (float) totals[i] * scale[i];
}

static void denseInt8 (float* out, const int8_t* weights, const int8_t* quantised, const float* scale, int rows,
                       int columnBlocks)
{
    for (int row = 0; row < rows; row += 8)
    {
        int32_t totals[8] = { 0 };

        /* The weights pointer moves on 32 bytes per block and is never reset, so each group of 8
           rows reads its blocks right after the previous group's. */
        for (int block = 0; block < columnBlocks; ++block, weights += 32)
            addBlock (totals, weights, quantised + 4 * block);

        scaleTotals (out + row, totals, scale + row);
    }
}

static int sparseInt8 (float* out, const int8_t* weights, const int32_t* index, const int8_t* quantised,
                       const float* scale, int rows)
{
    for (int row = 0; row < rows; row += 8)
    {
        int32_t totals[8] = { 0 };
        /* Each group's entry is its block count followed by that many positions. A count of zero
           or below runs no blocks and leaves all eight totals at 0. */
        const int32_t blocks = *index++;

        for (int32_t block = 0; block < blocks; ++block, weights += 32)
        {
            const int32_t position = *index++;
            /* The unsigned cast turns a negative position into a huge one, so this one test
               rejects both negative positions and positions past 2044, the last start that still
               has four bytes. Groups already done stay written. */
            if ((uint32_t) position > linearLayerQuantisedBytes - 4)
                return -1;

            addBlock (totals, weights, quantised + position);
        }

        scaleTotals (out + row, totals, scale + row);
    }

    return 0;
}

const LinearLayerKernels linear_layer_portable = { "portable", alwaysSupported, quantise, denseFloat, denseInt8, sparseInt8 };
