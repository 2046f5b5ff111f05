#pragma once

#include <juce_core/juce_core.h>

// The saved state's frame: "VC2!", the text's length, the XML text, a zero byte. Writing it is
// juce::AudioProcessor::copyXmlToBinary; reading it is here.
//
// Returns the parsed XML, or nothing when the block is not such a frame. Unlike JUCE's own reader it refuses text
// that JUCE's XML parser mishandles (malformed UTF-8, which it reads past the end of, and processing instructions
// after the declaration, on which it can loop forever): a corrupt project must never crash or hang the host.
std::unique_ptr<juce::XmlElement> readStateFrame (const void* data, int sizeInBytes);
