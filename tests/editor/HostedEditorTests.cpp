// The built bundle's window in a real host window (X11 on Linux, Wine's on X11 for the Windows build), opened
// through JUCE's VST3 hosting as a host does, while the host's audio thread keeps processing.

#include "BackgroundAudio.h"
#include "HostedBundle.h"

#include <gtest/gtest.h>

namespace juce
{
// The message loop's own step on Linux and Windows; the test drives the host's message loop with it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
void runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
} // namespace

TEST (HostedEditor, OpensAndClosesInAHostWindowWhileAudioRuns)
{
    auto instance = loadBuiltBundle (48000.0, 480);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    {
        BackgroundAudio audio (*instance);

        for (int opening = 0; opening < 3; ++opening)
        {
            juce::DocumentWindow window ("Hushling", juce::Colours::black, 0);
            std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);

            // The host's window takes the size the plug-in's view asks for; the test resizes nothing.
            window.setContentNonOwned (editor.get(), true);
            window.setVisible (true);
            runMessageLoop (300);

            EXPECT_TRUE (window.isOnDesktop());
            EXPECT_EQ (editor->getWidth(), 800) << "opening " << opening;
            EXPECT_EQ (editor->getHeight(), 400) << "opening " << opening;

            window.clearContentComponent();
            instance->editorBeingDeleted (editor.get());
            editor.reset();
            runMessageLoop (50);
        }

        EXPECT_GT (audio.blocksProcessed(), 0);
    }

    // Once its window has gone, the plug-in's framework hands its messages back to a thread of its own, and when
    // the last instance goes it deletes its image cache from the host's thread. The cache stops its purge timer
    // by itself once it has released the pictures (after 5 s unused); releasing the instance before then makes a
    // debug build of the framework assert. Hosts keep an instance far longer than that after closing its window.
    runMessageLoop (7500);
    instance.reset();
}
