// RNNoise's linear layer in every native kernel this CPU runs, against the module's own function: the same bits in
// the output and in the whole of the instance's memory, for the ten layers of the model with what speech feeds them
// and with edge values, and the same trap or result for layers the kernels must not take.
#include "NoisySpeech.h"
#include "denoise_state.h"
#include "linear_layer.h"
#include "rnnoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{
using StatePointer = std::unique_ptr<DenoiseState, decltype (&rnnoise_destroy)>;

// nullptr: the module's own function for every layer.
StatePointer createState (const LinearLayerKernels* kernels)
{
    StatePointer state (rnnoise_create(), rnnoise_destroy);
    state->environment.kernels = kernels;
    return state;
}

// Runs `call` inside the state's trap landing; returns the trap's code, 0 when there was none.
int runGuarded (DenoiseState* state, const std::function<void (DenoiseState*)>& call)
{
    return rnnoise_run_guarded (
        state, [] (DenoiseState* s, void* context) { (*static_cast<const std::function<void (DenoiseState*)>*> (context)) (s); },
        const_cast<std::function<void (DenoiseState*)>*> (&call));
}

std::uint8_t* memoryAt (DenoiseState* state, u32 address)
{
    return state->module.w2c_memory.data + address;
}

u32 readField (DenoiseState* state, u32 address)
{
    u32 value;
    std::memcpy (&value, memoryAt (state, address), sizeof value);
    return value;
}

void writeField (DenoiseState* state, u32 address, u32 value)
{
    std::memcpy (memoryAt (state, address), &value, sizeof value);
}

// The layer record's fields that the tests read or change.
enum : u32
{
    int8WeightsField = 8,
    floatWeightsField = 12,
    blockIndexField = 16,
    diagonalField = 20,
    inputsField = 28,
    outputsField = 32
};

struct ObservedCall
{
    u32 layer, out, in;
    std::vector<float> input;
};

// The model's layers in the order RNNoise first computes them, each with the inputs it was given.
struct ObservedLayers
{
    std::vector<u32> layers;
    std::vector<std::vector<ObservedCall>> calls;
};

ObservedLayers* observing = nullptr;

void observe (Z_env_instance_t* environment, u32 layer, u32 out, u32 in)
{
    auto& layers = observing->layers;
    auto found = std::find (layers.begin(), layers.end(), layer);
    if (found == layers.end())
    {
        layers.push_back (layer);
        observing->calls.emplace_back();
        found = layers.end() - 1;
    }

    const auto* data = environment->memory->data;
    u32 inputs;
    std::memcpy (&inputs, data + layer + inputsField, sizeof inputs);
    std::vector<float> input (inputs);
    std::memcpy (input.data(), data + in, inputs * sizeof (float));
    observing->calls[(std::size_t) (found - layers.begin())].push_back ({ layer, out, in, std::move (input) });
}

std::vector<std::vector<float>> speechFrames()
{
    const auto recording = makeNoisySpeech (48000.0);
    const auto* samples = recording.noisy.getReadPointer (0);
    std::vector<std::vector<float>> frames;

    for (int start = 0; start + RNNOISE_FRAME_SIZE <= recording.noisy.getNumSamples(); start += RNNOISE_FRAME_SIZE)
    {
        frames.emplace_back (samples + start, samples + start + RNNOISE_FRAME_SIZE);
        for (auto& sample : frames.back())
            sample *= 32767.0f;
    }

    return frames;
}

// The first three seconds of noisy speech through RNNoise, the layers' inputs kept every fifth frame.
const ObservedLayers& layersOfSpeech()
{
    static const ObservedLayers observed = [] {
        ObservedLayers result;
        observing = &result;
        auto state = createState (nullptr);
        const auto frames = speechFrames();

        for (std::size_t frame = 0; frame < std::min<std::size_t> (frames.size(), 300); ++frame)
        {
            auto samples = frames[frame];
            const bool kept = frame % 5 == 0;
            state->environment.observeLinearLayer = kept ? observe : nullptr;
            rnnoise_process_frame (state.get(), samples.data(), samples.data());
        }

        observing = nullptr;
        return result;
    }();

    return observed;
}

// Values at the edges of the int8 quantisation and of float, repeated over a layer's inputs.
struct EdgeValues
{
    const char* name;
    std::vector<float> values;
};

std::vector<EdgeValues> edgeValues()
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    constexpr float largest = std::numeric_limits<float>::max();
    constexpr float smallest = std::numeric_limits<float>::denorm_min();

    // 127 x lands on or next to a half step, where rounding in float instead of double would go the other way.
    std::vector<float> halfway;
    for (int step = -130; step <= 130; ++step)
    {
        float below = ((float) step + 0.5f) / 127.0f, above = below;
        halfway.push_back (below);
        for (int neighbour = 0; neighbour < 8; ++neighbour)
        {
            below = std::nextafter (below, -infinity);
            above = std::nextafter (above, infinity);
            halfway.insert (halfway.end(), { below, above });
        }
    }

    return {
        { "zeros", { 0.0f } },
        { "negative zeros", { -0.0f } },
        { "plus and minus one", { 1.0f, -1.0f, -1.0f, 1.0f, 1.0f } },
        { "halfway between int8 steps, and beyond plus and minus one", halfway },
        // 127 x of 66052.04 is 8388609, an odd integer that 0.5 added in float instead of double rounds up.
        { "far outside plus and minus one", { 2.0f, -2.0f, 300.0f, -1000.0f, 66052.04f, -66052.04f, 66052.055f,
                                              1e10f, -1e10f, 16909320.0f, 3e9f, -3e9f, largest, -largest, 0.25f } },
        { "infinities", { infinity, -infinity, 0.5f } },
        { "denormals", { smallest, -smallest, 1e-39f, -1e-40f, 1.1754942e-38f } },
        { "not a number", { std::numeric_limits<float>::quiet_NaN(), 0.5f, -0.25f } },
    };
}

// Inputs of `length` that take every one of the values in turn, repeated to fill the last.
std::vector<std::vector<float>> inputsOf (const std::vector<float>& values, std::size_t length)
{
    std::vector<std::vector<float>> inputs;
    for (std::size_t start = 0; start < values.size(); start += length)
    {
        inputs.emplace_back (length);
        for (std::size_t i = 0; i < length; ++i)
            inputs.back()[i] = values[(start + i) % values.size()];
    }
    return inputs;
}

bool sameFloat (const std::uint8_t* a, const std::uint8_t* b)
{
    float x, y;
    std::memcpy (&x, a, sizeof x);
    std::memcpy (&y, b, sizeof y);
    // WebAssembly leaves a NaN's bits open: any NaN is the module's NaN.
    return std::memcmp (a, b, sizeof x) == 0 || (std::isnan (x) && std::isnan (y));
}

// The output floats must agree; then the whole of both memories, after the output's NaNs are made the same.
::testing::AssertionResult sameMemory (DenoiseState* expected, DenoiseState* actual, u32 out, std::size_t outputs)
{
    for (std::size_t i = 0; i < outputs; ++i)
    {
        const u32 address = out + 4 * (u32) i;
        if (! sameFloat (memoryAt (expected, address), memoryAt (actual, address)))
        {
            float x, y;
            std::memcpy (&x, memoryAt (expected, address), sizeof x);
            std::memcpy (&y, memoryAt (actual, address), sizeof y);
            return ::testing::AssertionFailure() << "output " << i << " is " << y << ", the module's " << x;
        }
    }

    std::memcpy (memoryAt (actual, out), memoryAt (expected, out), 4 * outputs);

    const auto& expectedMemory = expected->module.w2c_memory;
    if (expectedMemory.size != actual->module.w2c_memory.size)
        return ::testing::AssertionFailure() << "memory sizes differ";

    if (std::memcmp (expectedMemory.data, actual->module.w2c_memory.data, expectedMemory.size) != 0)
    {
        std::size_t at = 0;
        while (expectedMemory.data[at] == actual->module.w2c_memory.data[at])
            ++at;
        return ::testing::AssertionFailure() << "memory differs at " << at;
    }

    return ::testing::AssertionSuccess();
}

std::size_t outputsOf (DenoiseState* state, u32 layer)
{
    const std::size_t rows = readField (state, layer + outputsField);
    const std::size_t diagonalRows = readField (state, layer + diagonalField) != 0 ? 3 * readField (state, layer + inputsField) : 0;
    return std::max (rows, diagonalRows);
}

// One layer call in both states, the module's own function and the kernels under test; false once they part.
::testing::AssertionResult computeBoth (DenoiseState* expected, DenoiseState* actual, u32 layer, u32 out, u32 in,
                                        const std::vector<float>& input)
{
    int traps[2];
    DenoiseState* states[] { expected, actual };

    for (int s = 0; s < 2; ++s)
    {
        std::memcpy (memoryAt (states[s], in), input.data(), input.size() * sizeof (float));
        traps[s] = runGuarded (states[s], [&] (DenoiseState* state) { Z_envZ_compute_linear (&state->environment, layer, out, in); });
    }

    if (traps[0] != traps[1])
        return ::testing::AssertionFailure() << "trap " << traps[1] << ", the module's " << traps[0];

    return traps[0] != 0 ? ::testing::AssertionSuccess() : sameMemory (expected, actual, out, outputsOf (expected, layer));
}

std::string kernelName (const testing::TestParamInfo<const LinearLayerKernels*>& info)
{
    std::string name = info.param->name;
    for (auto& character : name)
        if (! std::isalnum ((unsigned char) character))
            character = '_';
    return name;
}

class LinearLayerKernelsTest : public testing::TestWithParam<const LinearLayerKernels*>
{
protected:
    void SetUp() override
    {
        if (! GetParam()->isSupported())
            GTEST_SKIP() << "this CPU does not run the " << GetParam()->name << " kernels";

        std::printf ("[ kernels  ] %s\n", GetParam()->name);
    }
};
} // namespace

TEST (LinearLayer, NewStatesRunTheFastestKernelsTheCpuHas)
{
    const LinearLayerKernels* fastest = nullptr;
    std::string supported;

    for (int i = 0; linear_layer_all_kernels[i] != nullptr; ++i)
    {
        if (linear_layer_all_kernels[i]->isSupported())
        {
            fastest = linear_layer_all_kernels[i];
            supported += std::string (supported.empty() ? "" : ", ") + fastest->name;
        }
    }

    std::printf ("[ kernels  ] this CPU runs %s; states run %s\n", supported.c_str(), fastest->name);
    EXPECT_STREQ (linear_layer_all_kernels[0]->name, "portable");
    EXPECT_EQ (linear_layer_best_kernels(), fastest);
    EXPECT_EQ (StatePointer (rnnoise_create(), rnnoise_destroy)->environment.kernels, fastest);
}

TEST (LinearLayer, SpeechReachesTheModelsTenLayers)
{
    struct Shape
    {
        u32 inputs, outputs;
        bool int8, sparse, diagonal;
    };

    // Two convolutions, three GRUs with input and recurrent weights, the output and the voice activity layers.
    const Shape shapes[] { { 195, 128, false, false, false }, { 384, 384, true, false, false },
                           { 384, 1152, true, true, false },  { 384, 1152, true, true, true },
                           { 384, 1152, true, true, false },  { 384, 1152, true, true, true },
                           { 384, 1152, true, true, false },  { 384, 1152, true, true, true },
                           { 1536, 32, false, false, false }, { 1536, 1, false, false, false } };

    const auto& observed = layersOfSpeech();
    ASSERT_EQ (observed.layers.size(), std::size (shapes));
    auto state = createState (nullptr);

    for (std::size_t i = 0; i < std::size (shapes); ++i)
    {
        const u32 layer = observed.layers[i];
        EXPECT_EQ (readField (state.get(), layer + inputsField), shapes[i].inputs) << "layer " << i;
        EXPECT_EQ (readField (state.get(), layer + outputsField), shapes[i].outputs) << "layer " << i;
        EXPECT_EQ (readField (state.get(), layer + int8WeightsField) != 0, shapes[i].int8) << "layer " << i;
        EXPECT_EQ (readField (state.get(), layer + floatWeightsField) != 0, ! shapes[i].int8) << "layer " << i;
        EXPECT_EQ (readField (state.get(), layer + blockIndexField) != 0, shapes[i].sparse) << "layer " << i;
        EXPECT_EQ (readField (state.get(), layer + diagonalField) != 0, shapes[i].diagonal) << "layer " << i;
        EXPECT_GE (observed.calls[i].size(), 20u) << "layer " << i;
    }
}

TEST_P (LinearLayerKernelsTest, EveryLayerGivesTheModulesBitsForSpeechAndForEdgeValues)
{
    const auto& observed = layersOfSpeech();
    ASSERT_EQ (observed.layers.size(), 10u);
    auto expected = createState (nullptr);
    auto actual = createState (GetParam());

    for (const auto& calls : observed.calls)
    {
        const auto& first = calls.front();

        for (std::size_t c = 0; c < calls.size(); c += 4)
            ASSERT_TRUE (computeBoth (expected.get(), actual.get(), calls[c].layer, calls[c].out, calls[c].in, calls[c].input))
                << "layer at " << first.layer << ", speech input " << c;

        for (const auto& edge : edgeValues())
            for (const auto& input : inputsOf (edge.values, first.input.size()))
                ASSERT_TRUE (computeBoth (expected.get(), actual.get(), first.layer, first.out, first.in, input))
                    << "layer at " << first.layer << ", " << edge.name;
    }
}

namespace
{
// Forwards to the kernels under test and counts their calls, to show which layers they took.
const LinearLayerKernels* counted = nullptr;
int floatCalls = 0, int8Calls = 0;

const LinearLayerKernels countingKernels {
    "counting", [] { return 1; },
    [] (std::uint8_t* quantised, const float* in, int columns) { counted->quantise (quantised, in, columns); },
    [] (float* out, const float* weights, const float* in, int rows, int columns) {
        ++floatCalls;
        counted->denseFloat (out, weights, in, rows, columns);
    },
    [] (float* out, const std::int8_t* weights, const std::int8_t* quantised, const float* scale, int rows, int blocks) {
        ++int8Calls;
        counted->denseInt8 (out, weights, quantised, scale, rows, blocks);
    },
    [] (float* out, const std::int8_t* weights, const std::int32_t* index, const std::int8_t* quantised,
        const float* scale, int rows) {
        ++int8Calls;
        return counted->sparseInt8 (out, weights, index, quantised, scale, rows);
    },
};
} // namespace

TEST_P (LinearLayerKernelsTest, SpeechThroughRnNoiseLeavesTheMemoryAsTheModulesOwnFunctionDoes)
{
    counted = GetParam();
    floatCalls = int8Calls = 0;
    auto expected = createState (nullptr);
    auto actual = createState (&countingKernels);
    const auto frames = speechFrames();
    ASSERT_GT (frames.size(), 100u);

    for (std::size_t frame = 0; frame < frames.size(); ++frame)
    {
        auto expectedSamples = frames[frame], actualSamples = frames[frame];
        const float expectedVoice = rnnoise_process_frame (expected.get(), expectedSamples.data(), expectedSamples.data());
        const float actualVoice = rnnoise_process_frame (actual.get(), actualSamples.data(), actualSamples.data());

        ASSERT_EQ (std::memcmp (&expectedVoice, &actualVoice, sizeof actualVoice), 0) << "frame " << frame;
        ASSERT_EQ (expectedSamples, actualSamples) << "frame " << frame;
    }

    EXPECT_TRUE (sameMemory (expected.get(), actual.get(), 0, 0));

    // The two convolutions' first and the output layer in float, the second convolution and the GRUs' six in int8.
    EXPECT_EQ (floatCalls, 2 * (int) frames.size());
    EXPECT_EQ (int8Calls, 7 * (int) frames.size());
}

namespace
{
// A layer the kernels must leave to the module's function, made from one of the model's own in both states alike.
struct UnusualLayer
{
    const char* name;
    std::size_t modelLayer; // in the order RNNoise computes them
    std::function<void (DenoiseState*, u32 layer, u32& out, u32& in)> change;
};

void PrintTo (const UnusualLayer& layer, std::ostream* stream)
{
    *stream << layer.name;
}

// A copy of the record where RNNoise's allocator puts it, with room after it for arrays of the test's own.
u32 copyRecord (DenoiseState* state, u32 layer, u32 extraBytes)
{
    u32 copy = 0;
    runGuarded (state, [&] (DenoiseState* s) { copy = Z_rnnoiseZ_malloc (&s->module, 36 + extraBytes); });
    std::memcpy (memoryAt (state, copy), memoryAt (state, layer), 36);
    return copy;
}

constexpr u32 indexRoom = 1 << 18;
constexpr std::size_t firstConvolution = 0, secondConvolution = 1, firstGruInput = 2, firstGruRecurrent = 3;

const UnusualLayer unusualLayers[] = {
    { "output over the input", firstGruRecurrent, [] (DenoiseState*, u32, u32& out, u32& in) { out = in; } },
    { "output over the weights", secondConvolution,
      [] (DenoiseState* state, u32 layer, u32& out, u32&) { out = readField (state, layer + int8WeightsField) + 64; } },
    { "misaligned input", firstConvolution, [] (DenoiseState*, u32, u32&, u32& in) { in += 2; } },
    { "float rows a multiple of 8 but not of 16", firstConvolution,
      [] (DenoiseState* state, u32 layer, u32&, u32&) { writeField (state, layer + outputsField, 120); } },
    { "int8 rows not a multiple of 8", firstGruInput,
      [] (DenoiseState* state, u32 layer, u32&, u32&) { writeField (state, layer + outputsField, 1148); } },
    { "no weights", secondConvolution,
      [] (DenoiseState* state, u32 layer, u32&, u32&) { writeField (state, layer + int8WeightsField, 0); } },
    { "sparse float weights", firstConvolution,
      [] (DenoiseState* state, u32 layer, u32&, u32&) {
          // An index of groups without blocks, after the record.
          std::memset (memoryAt (state, layer + 36), 0, 4 * 16);
          writeField (state, layer + blockIndexField, layer + 36); } },
    { "block position beyond the quantised input", firstGruInput,
      [] (DenoiseState* state, u32 layer, u32&, u32&) {
          // The index copied after the record, its first group's first position moved to the stack above.
          const u32 index = readField (state, layer + blockIndexField), copy = layer + 36;
          u32 end = index;
          for (u32 row = 0; row < readField (state, layer + outputsField); row += 8)
              end += 4 * (1 + readField (state, end));
          ASSERT_LE (end - index, indexRoom);
          ASSERT_GT (readField (state, index), 0u);
          std::memcpy (memoryAt (state, copy), memoryAt (state, index), end - index);
          writeField (state, copy + 4, 4000);
          writeField (state, layer + blockIndexField, copy); } },
    // The module's function clears the outputs first, and traps there. (Its loads and stores beyond memory fault in
    // the guard region instead, which would end the test program.)
    { "more outputs than memory", firstGruInput,
      [] (DenoiseState* state, u32 layer, u32&, u32&) { writeField (state, layer + outputsField, 0x10000000); } },
};

class UnusualLayerTest : public testing::TestWithParam<std::tuple<const LinearLayerKernels*, UnusualLayer>>
{
};
} // namespace

TEST_P (UnusualLayerTest, TrapsOrComputesAsTheModulesFunction)
{
    const auto* kernels = std::get<0> (GetParam());
    const auto& unusual = std::get<1> (GetParam());
    if (! kernels->isSupported())
        GTEST_SKIP() << "this CPU does not run the " << kernels->name << " kernels";

    const auto& observed = layersOfSpeech();
    ASSERT_EQ (observed.layers.size(), 10u);
    const auto& call = observed.calls[unusual.modelLayer].front();

    auto expected = createState (nullptr);
    auto actual = createState (kernels);
    u32 layer = 0, out = call.out, in = call.in;

    for (auto* state : { expected.get(), actual.get() })
    {
        layer = copyRecord (state, call.layer, indexRoom);
        out = call.out, in = call.in;
        unusual.change (state, layer, out, in);
    }

    EXPECT_TRUE (computeBoth (expected.get(), actual.get(), layer, out, in, call.input));
}

INSTANTIATE_TEST_SUITE_P (LinearLayer, LinearLayerKernelsTest, testing::ValuesIn (linear_layer_all_kernels, linear_layer_all_kernels + 4), kernelName);

INSTANTIATE_TEST_SUITE_P (LinearLayer, UnusualLayerTest,
                          testing::Combine (testing::ValuesIn (linear_layer_all_kernels, linear_layer_all_kernels + 4),
                                            testing::ValuesIn (unusualLayers)),
                          [] (const auto& info) {
                              std::string name = std::string (std::get<0> (info.param)->name) + "_" + std::get<1> (info.param).name;
                              for (auto& character : name)
                                  if (! std::isalnum ((unsigned char) character))
                                      character = '_';
                              return name;
                          });
