#include "StateFrame.h"

std::unique_ptr<juce::XmlElement> readStateFrame (const void* data, int sizeInBytes)
{
    constexpr uint32_t magic = 0x21324356; // "VC2!"
    constexpr int headerSize = 8;

    if (data == nullptr || sizeInBytes <= headerSize || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto storedLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (storedLength <= 0)
        return {};

    // Only the bytes present count, and the text ends early at a zero byte.
    const auto* text = static_cast<const char*> (data) + headerSize;
    const auto available = std::min (sizeInBytes - headerSize, storedLength);
    const auto length = (int) (std::find (text, text + available, '\0') - text);

    if (! juce::CharPointer_UTF8::isValidString (text, length))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text, length));
}
