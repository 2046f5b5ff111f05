/* The kernels in AVX-512 with VNNI (vpdpwssd multiplies int16 pairs and adds them in one instruction), compiled for
 * them alone (see RnNoise.cmake) and only run where the CPU has them. */
#include "linear_layer.h"

#include <immintrin.h>
#include <string.h>

static int isSupported (void)
{
    return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512bw")
           && __builtin_cpu_supports ("avx512vl") && __builtin_cpu_supports ("avx512vnni");
}

/* Sixteen at a time: the products in float, then eight by eight in double. */
static inline __m128i quantiseEight (__m256 products)
{
    const __m512d halfUp = _mm512_roundscale_pd (_mm512_add_pd (_mm512_cvtps_pd (products), _mm512_set1_pd (0.5)),
                                                 _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    /* vcvttpd2dq gives 0x80000000 for NaN and beyond either end, the low byte of the module's 0 and INT32_MIN; above
     * INT32_MAX the module saturates to 0x7fffffff, whose low byte is 0xff. */
    const __mmask8 above = _mm512_cmp_pd_mask (halfUp, _mm512_set1_pd (2147483648.0), _CMP_GE_OQ);
    const __m256i whole = _mm256_mask_mov_epi32 (_mm512_cvttpd_epi32 (halfUp), above, _mm256_set1_epi32 (-1));
    return _mm256_cvtepi32_epi8 (whole);
}

static void quantise (uint8_t* quantised, const float* in, int columns)
{
    int i = 0;

    for (; i + 16 <= columns; i += 16)
    {
        const __m512 products = _mm512_mul_ps (_mm512_loadu_ps (in + i), _mm512_set1_ps (127.0f));
        const __m256 low = _mm512_castps512_ps256 (products);
        const __m256 high = _mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (products), 1));
        _mm_storeu_si128 ((__m128i*) (quantised + i), _mm_unpacklo_epi64 (quantiseEight (low), quantiseEight (high)));
    }

    for (; i < columns; ++i)
        quantised[i] = linear_layer_quantise (in[i]);
}

/* vectors × 16 rows from row on, each sum in the order of the columns; inlined for each count. */
static inline __attribute__ ((always_inline)) void denseFloatRows (float* out, const float* weights, const float* in,
                                                                  int rows, int columns, int row, int vectors)
{
    __m512 sums[8];
    for (int v = 0; v < vectors; ++v)
        sums[v] = _mm512_setzero_ps();

    for (int column = 0; column < columns; ++column)
    {
        const float* const w = weights + (size_t) column * (size_t) rows + (size_t) row;
        const __m512 x = _mm512_set1_ps (in[column]);

        for (int v = 0; v < vectors; ++v)
            sums[v] = _mm512_add_ps (sums[v], _mm512_mul_ps (_mm512_loadu_ps (w + 16 * v), x));
    }

    for (int v = 0; v < vectors; ++v)
        _mm512_storeu_ps (out + row + 16 * v, sums[v]);
}

static void denseFloat (float* out, const float* weights, const float* in, int rows, int columns)
{
    int row = 0;
    for (; row + 128 <= rows; row += 128)
        denseFloatRows (out, weights, in, rows, columns, row, 8);
    for (; row + 32 <= rows; row += 32)
        denseFloatRows (out, weights, in, rows, columns, row, 2);
    for (; row < rows; row += 16)
        denseFloatRows (out, weights, in, rows, columns, row, 1);
}

static void widen (int16_t wide[linearLayerQuantisedBytes], const int8_t* quantised)
{
    for (int i = 0; i < linearLayerQuantisedBytes; i += 32)
        _mm512_storeu_si512 (wide + i, _mm512_cvtepi8_epi16 (_mm256_loadu_si256 ((const __m256i*) (quantised + i))));
}

/* All 8 rows of the block, each row as two int32 halves in neighbouring lanes. */
static inline __m512i addBlock (__m512i sums, const int8_t* block, const int16_t* x)
{
    int64_t four;
    memcpy (&four, x, sizeof four);
    const __m512i weights = _mm512_cvtepi8_epi16 (_mm256_loadu_si256 ((const __m256i*) block));
    return _mm512_dpwssd_epi32 (sums, weights, _mm512_set1_epi64 (four));
}

static inline void storeScaled (float* out, __m512i sums, const float* scale)
{
    const __m256i totals = _mm256_add_epi32 (_mm512_cvtepi64_epi32 (sums),
                                             _mm512_cvtepi64_epi32 (_mm512_srli_epi64 (sums, 32)));
    _mm256_storeu_ps (out, _mm256_mul_ps (_mm256_cvtepi32_ps (totals), _mm256_loadu_ps (scale)));
}

/* Integer sums are exact in any order: two chains of blocks side by side hide vpdpwssd's latency. */
static void denseInt8 (float* out, const int8_t* weights, const int8_t* quantised, const float* scale, int rows,
                       int columnBlocks)
{
    int16_t wide[linearLayerQuantisedBytes];
    widen (wide, quantised);

    for (int row = 0; row < rows; row += 8)
    {
        __m512i even = _mm512_setzero_si512(), odd = _mm512_setzero_si512();
        int block = 0;

        for (; block + 2 <= columnBlocks; block += 2, weights += 64)
        {
            even = addBlock (even, weights, wide + 4 * block);
            odd = addBlock (odd, weights + 32, wide + 4 * block + 4);
        }
        for (; block < columnBlocks; ++block, weights += 32)
            even = addBlock (even, weights, wide + 4 * block);

        storeScaled (out + row, _mm512_add_epi32 (even, odd), scale + row);
    }
}

static int sparseInt8 (float* out, const int8_t* weights, const int32_t* index, const int8_t* quantised,
                       const float* scale, int rows)
{
    int16_t wide[linearLayerQuantisedBytes];
    widen (wide, quantised);
    const uint32_t lastPosition = linearLayerQuantisedBytes - 4;

    for (int row = 0; row < rows; row += 8)
    {
        __m512i even = _mm512_setzero_si512(), odd = _mm512_setzero_si512();
        const int32_t blocks = *index++;
        int32_t block = 0;

        for (; block + 2 <= blocks; block += 2, index += 2, weights += 64)
        {
            if ((uint32_t) index[0] > lastPosition || (uint32_t) index[1] > lastPosition)
                return -1;

            even = addBlock (even, weights, wide + index[0]);
            odd = addBlock (odd, weights + 32, wide + index[1]);
        }
        for (; block < blocks; ++block, ++index, weights += 32)
        {
            if ((uint32_t) index[0] > lastPosition)
                return -1;

            even = addBlock (even, weights, wide + index[0]);
        }

        storeScaled (out + row, _mm512_add_epi32 (even, odd), scale + row);
    }

    return 0;
}

const LinearLayerKernels linear_layer_avx512 = { "AVX-512 VNNI", isSupported, quantise, denseFloat, denseInt8, sparseInt8 };
