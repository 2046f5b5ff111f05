#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE's message manager, fonts and image cache need the framework initialised for the whole run.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
