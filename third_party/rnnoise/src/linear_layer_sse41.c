/* The kernels in SSE4.1, compiled for it alone (see RnNoise.cmake) and only run where the CPU has it. */
#include "linear_layer.h"

#include <smmintrin.h>
#include <string.h>

static int isSupported (void)
{
    /* Non-zero only when the CPU reports SSE4.1; every other function in this file needs it. */
    return __builtin_cpu_supports ("sse4.1");
}

/* Four at a time: the products in float, then two by two in double. */
static inline __m128i quantiseTwo (__m128 products)
{
    /* The product is rounded to float first, then widened to double before adding 0.5 and
       flooring. This is the same two-step rounding as linear_layer_quantise. */
    const __m128d halfUp = _mm_floor_pd (_mm_add_pd (_mm_cvtps_pd (products), _mm_set1_pd (0.5)));
    /* cvttpd2dq gives 0x80000000 for NaN and beyond either end, the low byte of the module's 0 and INT32_MIN; above
     * INT32_MAX the module saturates to 0x7fffffff, whose low byte 0xff a -1 put over it gives. */
    const __m128d above = _mm_and_pd (_mm_cmpge_pd (halfUp, _mm_set1_pd (2147483648.0)), _mm_set1_pd (-1.0));
    /* Each conversion fills only the two low int32 lanes and zeroes the upper two, so the OR
       leaves them zero. */
    return _mm_or_si128 (_mm_cvttpd_epi32 (halfUp), _mm_cvttpd_epi32 (above));
}

static void quantise (uint8_t* quantised, const float* in, int columns)
{
    /* Picks byte 0 of each of the four int32 lanes, which keeps only the low bytes as the module
       does. The -1 entries zero the remaining bytes. */
    const __m128i lowBytes = _mm_setr_epi8 (0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    int i = 0;

    for (; i + 4 <= columns; i += 4)
    {
        const __m128 products = _mm_mul_ps (_mm_loadu_ps (in + i), _mm_set1_ps (127.0f));
        /* Moving the high pair of products down lets a second quantiseTwo handle floats 2 and 3.
           Joining the two results keeps the four values in column order. */
        const __m128i whole = _mm_unpacklo_epi64 (quantiseTwo (products), quantiseTwo (_mm_movehl_ps (products, products)));
        const int bytes = _mm_cvtsi128_si32 (_mm_shuffle_epi8 (whole, lowBytes));
        memcpy (quantised + i, &bytes, sizeof bytes);
    }

    /* A tail of fewer than four columns goes through the scalar routine, which gives the same
       bytes. */
    for (; i < columns; ++i)
        quantised[i] = linear_layer_quantise (in[i]);
}

/* vectors × 4 rows from row on, each sum in the order of the columns; inlined for each count. */
static inline __attribute__ ((always_inline)) void denseFloatRows (float* out, const float* weights, const float* in,
                                                                  int rows, int columns, int row, int vectors)
{
    __m128 sums[8];
    for (int v = 0; v < vectors; ++v)
        sums[v] = _mm_setzero_ps();

    for (int column = 0; column < columns; ++column)
    {
        const float* const w = weights + (size_t) column * (size_t) rows + (size_t) row;
        const __m128 x = _mm_set1_ps (in[column]);

        for (int v = 0; v < vectors; ++v)
            sums[v] = _mm_add_ps (sums[v], _mm_mul_ps (_mm_loadu_ps (w + 4 * v), x));
    }

    for (int v = 0; v < vectors; ++v)
        _mm_storeu_ps (out + row + 4 * v, sums[v]);
}

static void denseFloat (float* out, const float* weights, const float* in, int rows, int columns)
{
    int row = 0;
    /* Eight vectors cover 32 rows, and four vectors cover the final 16. With rows a multiple of
       16, the second loop ends exactly. Example: 48 rows take one 32-row pass, then one 16-row
       pass. */
    for (; row + 32 <= rows; row += 32)
        denseFloatRows (out, weights, in, rows, columns, row, 8);
    for (; row < rows; row += 16)
        denseFloatRows (out, weights, in, rows, columns, row, 4);
}

static void widen (int16_t wide[linearLayerQuantisedBytes], const int8_t* quantised)
{
    /* Widens all 2048 bytes, whatever the column count, because a sparse position may point
       anywhere up to 2044. */
    for (int i = 0; i < linearLayerQuantisedBytes; i += 8)
        _mm_storeu_si128 ((__m128i*) (wide + i), _mm_cvtepi8_epi16 (_mm_loadl_epi64 ((const __m128i*) (quantised + i))));
}

/* Two rows of the block per vector, each row as two int32 halves. */
static inline void addBlock (__m128i sums[4], const int8_t* block, const int16_t* x)
{
    /* The four int16 inputs are copied into both halves, so each multiply-add applies them to two
       rows at once. */
    const __m128i inputs = _mm_unpacklo_epi64 (_mm_loadl_epi64 ((const __m128i*) x),
                                               _mm_loadl_epi64 ((const __m128i*) x));

    for (int pair = 0; pair < 4; ++pair)
    {
        /* Eight weight bytes hold two rows of four. Each multiply-add yields two int32 partial
           sums per row. */
        const __m128i weights = _mm_cvtepi8_epi16 (_mm_loadl_epi64 ((const __m128i*) (block + 8 * pair)));
        sums[pair] = _mm_add_epi32 (sums[pair], _mm_madd_epi16 (weights, inputs));
    }
}

static inline void storeScaled (float* out, const __m128i sums[4], const float* scale)
{
    /* The horizontal add sums each row's two halves. sums[0] and sums[1] give rows 0-3 in order,
       and sums[2] and sums[3] give rows 4-7. */
    const __m128i first = _mm_hadd_epi32 (sums[0], sums[1]), second = _mm_hadd_epi32 (sums[2], sums[3]);
    _mm_storeu_ps (out, _mm_mul_ps (_mm_cvtepi32_ps (first), _mm_loadu_ps (scale)));
    _mm_storeu_ps (out + 4, _mm_mul_ps (_mm_cvtepi32_ps (second), _mm_loadu_ps (scale + 4)));
}

static void denseInt8 (float* out, const int8_t* weights, const int8_t* quantised, const float* scale, int rows,
                       int columnBlocks)
{
    int16_t wide[linearLayerQuantisedBytes];
    widen (wide, quantised);

    for (int row = 0; row < rows; row += 8)
    {
        __m128i sums[4] = { _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128() };

        for (int block = 0; block < columnBlocks; ++block, weights += 32)
            addBlock (sums, weights, wide + 4 * block);

        storeScaled (out + row, sums, scale + row);
    }
}

static int sparseInt8 (float* out, const int8_t* weights, const int32_t* index, const int8_t* quantised,
                       const float* scale, int rows)
{
    int16_t wide[linearLayerQuantisedBytes];
    widen (wide, quantised);

    for (int row = 0; row < rows; row += 8)
    {
        __m128i sums[4] = { _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128() };
        /* The count comes first, then the positions. A count of zero or below adds no blocks. */
        const int32_t blocks = *index++;

        for (int32_t block = 0; block < blocks; ++block, weights += 32)
        {
            const int32_t position = *index++;
            /* Same bound as the portable kernel. Reading wide + position takes four int16 values,
               which must lie inside the quantised input. */
            if ((uint32_t) position > linearLayerQuantisedBytes - 4)
                return -1;

            addBlock (sums, weights, wide + position);
        }

        storeScaled (out + row, sums, scale + row);
    }

    return 0;
}

const LinearLayerKernels linear_layer_sse41 = { "SSE4.1", isSupported, quantise, denseFloat, denseInt8, sparseInt8 };
