// Renders the editor of a new plug-in instance, exactly as the framework paints it, and writes it as a PNG.

#include "PluginEditor.h"

#include <iostream>

int main (int argc, char** argv)
{
    // Any argument starting with a dash, --help included, prints the usage instead of being taken
    // as a file name.
    if (argc != 2 || juce::String (argv[1]).startsWith ("-"))
    {
        std::cerr << "usage: hushling-snapshot OUTPUT.png\n"
                     "Writes the editor window of a new instance, at its defaults, to OUTPUT.png.\n";
        return 2;
    }

    // Declared before the processor and editor, so it is destroyed after them.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    HushlingAudioProcessor processor;
    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setVisible (true);
    // Paints at scale 1, with the editor's child components included.
    const auto window = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    // FileOutputStream appends to an existing file rather than replacing it, so the old file goes
    // first.
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (window, stream))
    {
        std::cerr << "hushling-snapshot: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }

    // Prints the full path on success, for a script to pick up.
    std::cout << file.getFullPathName() << "\n";
    return 0;
}
