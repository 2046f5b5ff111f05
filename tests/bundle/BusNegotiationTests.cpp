// Bus negotiation as real hosts do it, replayed on the built bundle through raw VST3 calls. Ardour, on a mono track
// with strict I/O, proposes stereo in and out (accepted), then stereo in with mono out (refused, which leaves the
// plug-in at mono in and out), and then processes two input and two output channels all the same: the track's
// voice on input 0, silence on input 1, and only output 0 heard.

#include "HostedBundle.h"
#include "TestSignals.h"
#include "Vst3Module.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <gtest/gtest.h>

namespace
{
using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// One audio component of the bundle, driven through the calls a host makes.
class RawComponent
{
public:
    explicit RawComponent (IPluginFactory& factory)
    {
        PClassInfo audioModule;

        if (factory.getClassInfo (0, &audioModule) != kResultOk
            || factory.createInstance (audioModule.cid, IComponent::iid, reinterpret_cast<void**> (&component)) != kResultOk)
            return;

        component->initialize (nullptr);
        component->queryInterface (IAudioProcessor::iid, reinterpret_cast<void**> (&processor));
    }

    ~RawComponent()
    {
        if (processor != nullptr)
        {
            processor->setProcessing (false);
            component->setActive (false);
            processor->release();
        }

        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
    }

    bool isValid() const noexcept { return processor != nullptr; }

    tresult proposeLayout (SpeakerArrangement input, SpeakerArrangement output)
    {
        return processor->setBusArrangements (&input, 1, &output, 1);
    }

    void start()
    {
        component->activateBus (kAudio, kInput, 0, true);
        component->activateBus (kAudio, kOutput, 0, true);

        ProcessSetup setup { kRealtime, kSample32, blockSize, sampleRate };
        processor->setupProcessing (setup);
        component->setActive (true);
        processor->setProcessing (true);
    }

    // Processes `input` in blocks, with as many host channels in and out as `input` has channels.
    std::vector<std::vector<float>> process (std::vector<std::vector<float>> input)
    {
        const auto numChannels = input.size();
        const auto length = input.front().size();
        std::vector<std::vector<float>> output (numChannels, std::vector<float> (length));

        for (std::size_t start = 0; start + blockSize <= length; start += blockSize)
        {
            std::vector<float*> inputChannels, outputChannels;

            for (std::size_t channel = 0; channel < numChannels; ++channel)
            {
                inputChannels.push_back (input[channel].data() + start);
                outputChannels.push_back (output[channel].data() + start);
            }

            AudioBusBuffers inputBus, outputBus;
            inputBus.numChannels = outputBus.numChannels = (int32) numChannels;
            inputBus.channelBuffers32 = inputChannels.data();
            outputBus.channelBuffers32 = outputChannels.data();

            ProcessData data;
            data.processMode = kRealtime;
            data.symbolicSampleSize = kSample32;
            data.numSamples = blockSize;
            data.numInputs = data.numOutputs = 1;
            data.inputs = &inputBus;
            data.outputs = &outputBus;

            EXPECT_EQ (processor->process (data), kResultOk);
        }

        return output;
    }

private:
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
};

std::vector<float> noisyVoice()
{
    constexpr std::size_t length = 4 * (std::size_t) sampleRate;
    return TestSignals::mix (TestSignals::voicedSpeech (length, 0.5f), TestSignals::rumble (length, 0.02f, 8));
}
} // namespace

TEST (BusNegotiation, MonoTrackThatKeepsTwoHostChannelsSoundsAsAMonoTrack)
{
    Vst3Module module (builtBundle());
    ASSERT_NE (module.factory(), nullptr);
    const auto voice = noisyVoice();

    // What a host that follows the rules gets: mono in and out, accepted.
    RawComponent monoTrack (*module.factory());
    ASSERT_TRUE (monoTrack.isValid());
    ASSERT_EQ (monoTrack.proposeLayout (SpeakerArr::kMono, SpeakerArr::kMono), kResultTrue);
    monoTrack.start();
    const auto expected = monoTrack.process ({ voice }).front();

    RawComponent strictTrack (*module.factory());
    ASSERT_TRUE (strictTrack.isValid());
    ASSERT_EQ (strictTrack.proposeLayout (SpeakerArr::kStereo, SpeakerArr::kStereo), kResultTrue);
    ASSERT_EQ (strictTrack.proposeLayout (SpeakerArr::kStereo, SpeakerArr::kMono), kResultFalse);
    strictTrack.start();
    const auto output = strictTrack.process ({ voice, std::vector<float> (voice.size()) });

    // The voice comes out as on a mono track: within 3 dB of its own level, neither silent nor averaged with the
    // silent second input.
    const auto level = TestSignals::rms (output[0].data(), output[0].size()) / TestSignals::rms (voice.data(), voice.size());
    EXPECT_GT (level, 0.71) << "output level over input level: " << level;
    EXPECT_EQ (output[0], expected);
    EXPECT_EQ (output[1], output[0]);
}
