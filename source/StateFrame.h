#pragma once

#include <juce_core/juce_core.h>

// The saved state's frame: "VC2!", the text's length, the XML text, a zero byte. Writing it is
// juce::AudioProcessor::copyXmlToBinary; reading it is here.
//
// Returns the parsed XML, or nothing when the block is not such a frame. Unlike JUCE's own reader it refuses text
// that is not valid UTF-8: JUCE's XML parser reads past the end of malformed text, and a corrupt project must never
// crash the host.
std::unique_ptr<juce::XmlElement> readStateFrame (const void* data, int sizeInBytes);
