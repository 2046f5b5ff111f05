// Draws the editor's pictures and writes them as PNG files: the 1600 x 800 background (opaque RGB) and the
// 1080 x 512 Mono switch in its off and on states (RGBA).

#include "Background.h"
#include "MonoSwitch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2 || juce::String (argv[1]).startsWith ("-"))
    {
        std::cerr << "usage: hushling-artwork OUTPUT_DIRECTORY\n"
                     "Writes background.png, mono-off.png and mono-on.png into OUTPUT_DIRECTORY.\n";
        return 2;
    }

    // The font and typeface caches are shut down with the framework; without it they would report leaks.
    juce::ScopedJuceInitialiser_GUI juce;

    const auto directory = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    if (! directory.createDirectory())
    {
        std::cerr << "hushling-artwork: cannot create " << directory.getFullPathName() << "\n";
        return 1;
    }

    const std::pair<const char*, juce::Image> pictures[] {
        { "background.png", drawBackground() },
        { "mono-off.png", drawMonoSwitch (false) },
        { "mono-on.png", drawMonoSwitch (true) },
    };

    for (const auto& [name, image] : pictures)
    {
        const auto file = directory.getChildFile (name);

        if (! writePng (image, file))
        {
            std::cerr << "hushling-artwork: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << file.getFullPathName() << " (" << file.getSize() << " bytes)\n";
    }

    return 0;
}
