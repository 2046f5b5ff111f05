/* The module's import env.compute_linear: RNNoise's linear layer on the instance's own memory, in native kernels.
 * Every range the layer touches is checked against the memory first, and any layer that is not plain (a range
 * outside memory or misaligned, an output that overlaps what is read, a shape the model does not use) goes to the
 * module's own function instead, which then traps or computes exactly as it always did. */
#include "linear_layer.h"

#include "denoise_state.h"

#include <string.h>

/* The layer record, as the module's function reads it: 32-bit fields at these offsets. */
enum
{
    biasField = 0,
    int8WeightsField = 8,
    floatWeightsField = 12,
    blockIndexField = 16,
    diagonalField = 20,
    scaleField = 24,
    inputsField = 28,
    outputsField = 32,
    recordBytes = 36
};

enum { maximumRanges = 10 };

typedef struct
{
    uint64_t start, end;
} Range;

/* What the layer reads and writes, each range checked against the memory as it is added. */
typedef struct
{
    uint64_t memorySize;
    Range reads[maximumRanges];
    int readCount;
    Range written[2];
    int writtenCount;
    int outOfBounds;
} Access;

static Range makeRange (Access* access, uint32_t address, uint64_t bytes, uint32_t alignment)
{
    const Range range = { address, (uint64_t) address + bytes };

    if (range.end > access->memorySize || address % alignment != 0)
        access->outOfBounds = 1;

    return range;
}

static void addRead (Access* access, uint32_t address, uint64_t bytes, uint32_t alignment)
{
    access->reads[access->readCount++] = makeRange (access, address, bytes, alignment);
}

static void addWritten (Access* access, uint32_t address, uint64_t bytes, uint32_t alignment)
{
    access->written[access->writtenCount++] = makeRange (access, address, bytes, alignment);
}

static int overlap (Range a, Range b)
{
    return a.start < b.end && b.start < a.end;
}

/* The module writes its output and quantised input as it reads the rest: only apart do both orders agree. */
static int isPlain (const Access* access)
{
    if (access->outOfBounds)
        return 0;

    for (int w = 0; w < access->writtenCount; ++w)
    {
        for (int r = 0; r < access->readCount; ++r)
            if (overlap (access->written[w], access->reads[r]))
                return 0;

        for (int other = w + 1; other < access->writtenCount; ++other)
            if (overlap (access->written[w], access->written[other]))
                return 0;
    }

    return 1;
}

/* The float layer whose outputs the module sums one at a time: RNNoise's voice activity, a single output. */
static void serialFloat (float* out, const float* weights, const float* in, int rows, int columns)
{
    for (int row = 0; row < rows; ++row)
    {
        float sum = 0.0f;
        for (int column = 0; column < columns; ++column)
            sum = sum + weights[(size_t) column * (size_t) rows + (size_t) row] * in[column];
        out[row] = sum;
    }
}

/* Groups of rows a sparse layer's index holds, and the blocks they name, if every group's count is within bounds. */
static int measureBlockIndex (const uint8_t* memory, Access* access, uint32_t index, int rows, uint64_t* blocks)
{
    uint64_t address = index;
    *blocks = 0;

    for (int row = 0; row < rows; row += 8)
    {
        if (address + 4 > access->memorySize)
            return 0;

        int32_t count;
        memcpy (&count, memory + address, sizeof count);
        if (count > linearLayerMaximumBlocksPerRow)
            return 0;

        const uint64_t groupBlocks = count > 0 ? (uint64_t) count : 0;
        address += 4 * (1 + groupBlocks);
        *blocks += groupBlocks;
    }

    addRead (access, index, address - index, 4);
    return 1;
}

typedef struct
{
    uint32_t bias, int8Weights, floatWeights, blockIndex, diagonal, scale;
    int32_t inputs, outputs;
} LayerRecord;

static int computeNatively (const struct Z_env_instance_t* environment, uint32_t layer, uint32_t out, uint32_t in)
{
    const wasm_rt_memory_t* const memory = environment->memory;
    const LinearLayerKernels* const kernels = environment->kernels;
    uint8_t* const data = memory->data;
    Access access = { .memorySize = memory->size };

    addRead (&access, layer, recordBytes, 4);
    if (access.outOfBounds)
        return 0;

    uint32_t fields[recordBytes / 4];
    memcpy (fields, data + layer, sizeof fields);
    const LayerRecord record = { fields[biasField / 4],         fields[int8WeightsField / 4],
                                 fields[floatWeightsField / 4], fields[blockIndexField / 4],
                                 fields[diagonalField / 4],     fields[scaleField / 4],
                                 (int32_t) fields[inputsField / 4], (int32_t) fields[outputsField / 4] };
    const int rows = record.outputs, columns = record.inputs;

    if (rows < 1 || columns < 1)
        return 0;

    const uint64_t outputs = record.diagonal != 0 && 3 * (uint64_t) columns > (uint64_t) rows ? 3 * (uint64_t) columns
                                                                                               : (uint64_t) rows;
    addWritten (&access, out, 4 * outputs, 4);
    addRead (&access, in, 4 * (uint64_t) columns, 4);
    if (record.bias != 0)
        addRead (&access, record.bias, 4 * (uint64_t) rows, 4);
    if (record.diagonal != 0)
        addRead (&access, record.diagonal, 12 * (uint64_t) columns, 4);
    if (access.outOfBounds)
        return 0;

    const int isFloat = record.floatWeights != 0 && record.blockIndex == 0;
    const int isInt8 = record.floatWeights == 0 && record.int8Weights != 0 && rows % 8 == 0
                       && columns <= 4 * linearLayerMaximumBlocksPerRow;
    const int isDenseFloat = isFloat && rows % 16 == 0;
    const int isSerialFloat = isFloat && rows % 8 != 0;
    const int columnBlocks = (columns + 3) / 4;
    uint64_t sparseBlocks = 0;

    if (isDenseFloat || isSerialFloat)
        addRead (&access, record.floatWeights, 4 * (uint64_t) rows * (uint64_t) columns, 4);
    else if (isInt8 && record.blockIndex == 0)
        addRead (&access, record.int8Weights, 4 * (uint64_t) rows * (uint64_t) columnBlocks, 1);
    else if (isInt8 && measureBlockIndex (data, &access, record.blockIndex, rows, &sparseBlocks))
        addRead (&access, record.int8Weights, 32 * sparseBlocks, 1);
    else
        return 0;

    /* The quantised input, where the module's function keeps it: its stack frame. */
    const uint32_t quantisedAddress = environment->module->w2c_g0 - linearLayerQuantisedBytes;
    if (isInt8)
    {
        addWritten (&access, quantisedAddress, linearLayerQuantisedBytes, 1);
        addRead (&access, record.scale, 4 * (uint64_t) rows, 4);
    }

    if (! isPlain (&access))
        return 0;

    float* const output = (float*) (data + out);
    const float* const input = (const float*) (data + in);

    if (isDenseFloat)
        kernels->denseFloat (output, (const float*) (data + record.floatWeights), input, rows, columns);
    else if (isSerialFloat)
        serialFloat (output, (const float*) (data + record.floatWeights), input, rows, columns);
    else
    {
        uint8_t* const quantised = data + quantisedAddress;
        kernels->quantise (quantised, input, columns);

        const int8_t* const weights = (const int8_t*) (data + record.int8Weights);
        const float* const scale = (const float*) (data + record.scale);

        if (record.blockIndex == 0)
            kernels->denseInt8 (output, weights, (const int8_t*) quantised, scale, rows, columnBlocks);
        else if (kernels->sparseInt8 (output, weights, (const int32_t*) (data + record.blockIndex),
                                      (const int8_t*) quantised, scale, rows) != 0)
            return 0;
    }

    if (record.bias != 0)
    {
        const float* const bias = (const float*) (data + record.bias);
        for (int i = 0; i < rows; ++i)
            output[i] = output[i] + bias[i];
    }

    if (record.diagonal != 0)
    {
        const float* const diagonal = (const float*) (data + record.diagonal);
        for (int i = 0; i < columns; ++i)
        {
            output[i] = output[i] + diagonal[i] * input[i];
            output[i + columns] = output[i + columns] + diagonal[i + columns] * input[i];
            output[i + 2 * columns] = output[i + 2 * columns] + diagonal[i + 2 * columns] * input[i];
        }
    }

    return 1;
}

void Z_envZ_compute_linear (struct Z_env_instance_t* environment, u32 layer, u32 out, u32 in)
{
    if (environment->observeLinearLayer != NULL)
        environment->observeLinearLayer (environment, layer, out, in);

    if (environment->kernels == NULL || ! computeNatively (environment, layer, out, in))
        environment->code->computeLinear (environment->module, layer, out, in);
}

const LinearLayerKernels* const linear_layer_all_kernels[] = {
    &linear_layer_portable, &linear_layer_sse41, &linear_layer_avx2, &linear_layer_avx512, NULL
};

const LinearLayerKernels* linear_layer_best_kernels (void)
{
    const LinearLayerKernels* best = &linear_layer_portable;

    /* Reads the CPU's features now, should a host reach the library from another library's constructor first. */
    __builtin_cpu_init();

    for (int i = 1; linear_layer_all_kernels[i] != NULL; ++i)
        if (linear_layer_all_kernels[i]->isSupported())
            best = linear_layer_all_kernels[i];

    return best;
}
