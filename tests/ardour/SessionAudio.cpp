/*
 * Writes audio into a saved Ardour session file by editing its XML. Each channel file gets a
 * Source element, and a Region that names those sources is added to the session's region list. A
 * second copy of that region goes into the track's playlist, and a Location sets the session
 * range. All new elements are copied from a template file, and their IDs come from one counter
 * that is read from the session and written back to it. The file is written only after every track
 * has been placed.
 */
#include "SessionAudio.h"

namespace
{
// Ardour 7 counts time in superclock ticks; "a" marks audio time.
juce::String audioTime (juce::int64 samples, double sampleRate)
{
    constexpr juce::int64 superclockTicksPerSecond = 282240000;
    // The multiply comes before the divide so integer division loses nothing: 48000 samples at
    // 48000 Hz gives 48000 * 282240000 / 48000, which is "a282240000".
    return "a" + juce::String (samples * superclockTicksPerSecond / (juce::int64) sampleRate);
}

// Hands out object IDs above every ID the session holds, as Ardour does from its saved counter.
struct IdCounter
{
    explicit IdCounter (juce::XmlElement& session) : session (session), next (session.getStringAttribute ("id-counter").getLargeIntValue()) {}
    // Storing the advanced counter back means the IDs taken here are never handed out again when
    // Ardour opens the session.
    ~IdCounter() { session.setAttribute ("id-counter", juce::String (next)); }

    // Returns the current value and then advances it, so the first take gives the session's saved
    // counter itself.
    juce::String take() { return juce::String (next++); }

    juce::XmlElement& session;
    juce::int64 next;
};

std::unique_ptr<juce::XmlElement> copyOf (const juce::XmlElement& pieces, const juce::String& tag)
{
    const auto* piece = pieces.getChildByName (tag);
    // The element is copied deeply; a template without `tag` gives nullptr.
    return piece != nullptr ? std::make_unique<juce::XmlElement> (*piece) : nullptr;
}
} // namespace

juce::File audioFolderOf (const juce::File& sessionFile)
{
    const auto sessionFolder = sessionFile.getParentDirectory();
    // For example, /x/hushling/hushling.ardour gives /x/hushling/interchange/hushling/audiofiles.
    return sessionFolder.getChildFile ("interchange").getChildFile (sessionFolder.getFileName()).getChildFile ("audiofiles");
}

juce::String placeAudio (const juce::File& sessionFile,
                         const juce::File& pieces,
                         const std::vector<TrackAudio>& tracks,
                         juce::int64 length,
                         double sampleRate)
{
    auto session = juce::parseXML (sessionFile);
    const auto templates = juce::parseXML (pieces);

    if (session == nullptr || ! session->hasTagName ("Session"))
        return "cannot read the session " + sessionFile.getFullPathName();

    if (templates == nullptr)
        return "cannot read " + pieces.getFullPathName();

    auto* sources = session->getChildByName ("Sources");
    auto* regions = session->getChildByName ("Regions");
    auto* locations = session->getChildByName ("Locations");
    auto* playlists = session->getChildByName ("Playlists");

    if (sources == nullptr || regions == nullptr || locations == nullptr || playlists == nullptr)
        return "the session lacks Sources, Regions, Locations or Playlists";

    {
        // The counter lives in its own block so its destructor stores id-counter before writeTo
        // runs.
        IdCounter ids (*session);

        for (const auto& audio : tracks)
        {
            auto* playlist = playlists->getChildByAttribute ("name", audio.track);
            // Returning here writes nothing, so the session file stays as it was.
            if (playlist == nullptr)
                return "no playlist for the track " + audio.track;

            auto region = copyOf (*templates, "Region");
            region->setAttribute ("name", audio.track);
            region->setAttribute ("length", audioTime (length, sampleRate) + "@a0");
            region->setAttribute ("channels", audio.channelFiles.size());

            for (int channel = 0; channel < audio.channelFiles.size(); ++channel)
            {
                auto source = copyOf (*templates, "Source");
                const auto sourceId = ids.take();
                source->setAttribute ("name", audio.channelFiles[channel].getFileName());
                source->setAttribute ("id", sourceId);
                sources->addChildElement (source.release());

                // Each channel's source is also its master source. Channel 1, for example, sets
                // source-1 and master-source-1 to the same ID.
                region->setAttribute ("source-" + juce::String (channel), sourceId);
                region->setAttribute ("master-source-" + juce::String (channel), sourceId);
            }

            // The region list holds the whole file; the playlist plays a region made from it.
            auto played = std::make_unique<juce::XmlElement> (*region);
            // The playlist copy was taken before this ID was set, so the two regions share sources
            // but get distinct IDs.
            region->setAttribute ("id", ids.take());
            regions->addChildElement (region.release());

            played->setAttribute ("name", audio.track + ".1");
            played->setAttribute ("id", ids.take());
            played->setAttribute ("automatic", 0);
            played->setAttribute ("whole-file", 0);
            playlist->addChildElement (played.release());
        }

        auto range = copyOf (*templates, "Location");
        range->setAttribute ("id", ids.take());
        range->setAttribute ("end", audioTime (length, sampleRate));
        locations->addChildElement (range.release());
    }

    if (! session->writeTo (sessionFile))
        return "cannot write " + sessionFile.getFullPathName();

    return {};
}
