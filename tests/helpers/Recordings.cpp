#include "Recordings.h"

#include "SpokenSentences.h"

#include <gtest/gtest.h>


void writeRecording (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitDepth)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    ASSERT_NE (format, nullptr) << file.getFullPathName();

    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr) << file.getFullPathName();

    // Quality index 5 of Ogg Vorbis is about 160 kbit/s; the other formats have no quality settings.
    const auto quality = format->getQualityOptions().isEmpty() ? 0 : 5;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bitDepth, {}, quality));
    ASSERT_NE (writer, nullptr) << file.getFullPathName();
    stream.release();

    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

Recording readRecording (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    Recording recording;
    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return recording;
    }

    recording.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&recording.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    recording.sampleRate = reader->sampleRate;
    recording.bitDepth = (int) reader->bitsPerSample;
    recording.formatName = reader->getFormatName();
    return recording;
}

juce::AudioBuffer<float> roomNoise (int numSamples, double sampleRate, float level, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> noise (1, numSamples);
    auto* samples = noise.getWritePointer (0);

    float rumble = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        rumble = 0.98f * rumble + 0.2f * (random.nextFloat() * 2.0f - 1.0f);
        const auto hum = 0.5f * std::sin (juce::MathConstants<float>::twoPi * 50.0f * (float) (i / sampleRate));
        samples[i] = rumble + hum;
    }

    noise.applyGain (level / noise.getRMSLevel (0, 0, numSamples));
    return noise;
}

juce::AudioBuffer<float> spokenSentences (double sampleRate)
{
    const auto spoken = readRecording (juce::File (juce::CharPointer_UTF8 (spokenSentencesPath)));
    const auto ratio = spoken.sampleRate / sampleRate;
    juce::AudioBuffer<float> speechAtRate (1, (int) (spoken.audio.getNumSamples() / ratio));

    juce::LagrangeInterpolator converter;
    converter.process (ratio, spoken.audio.getReadPointer (0), speechAtRate.getWritePointer (0),
                       speechAtRate.getNumSamples(), spoken.audio.getNumSamples(), 0);

    speechAtRate.applyGain (juce::Decibels::decibelsToGain (-3.0f) / speechAtRate.getMagnitude (0, speechAtRate.getNumSamples()));
    return speechAtRate;
}
