#pragma once

#include <juce_core/juce_core.h>

// Audio for one track of an Ardour session: one mono file per channel, in the session's audio folder.
struct TrackAudio
{
    juce::String track;
    juce::Array<juce::File> channelFiles;
};

// Where Ardour keeps a session's audio files: interchange/FOLDER/audiofiles in the session's folder, named after
// that folder.
juce::File audioFolderOf (const juce::File& sessionFile);

// Places each track's files at the start of its playlist and sets the session range to `length` samples, by
// writing into the saved session what Ardour's own import writes (Ardour 7.3 has no import without its GUI).
// Returns an empty string, or what went wrong.
juce::String placeAudio (const juce::File& sessionFile,
                         const juce::File& pieces,
                         const std::vector<TrackAudio>& tracks,
                         juce::int64 length,
                         double sampleRate);
