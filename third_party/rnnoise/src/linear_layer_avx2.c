/* The kernels in AVX2, compiled for it alone (see RnNoise.cmake) and only run where the CPU has it. */
#include "linear_layer.h"

#include <immintrin.h>
#include <string.h>

static int isSupported (void)
{
    return __builtin_cpu_supports ("avx2");
}

/* Eight at a time: the products in float, then four by four in double. */
static inline __m128i quantiseFour (__m128 products)
{
    const __m256d halfUp = _mm256_floor_pd (_mm256_add_pd (_mm256_cvtps_pd (products), _mm256_set1_pd (0.5)));
    /* cvttpd2dq gives 0x80000000 for NaN and beyond either end, the low byte of the module's 0 and INT32_MIN; above
     * INT32_MAX the module saturates to 0x7fffffff, whose low byte 0xff a -1 put over it gives. */
    const __m256d above = _mm256_and_pd (_mm256_cmp_pd (halfUp, _mm256_set1_pd (2147483648.0), _CMP_GE_OQ),
                                         _mm256_set1_pd (-1.0));
    return _mm_or_si128 (_mm256_cvttpd_epi32 (halfUp), _mm256_cvttpd_epi32 (above));
}

static void quantise (uint8_t* quantised, const float* in, int columns)
{
    const __m128i lowBytes = _mm_setr_epi8 (0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    int i = 0;

    for (; i + 8 <= columns; i += 8)
    {
        const __m256 products = _mm256_mul_ps (_mm256_loadu_ps (in + i), _mm256_set1_ps (127.0f));
        const __m128i low = _mm_shuffle_epi8 (quantiseFour (_mm256_castps256_ps128 (products)), lowBytes);
        const __m128i high = _mm_shuffle_epi8 (quantiseFour (_mm256_extractf128_ps (products, 1)), lowBytes);
        _mm_storel_epi64 ((__m128i*) (quantised + i), _mm_unpacklo_epi32 (low, high));
    }

    for (; i < columns; ++i)
        quantised[i] = linear_layer_quantise (in[i]);
}

/* vectors × 8 rows from row on, each sum in the order of the columns; inlined for each count, so the sums stay in
 * registers and as many chains of additions run side by side. */
static inline __attribute__ ((always_inline)) void denseFloatRows (float* out, const float* weights, const float* in,
                                                                  int rows, int columns, int row, int vectors)
{
    __m256 sums[8];
    for (int v = 0; v < vectors; ++v)
        sums[v] = _mm256_setzero_ps();

    for (int column = 0; column < columns; ++column)
    {
        const float* const w = weights + (size_t) column * (size_t) rows + (size_t) row;
        const __m256 x = _mm256_set1_ps (in[column]);

        for (int v = 0; v < vectors; ++v)
            sums[v] = _mm256_add_ps (sums[v], _mm256_mul_ps (_mm256_loadu_ps (w + 8 * v), x));
    }

    for (int v = 0; v < vectors; ++v)
        _mm256_storeu_ps (out + row + 8 * v, sums[v]);
}

static void denseFloat (float* out, const float* weights, const float* in, int rows, int columns)
{
    int row = 0;
    for (; row + 64 <= rows; row += 64)
        denseFloatRows (out, weights, in, rows, columns, row, 8);
    for (; row < rows; row += 16)
        denseFloatRows (out, weights, in, rows, columns, row, 2);
}

/* The quantised input widened to int16, for multiplying pairs with vpmaddwd. */
static void widen (int16_t wide[linearLayerQuantisedBytes], const int8_t* quantised)
{
    for (int i = 0; i < linearLayerQuantisedBytes; i += 16)
        _mm256_storeu_si256 ((__m256i*) (wide + i),
                             _mm256_cvtepi8_epi16 (_mm_loadu_si128 ((const __m128i*) (quantised + i))));
}

/* Rows 0-3 of the block into low, 4-7 into high, each row as two int32 halves. */
static inline void addBlock (__m256i* low, __m256i* high, const int8_t* block, const int16_t* x)
{
    int64_t four;
    memcpy (&four, x, sizeof four);
    const __m256i inputs = _mm256_set1_epi64x (four);
    const __m256i lowWeights = _mm256_cvtepi8_epi16 (_mm_loadu_si128 ((const __m128i*) block));
    const __m256i highWeights = _mm256_cvtepi8_epi16 (_mm_loadu_si128 ((const __m128i*) (block + 16)));

    *low = _mm256_add_epi32 (*low, _mm256_madd_epi16 (lowWeights, inputs));
    *high = _mm256_add_epi32 (*high, _mm256_madd_epi16 (highWeights, inputs));
}

static inline void storeScaled (float* out, __m256i low, __m256i high, const float* scale)
{
    /* Pairs of halves summed: rows 0 1 4 5 | 2 3 6 7, then put in order. */
    const __m256i totals = _mm256_permute4x64_epi64 (_mm256_hadd_epi32 (low, high), _MM_SHUFFLE (3, 1, 2, 0));
    _mm256_storeu_ps (out, _mm256_mul_ps (_mm256_cvtepi32_ps (totals), _mm256_loadu_ps (scale)));
}

static void denseInt8 (float* out, const int8_t* weights, const int8_t* quantised, const float* scale, int rows,
                       int columnBlocks)
{
    int16_t wide[linearLayerQuantisedBytes];
    widen (wide, quantised);

    for (int row = 0; row < rows; row += 8)
    {
        __m256i low = _mm256_setzero_si256(), high = _mm256_setzero_si256();

        for (int block = 0; block < columnBlocks; ++block, weights += 32)
            addBlock (&low, &high, weights, wide + 4 * block);

        storeScaled (out + row, low, high, scale + row);
    }
}

static int sparseInt8 (float* out, const int8_t* weights, const int32_t* index, const int8_t* quantised,
                       const float* scale, int rows)
{
    int16_t wide[linearLayerQuantisedBytes];
    widen (wide, quantised);

    for (int row = 0; row < rows; row += 8)
    {
        __m256i low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
        const int32_t blocks = *index++;

        for (int32_t block = 0; block < blocks; ++block, weights += 32)
        {
            const int32_t position = *index++;
            if ((uint32_t) position > linearLayerQuantisedBytes - 4)
                return -1;

            addBlock (&low, &high, weights, wide + position);
        }

        storeScaled (out + row, low, high, scale + row);
    }

    return 0;
}

const LinearLayerKernels linear_layer_avx2 = { "AVX2", isSupported, quantise, denseFloat, denseInt8, sparseInt8 };
