#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <lilv/lilv.h>

#include <map>
#include <string>
#include <vector>

namespace Lv2Uris
{
constexpr const char* mono = "https://www.quellwave.com/lv2/hushling/mono";
constexpr const char* stereo = "https://www.quellwave.com/lv2/hushling/stereo";
} // namespace Lv2Uris

// The LV2 bundle this build made, read by lilv into a world of its own, as LV2 hosts read it.
class Lv2World
{
public:
    Lv2World();
    ~Lv2World();

    // The plug-in with this URI, or nullptr.
    const LilvPlugin* plugin (const char* uri) const;
    LilvWorld* get() const noexcept { return world; }

    Lv2World (const Lv2World&) = delete;
    Lv2World& operator= (const Lv2World&) = delete;

private:
    LilvWorld* world;
};

// The folder that holds the built bundle, for LV2_PATH.
juce::File builtLv2Folder();

// One instance of a plug-in of the built bundle, made by lilv as hosts make it, with every port connected to a
// buffer the test owns until the test disconnects it. Audio buffers hold up to `capacity` samples per run.
class Lv2Instance
{
public:
    // With a maximum block length above 0, the host announces it (and the nominal one) through the options feature.
    Lv2Instance (const Lv2World& world, const char* uri, double sampleRate, int maximumBlockLength = 0,
                 int nominalBlockLength = 0, int capacity = 8192);
    ~Lv2Instance();

    int numChannels() const noexcept { return (int) inputs.size(); }

    void setControl (const char* symbol, float value);
    float latency() const noexcept { return latencyValue; }

    // Leaves a port unconnected (null), as a host may for optional ports; audio ports are named in_left, out, ...
    void disconnect (const char* symbol);

    void activate();
    void deactivate();

    // One run over the first numSamples of the audio buffers.
    void run (int numSamples);

    // Copies `input` through the plug-in in blocks whose lengths cycle through `blockSizes`.
    juce::AudioBuffer<float> process (const juce::AudioBuffer<float>& input, const std::vector<int>& blockSizes);

    std::vector<std::vector<float>> inputs, outputs;
    // What the latency port read after each run of process().
    std::vector<float> reportedLatencies;

    Lv2Instance (const Lv2Instance&) = delete;
    Lv2Instance& operator= (const Lv2Instance&) = delete;

private:
    std::uint32_t portIndex (const char* symbol) const;

    LilvWorld* world;
    const LilvPlugin* plugin;
    LilvInstance* instance = nullptr;
    std::map<std::string, float> controls;
    std::map<std::string, std::uint32_t> controlIndices;
    float latencyValue = -1.0f;
    bool active = false;
};
