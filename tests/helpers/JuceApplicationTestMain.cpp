#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Runs the tests inside a JUCE application, as JUCE-based hosts are. Only an application gets JUCE's X11 set-up
// in full: Xlib's thread support and JUCE's X error handlers, without which an X error that JUCE expects and
// ignores (a window property named by an atom the X server does not have yet) ends the process.
class TestApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Hushling tests"; }
    const juce::String getApplicationVersion() override { return "1.0"; }

    void initialise (const juce::String&) override
    {
        auto arguments = getCommandLineParameterArray();
        arguments.insert (0, juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName());

        std::vector<std::string> storage;
        std::vector<char*> argv;

        for (const auto& argument : arguments)
            storage.push_back (argument.toStdString());


        for (auto& argument : storage)
            argv.push_back (argument.data());

        auto argc = (int) argv.size();
        testing::InitGoogleTest (&argc, argv.data());
        setApplicationReturnValue (RUN_ALL_TESTS());
        quit();
    }

    void shutdown() override {}
};

START_JUCE_APPLICATION (TestApplication)
