/*
 * Pins the processor's fixed identity answers, its declared buses and the channel layouts it
 * accepts. No test here prepares the processor or processes audio; every answer comes from a
 * freshly built processor.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

TEST (Processor, IdentityAndFixedAnswers)
{
    HushlingAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Hushling Noise Suppressor");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getLatencySamples(), 0);

    EXPECT_EQ (processor.getNumPrograms(), 1);
    // With a single program, asking for program 3 changes nothing and the current program stays 0.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Renaming is ignored, and every index, in range or not, gives an empty name.
    processor.changeProgramName (0, "Podcast");
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getProgramName (7), "");
}

TEST (Processor, DeclaresOneStereoInputAndOutputBus)
{
    HushlingAudioProcessor processor;

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    // There is one bus each way, named Input and Output, each stereo by default, and the input is
    // enabled by default.
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
}

TEST (Processor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;

    struct Case { const char* name; juce::Array<Set> inputs; juce::Array<Set> outputs; bool accepted; };
    // Only a matching pair of mono or stereo buses is accepted. A missing or disabled bus on
    // either side, mixed widths and wider sets such as 5.1 are all refused.
    const Case cases[] {
        { "mono/mono", { Set::mono() }, { Set::mono() }, true },
        { "stereo/stereo", { Set::stereo() }, { Set::stereo() }, true },
        { "mono/stereo", { Set::mono() }, { Set::stereo() }, false },
        { "stereo/mono", { Set::stereo() }, { Set::mono() }, false },
        { "disabled/stereo", { Set::disabled() }, { Set::stereo() }, false },
        { "no input/stereo", {}, { Set::stereo() }, false },
        { "5.1/5.1", { Set::create5point1() }, { Set::create5point1() }, false },
        { "stereo/no output", { Set::stereo() }, {}, false },
        { "disabled/disabled", { Set::disabled() }, { Set::disabled() }, false },
    };

    // One processor checks every layout because isBusesLayoutSupported only answers and does not
    // change the buses.
    HushlingAudioProcessor processor;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses = c.outputs;
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted) << c.name;
    }
}
