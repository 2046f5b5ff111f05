/*
 * Checks how the processor saves and restores its parameters: the exact bytes of a saved state,
 * frames that must leave every value alone, frames that are odd but still restore, and the order
 * of children the next save writes. frame builds a state by hand as a header of two little-endian
 * ints, then the UTF-8 text, then a closing zero byte. params wraps PARAM children in the XML
 * declaration and a root element. The StateRestore fixture starts from values away from every
 * default and is set up again by hand between cases that share one processor.
 */
#include "Parameters.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Children appear in ascending ID order, each value written with one decimal; this is the text a
// new processor saves.
const juce::String defaultText =
    R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMETERS><PARAM id="clean" value="60.0"/>)"
    R"(<PARAM id="filter" value="120.0"/><PARAM id="mono" value="1.0"/><PARAM id="speed" value="100.0"/></PARAMETERS>)";

// The saved-state frame: "VC2!", the text's length, the text, a zero byte.
juce::MemoryBlock frame (const juce::String& text, std::optional<int32_t> storedLength = {}, uint32_t magic = 0x21324356)
{
    juce::MemoryOutputStream out;
    // JUCE writes these ints little-endian. The stored length defaults to the text's UTF-8 byte
    // count, and a test can pass another one, whether zero, negative or too large, to build a bad
    // or odd frame.
    out.writeInt ((int) magic);
    out.writeInt (storedLength.value_or ((int) text.getNumBytesAsUTF8()));
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

struct Values
{
    // Raw values read from the parameter tree, in the parameters' own units rather than
    // normalised.
    float clean, speed, filter, mono;

    static Values of (HushlingAudioProcessor& processor)
    {
        auto raw = [&] (const juce::String& id) { return processor.parameters.getRawParameterValue (id)->load(); };
        return { raw (cleanID), raw (speedID), raw (filterID), raw (monoID) };
    }

    bool operator== (const Values& other) const
    {
        // The float comparison is exact, for cases where values must round-trip or stay untouched.
        return clean == other.clean && speed == other.speed && filter == other.filter && mono == other.mono;
    }
};

// Lets a failed EXPECT_EQ on Values print the four numbers.
std::ostream& operator<< (std::ostream& out, const Values& v)
{
    return out << "clean " << v.clean << ", speed " << v.speed << ", filter " << v.filter << ", mono " << v.mono;
}

void set (HushlingAudioProcessor& processor, const juce::String& id, float value)
{
    auto* p = processor.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// A processor moved away from every default, so that a restore that wrongly falls back to defaults shows.
struct StateRestore : testing::Test
{
    void SetUp() override
    {
        set (processor, cleanID, 25.0f);
        set (processor, speedID, 40.0f);
        set (processor, filterID, 300.0f);
        set (processor, monoID, 0.0f);
    }

    HushlingAudioProcessor processor;
    // Must match the values SetUp sets.
    const Values before { 25.0f, 40.0f, 300.0f, 0.0f };
};

juce::String params (const juce::String& children, const juce::String& root = "PARAMETERS")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + ">" + children + "</" + root + ">";
}

// A block's bytes in a form a failed comparison prints readably.
std::string bytesOf (const juce::MemoryBlock& block)
{
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

// The text's last byte starts a four-byte character that the text does not hold: JUCE's own parser would read past
// the end of it.
juce::MemoryBlock truncatedMultiByteCharacter()
{
    constexpr int textLength = 90;
    auto block = frame (params (R"(<PARAM id="clean" value="10.0"/><PARAM id="speed" value="10.0"/>)"), textLength);
    // Offset 8 skips the two header ints, so byte 8 + 89 is the last of the 90 text bytes the
    // stored length admits. The full text is longer, so that byte falls inside the speed child.
    static_cast<uint8_t*> (block.getData())[8 + textLength - 1] = 0xf0;
    return block;
}
} // namespace

TEST (StateSave, NewInstanceWritesTheDefaultFrameByteForByte)
{
    HushlingAudioProcessor processor;
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    EXPECT_EQ (saved, frame (defaultText));
    // The frame holds 4 bytes of magic, 4 bytes of length, the text and 1 zero byte, hence the
    // text length plus 9.
    EXPECT_EQ (saved.getSize(), defaultText.getNumBytesAsUTF8() + 9);
    EXPECT_EQ (saved[(int) saved.getSize() - 1], 0);
}

TEST_F (StateRestore, WhatWasSavedComesBackExactly)
{
    set (processor, cleanID, 33.34f);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    HushlingAudioProcessor restored;
    // A second, fresh processor does the restore, so nothing carries over from the one that saved.
    restored.setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_EQ (Values::of (restored), Values::of (processor));
    // 33.34 shows that a value on Clean's 0.01 grid survives save and restore exactly.
    EXPECT_EQ (Values::of (restored), (Values { 33.34f, 40.0f, 300.0f, 0.0f }));
}

TEST_F (StateRestore, BadFramesChangeNothing)
{
    const auto valid = frame (defaultText);

    struct Case { const char* name; juce::MemoryBlock data; };
    // The cases run back to back on one processor, and each must leave SetUp's values in place.
    // This covers header-only, zero-length and negative-length frames, a wrong magic, and text
    // that is not a well-formed PARAMETERS document.
    const Case cases[] {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock (valid.getData(), 8) },
        { "wrong magic", frame (defaultText, {}, 0x21324357) },
        { "length zero", frame (defaultText, 0) },
        { "negative length", frame (defaultText, -4) },
        { "not XML", frame ("this is not a saved state") },
        { "cut-off XML", frame (params (R"(<PARAM id="clean" value="10.0"/>)").upToFirstOccurrenceOf ("value=", false, false)) },
        { "other root", frame (params (R"(<PARAM id="clean" value="10.0"/>)", "PRESET")) },
        { "invalid UTF-8", truncatedMultiByteCharacter() },
        { "instruction inside the root", frame (params (R"(<PARAM id="clean" value="10.0"/><?pi data?>text)")) },
    };

    for (const auto& c : cases)
    {
        processor.setStateInformation (c.data.getData(), (int) c.data.getSize());
        EXPECT_EQ (Values::of (processor), before) << c.name;
    }
}

TEST_F (StateRestore, OddButValidFramesGiveTheseValues)
{
    const auto allFour = [] (const char* clean, const char* speed, const char* filter, const char* mono)
    {
        return juce::String ("<PARAM id=\"clean\" value=\"") + clean + "\"/><PARAM id=\"filter\" value=\"" + filter
             + "\"/><PARAM id=\"mono\" value=\"" + mono + "\"/><PARAM id=\"speed\" value=\"" + speed + "\"/>";
    };

    struct Case { const char* name; juce::MemoryBlock data; Values expected; };
    // The root name matches regardless of case, and a stored length past the end of the data still
    // restores. An omitted parameter keeps its SetUp value, while a PARAM with no value gives the
    // default, 60 for Clean. Out-of-range values clamp, and Mono reads 5 as on. Non-numeric text
    // reads as 0 and is then clamped, so Filter gets its minimum of 20. Unknown IDs are skipped
    // while the known ones still apply.
    const Case cases[] {
        { "lower-case root", frame (params (allFour ("10.0", "20.0", "30.0", "1.0"), "parameters")), { 10, 20, 30, 1 } },
        { "length past the data", frame (params (allFour ("11.0", "21.0", "31.0", "1.0")), 100000), { 11, 21, 31, 1 } },
        { "missing speed child", frame (params (R"(<PARAM id="clean" value="12.0"/>)")), { 12, 40, 300, 0 } },
        { "clean without value", frame (params (R"(<PARAM id="clean"/>)")), { 60, 40, 300, 0 } },
        { "out of range", frame (params (allFour ("-3.0", "140.0", "1000.0", "5.0"))), { 0, 100, 500, 1 } },
        { "off the grid", frame (params (allFour ("33.337", "12.344", "119.6", "1.0"))), { 33.34f, 12.34f, 120, 1 } },
        { "not a number", frame (params (allFour ("abc", "20.0", "loud", "1.0"))), { 0, 20, 20, 1 } },
        { "unknown child", frame (params (R"(<PARAM id="gain" value="3.0"/><PARAM id="speed" value="5.0"/>)")), { 25, 5, 300, 0 } },
    };

    for (const auto& c : cases)
    {
        // SetUp runs again for each case because the processor is shared and the previous case
        // changed it.
        SetUp();
        processor.setStateInformation (c.data.getData(), (int) c.data.getSize());
        const auto after = Values::of (processor);
        // Near comparisons allow for snapped values such as 12.34, which a float cannot hold
        // exactly.
        EXPECT_NEAR (after.clean, c.expected.clean, 1e-4) << c.name;
        EXPECT_NEAR (after.speed, c.expected.speed, 1e-4) << c.name;
        EXPECT_NEAR (after.filter, c.expected.filter, 1e-4) << c.name;
        EXPECT_EQ (after.mono, c.expected.mono) << c.name;
    }
}

TEST_F (StateRestore, ARestoreReachesTheControlState)
{
    processor.hushling.sampleRate = 8000.0f; // no ramp: targets show at once
    processor.hushling.restSmoothers();

    const auto saved = frame (params (R"(<PARAM id="clean" value="70.0"/><PARAM id="mono" value="1.0"/>)"));
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    // applyTargets carries the restored values across: Clean 70 and Mono on from the state, and
    // Speed still at SetUp's 40 because the state omits it.
    processor.hushling.applyTargets();

    EXPECT_EQ (processor.hushling.smoothedClean.getNextValue(), 70.0f);
    EXPECT_EQ (processor.hushling.smoothedSpeed.getNextValue(), 40.0f);
    EXPECT_TRUE (processor.hushling.mono);
}

TEST_F (StateRestore, ChildrenAStateLacksAreSavedAfterItsOwnInAscendingOrderOfIDs)
{
    // A parameter the state does not mention keeps its value; its child follows the state's own children, in the
    // order the container gives its children (ascending IDs), so the next save writes exactly these bytes.
    struct Case { const char* restored; const char* saved; };
    // In the third case the unknown gain child stays in its place in the saved text. In the last
    // case an empty root yields all four children in ascending ID order, with SetUp's values.
    const Case cases[] {
        { R"(<PARAM id="clean" value="12.0"/><PARAM id="mono" value="1.0"/>)",
          R"(<PARAM id="clean" value="12.0"/><PARAM id="mono" value="1.0"/><PARAM id="filter" value="300.0"/>)"
          R"(<PARAM id="speed" value="40.0"/>)" },
        { R"(<PARAM id="filter" value="200.0"/><PARAM id="clean" value="12.0"/>)",
          R"(<PARAM id="filter" value="200.0"/><PARAM id="clean" value="12.0"/><PARAM id="mono" value="0.0"/>)"
          R"(<PARAM id="speed" value="40.0"/>)" },
        { R"(<PARAM id="gain" value="3.0"/><PARAM id="speed" value="5.0"/>)",
          R"(<PARAM id="gain" value="3.0"/><PARAM id="speed" value="5.0"/><PARAM id="clean" value="25.0"/>)"
          R"(<PARAM id="filter" value="300.0"/><PARAM id="mono" value="0.0"/>)" },
        { "",
          R"(<PARAM id="clean" value="25.0"/><PARAM id="filter" value="300.0"/><PARAM id="mono" value="0.0"/>)"
          R"(<PARAM id="speed" value="40.0"/>)" },
    };

    for (const auto& c : cases)
    {
        SetUp();
        const auto restored = frame (params (c.restored));
        processor.setStateInformation (restored.getData(), (int) restored.getSize());

        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        // Comparing as strings prints both states' text on failure, which shows where the child
        // order differs.
        EXPECT_EQ (bytesOf (saved), bytesOf (frame (params (c.saved)))) << "restored " << c.restored;
    }
}
