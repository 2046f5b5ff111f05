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

    const auto xml = juce::String::fromUTF8 (text, length);

    // JUCE's parser loops forever on a processing instruction followed by text inside an element. A saved state
    // holds none beyond the leading XML declaration, so text with another one is refused.
    const auto firstInstruction = xml.indexOf ("<?");
    const auto startsWithDeclaration = firstInstruction >= 0 && xml.substring (0, firstInstruction).trim().isEmpty();
    const auto body = startsWithDeclaration ? xml.fromFirstOccurrenceOf ("?>", false, false) : xml;

    if (body.contains ("<?"))
        return {};

    return juce::parseXML (xml);
}
